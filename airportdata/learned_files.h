#pragma once
// The learned file of an airport: what the program learned there (entries, enlarged stands,
// changed cargo flags, stands made by hand) and the parking settings in force there, written in
// the learned form of the airport file and laid over the airport file when it is read. A learned
// file with the handmade parameter is a hand-made airport file that replaces the stands.
//
// One path serves the reading and the save: the airport's file name in the learned folder of
// its publisher, so that what is saved is what is read back.
//
// Threads: the overlay runs inside gf_readApf on the main-loop thread, and sets the settings'
// current values (atomics) and their window controls; gf_suitableForOfflineLearning runs on the
// start-up worker during the add-on airport scan.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "airportdata/airport_file.h"
#include "airportdata/park_pos.h"

// ICAO.xml in airports/learned/stock for the publisher "stock", in airports/learned/simaddon for
// "simaddon", otherwise in the publisher's folder in airports/learned/thirdparty (the
// thirdparty folder itself for an empty publisher). The publisher comes from a file, so its
// folder is the one folder name gf_safeFolderName makes of it: no publisher leads outside
// airports/learned/thirdparty. None for a code that gf_isAirportCode refuses.
std::optional<std::filesystem::path> gf_learnedFilePath(const std::string& icao,
                                                        const std::string& publisher);

// Lays the learned file at the path (which exists) over the stands read from the airport file:
// applies its settings as current values (not stored), then either replaces every stand
// (handmade, which sets the flag) or adds its hand-made stands and merges its changes and
// entries into the stands of the same id. A file that does not load is copied beside itself as
// name0.xml and ignored; a refused one is ignored; a failure on the way is logged and ends the
// overlay, what was applied before it staying.
void gf_readLearned(const std::filesystem::path& path, const ParkAirportInfo& info,
                    std::vector<ParkPos>& stands, bool& handmade);

// Asked by the add-on airport scan for an airport of another publisher: the stock archive's file
// has a quality factor and a WEEK parameter above 11. The downloaded copy is always removed.
bool gf_suitableForOfflineLearning(const std::string& icao);
