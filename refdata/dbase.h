#pragma once
// The aircraft and airline database: fetched once per process into input/temp2.xml, read into
// the tables below with its stored codes restored, and removed again. Only the start-up worker
// writes the tables, before any other thread reads them; afterwards they are read without locks.

#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "refdata/aircraft_category.h"

using TextSet = std::set<std::string, std::less<>>;

struct DbaseRecord {
    std::string airline;
    std::string type;
    std::string operatorCode; // the operating airline
    bool cargo = false;
};

// A publisher of add-on airports with the airport entries (ICAO code followed by a number) for
// which the download server's archive holds files.
struct ThirdPartyList {
    std::string publisher;
    std::vector<std::string> airports;
};

struct Dbase {
    TextSet aircrafts; // every valid ICAO type designator
    TextSet high_performance;
    TextSet heavy;
    TextSet large;
    TextSet buzjet;
    TextSet rotorcraft;
    TextSet cargo_types;
    std::vector<std::vector<std::string>> similar_types; // each group sorted ascending
    TextSet ICAO_airlines;
    TextSet cargo_operators;
    // The first name of a group is the publisher; every name of it identifies the publisher.
    std::vector<std::vector<std::string>> publishers;
    std::map<std::string, double, std::less<>> wingspans; // type -> half wing span (NM)
    double maxHalfWingspan = 0.0;
    // Average half span (NM) per category; a category without wing spans has maxHalfWingspan.
    std::array<double, categoryCount> categoryHalfWingspans{};
    std::map<std::string, std::string, std::less<>> fixes; // wrong type -> valid type
    TextSet PVT_fixes;
    TextSet simaddons20;
    std::vector<ThirdPartyList> thirdparties20;
    std::vector<ThirdPartyList> thirdparties24;
    std::unordered_map<std::string, DbaseRecord> dbase; // plain registration -> record
    // Built once the livery catalogue exists: type -> the other types of its similar group that
    // have a livery, and airline -> (type it has no livery of -> similar types it has).
    std::unordered_map<std::string, std::vector<std::string>> similarModelsWithLivery;
    std::unordered_map<std::string, std::unordered_map<std::string, std::vector<std::string>>>
        airlineSimilarModels;
};

extern Dbase dbase;

// Puts the downloaded database file at the target; false when it could not be fetched.
using DbaseFetch = std::function<bool(const std::filesystem::path& target)>;

// The database file's path: input/temp2.xml.
std::filesystem::path gf_dbaseFilePath();

// Empties every table, has `fetch` put the file at gf_dbaseFilePath(), reads it and removes it.
// True when it ends normally; every failure is an exception: vtm::SysErrorException 23 (not
// fetched), 288 (wing spans), 299 (publishers); vtm::UserErrorException 60 (not XML), 61 (a
// required list section missing or empty); std::runtime_error or std::out_of_range of a stored
// code that cannot be restored. The start-up configuration passes gf_downloadDbase.
bool gf_readDbase(const DbaseFetch& fetch);
