#pragma once
// The airport file: one XML file per airport with its stands (<parkpos>) and their occupancy
// entries (<opt>). It has no root element: <meta>, <parameters> and <parkpositions> stand at the
// top, in this order. One format serves the server's archive, the files the add-on airport scan
// generates, hand-made files and the learned copies the program writes and lays over them.
// Here: the airport as the writer takes it, the header the reader fills, the writer with its two
// forms, and the parameter and attribute readers that every reader of the format uses.
//
// Units in the file: degrees with six decimals, headings in degrees and radii in metres with one
// decimal; inside the program headings are radians and radii nautical miles.
//
// Threads: the writer runs on the main-loop thread (learned copies) and on the start-up worker's
// scan (generated files, before the main loop runs); it reads the loaded airport's handmade flag
// and the settings' current values. The readers keep no state.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "airportdata/park_pos.h"

// The header of the loaded park airport, as the reader fills it and the window shows it.
struct ParkAirportInfo {
    std::string airportName;
    std::string publisher; // also chooses the folder of the airport's learned file
    int32_t altitude = 0;  // feet
};

// An airport as the writer takes it.
struct ParkAirport {
    std::string icao; // not written: the file name carries it
    std::string airportName;
    std::string bglPath; // the BGL file an add-on airport was read from
    // "unknown", "simaddon" or the detected publisher in generated files.
    std::string publisher;
    std::string manufacturer;
    std::string creator;
    std::string title;         // the package title of the publisher detection; not written
    int32_t rtTrafficWeek = 0; // not written
    int32_t qfReal = -1;       // 0..100, or -1
    int32_t qfSoft = -1;       // 0..100, or -1
    int32_t altitude = 0;      // feet
    std::vector<ParkPos> stands; // in file order

    // The file's text. learnedFileMode false gives the generated form (every stand whole, no
    // entries), true the learned form (the parking settings, the changes of each stand and its
    // entries in use). None when the document cannot be built.
    std::optional<std::string> fileText(bool learnedFileMode) const;
    // Writes fileText whole over the file at the path (temporary file, then rename); true when
    // the file was replaced. Nothing is logged: the callers report.
    bool saveToFile(const std::filesystem::path& path, bool learnedFileMode) const;
};

// The value of the first "parameter" element named key under the top-level <parameters>; no
// value when the file has no such element.
// A flag: true when the value starts with 1, t, T, y or Y (a missing value is false).
std::optional<bool> gf_readBoolParameter(const pugi::xml_node& document, std::string_view key);
// A whole number (0 when the value starts with no number or is missing).
std::optional<int32_t> gf_readIntParameter(const pugi::xml_node& document, std::string_view key);
// The text ("" when the value is missing).
std::optional<std::string> gf_readTextParameter(const pugi::xml_node& document,
                                                std::string_view key);
// The attribute as a whole number; 0 when the element or the attribute is missing.
int32_t gf_attributeInt(const pugi::xml_node& element, std::string_view name);
