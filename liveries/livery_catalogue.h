#pragma once
// The livery catalogue: the tables from which a livery is chosen, by airline and type, by type
// alone and by registration, with the special liveries to avoid and the types of three
// categories that may stand in for each other.
//
// Threads: built once per process on the start-up worker before the simulator thread and the
// main loop start, then read without locks (the matching on the main-loop thread). Emptied only
// by a restart, after the main loop has stopped. Title views point into `byAirline`, the only
// owner of the title texts, so no table changes while an aircraft record holds a view.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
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

inline constexpr std::size_t matchStepCount = 6;

struct LiveryCatalogue {
    // Airline code -> its liveries by type; the only owner of the title texts.
    std::unordered_map<std::string, TypeLiveries> byAirline;
    // Airline -> type -> its passenger (cargo) titles, in `byAirline` order; only airlines and
    // types that have one.
    std::unordered_map<std::string, TypeTitles> paxByAirline;
    std::unordered_map<std::string, TypeTitles> cargoByAirline;
    TypeTitles paxByType;   // the passenger liveries of each type over all airlines
    TypeTitles cargoByType; // the cargo liveries of each type over all airlines
    // Registration -> the livery to use for an aircraft with that registration.
    std::unordered_map<std::string, std::string_view> regcodes;
    // The special liveries, which the matching avoids where it can; may hold a title twice.
    // Added with gf_addSpecialTitle, which keeps specialTitleSet beside it.
    std::vector<std::string_view> specialTitles;
    std::unordered_set<std::string_view> specialTitleSet;
    // Every title of `byAirline` (views of it), for the lookups while the catalogue is built.
    std::unordered_set<std::string_view> titleSet;
    CategoryModels categoryModels;
    // Live aircraft matched at each matching step since the process started.
    std::array<int32_t, matchStepCount> matchCounts{};
    bool catalogueBuilt = false;
};

extern LiveryCatalogue liveryCatalogue;

// Whether the catalogue holds a passenger or cargo livery of exactly that type.
bool gf_typeHasLivery(const std::string& type);
// Whether the catalogue holds a livery of that airline (exact key) and type.
bool gf_airlineHasLivery(const std::string& airline, const std::string& type);
// The first three characters of every airline key (a shorter key whole), in the table's order.
std::vector<std::string> gf_liveryAirlines();

// The catalogue's own view of a title equal to the text; an empty view when it holds none.
std::string_view gf_findCatalogueTitle(std::string_view title);
void gf_addSpecialTitle(std::string_view title);
bool gf_isSpecialTitle(std::string_view title);

// Empties every table and clears catalogueBuilt, so that the next start-up builds the catalogue
// anew; the match counts keep counting. The similar-model tables derived from the catalogue go
// with it.
void gf_emptyLiveryCatalogue();
