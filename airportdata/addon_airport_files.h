#pragma once
// What the add-on airport scan keeps of each airport it finds in a BGL file. When the server's
// archive holds a file for the add-on (its publisher's archive list names the airport), a link
// file ICAO.txt that names it; otherwise, and with MSFS 2020 also when the add-on has more
// stands than the archived file, an airport file ICAO.xml generated from the BGL's stands. Files
// of the simulator maker's own packages ("simaddon") go to airports/my_simaddon, all others to
// airports/my_thirdparty, where a file of the user's own for the airport is never replaced.
// An MSFS 2024 airport the scan cannot read is identified as far as possible and noted in TBLO.
//
// Threads: scan workers. linkMutex lets one worker at a time detect a publisher and write link
// files; it is taken before the scan's file locks and the scan log's mutex, the log mutex last.

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "airportdata/bgl_records.h"

extern std::mutex linkMutex;
// Set when a link file or an airport file was written; never cleared.
extern std::atomic<bool> airportScanSucceeded;

// The whole handling of one airport record of the BGL file.
void gf_readBglAirport(const BglAirportRecord& record, const std::string& bglPath);

// An MSFS 2024 file with a not-recognised record: its airport's code from the file's stem, its
// package manifest's title or its path; linked when the archive holds it, else noted as
// TBLO/CODE.xml and counted in windowState.handedOverAirports.
void gf_notRecognisedAirport(const std::filesystem::path& bglPath);

// The path contains "-CODE-", or that text with its letters lowered (the path itself is not).
bool gf_pathHasDashedCode(std::string_view path, std::string_view code);
