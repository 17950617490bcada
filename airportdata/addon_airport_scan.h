#pragma once
// The scan of the add-on airports as the start-up worker calls it: the BGL files of the folders
// it is given and of the simulator's Official (MSFS 2020 only) and Community folders are walked;
// every file that holds an airport section is read by a worker thread of its own, which links
// or generates the files of its airports (addon_airport_files.h). The scan ends with the scan
// log (AirportsScanLog.txt) and the hand-over to the TBLO folder (tblo_handover.h).
//
// Threads: the start-up worker runs the driver and the walks; one scan worker per BGL file, at
// most scanWorkerLimit at once (foundation/scan_throttle.h), each ended before its walk returns.
// The walk stops at its next candidate file once an exit is requested or the window closed.

#include <string>
#include <string_view>
#include <vector>

// Appends the simulator's folders to the list and scans every folder of it in order. True when
// a link file or an airport file was written (in this scan or an earlier one of the process).
// Filesystem failures of the driver's own steps raise std::filesystem::filesystem_error.
bool gf_scanAddonAirports(std::vector<std::string>& extraFolders);

// The walk neither uses nor enters the entry: a path of 250 bytes or more, or one that names
// the simulator's base package or a kind of package that holds no add-on airport.
bool gf_skipScanPath(std::string_view path);
// ".BGL" or ".bgl" exactly.
bool gf_isBglExtension(std::string_view extension);
