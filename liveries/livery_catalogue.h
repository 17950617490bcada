#pragma once
// The livery catalogue: the tables from which a livery is chosen, built once per process at the
// end of the livery scan and read without locks afterwards. The scan that fills them is not
// built yet, so the catalogue is built empty; tests fill the tables themselves.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct LiveryEntry {
    std::string title;
    bool cargo = false;
};

// Type code -> the liveries of one airline of that type, in scan order.
using TypeLiveries = std::unordered_map<std::string, std::vector<LiveryEntry>>;
// Type code -> views of titles held by `byAirline`.
using TypeTitles = std::unordered_map<std::string, std::vector<std::string_view>>;

// The distinct types with a passenger or cargo livery of the three categories whose types may
// stand in for each other, ascending in byte order.
struct CategoryModels {
    std::vector<std::string> light;
    std::vector<std::string> buzjets;
    std::vector<std::string> rotorcraft;
};

struct LiveryCatalogue {
    // Airline code -> its liveries by type; the only owner of the title texts.
    std::unordered_map<std::string, TypeLiveries> byAirline;
    TypeTitles paxByType;   // the passenger liveries of each type over all airlines
    TypeTitles cargoByType; // the cargo liveries of each type over all airlines
    CategoryModels categoryModels;
    bool catalogueBuilt = false;
};

extern LiveryCatalogue liveryCatalogue;

// Whether the catalogue holds a passenger or cargo livery of exactly that type.
bool gf_typeHasLivery(const std::string& type);
// Whether the catalogue holds a livery of that airline (exact key) and type.
bool gf_airlineHasLivery(const std::string& airline, const std::string& type);
// The first three characters of every airline key (a shorter key whole), in the table's order.
std::vector<std::string> gf_liveryAirlines();
