#pragma once
// The walk of the livery folders: each folder is tested, numbered (1 to 10, the priority of its
// liveries) and walked recursively in name order; every aircraft.cfg found is read by a worker
// thread of its own, at most scanWorkerLimit at once, and the liveries the workers return are
// appended to scannedLiveries in the order their files were found. Also the search for the
// AI-traffic packages of the simulator's Community folder.
//
// Threads: the walk runs on the start-up worker, the only thread that appends to
// scannedLiveries. Each worker is a detached thread that delivers its file's liveries (or its
// exception) through a future and counts itself out of scanWorkersRunning on every path; the
// walk of a folder returns only after every worker it started has delivered.

#include <cstdint>
#include <filesystem>
#include <list>
#include <string>
#include <vector>

#include "liveries/livery.h"

// Kept by the scan driver across its folders.
struct FolderCounters {
    int32_t folderNumber = 0; // of the last folder walked
    int64_t total = 0;        // liveries found in all folders
    int64_t previousSize = 0; // of scannedLiveries after the previous folder
};

// A folder's entries in name order, so that the priority rule and the duplicate titles come out
// the same on every file system. A folder that cannot be listed raises
// std::filesystem::filesystem_error.
std::vector<std::filesystem::directory_entry> gf_sortedEntries(const std::filesystem::path& folder);

// Tests, numbers and walks one livery folder (unless an exit was requested) and logs the
// liveries it gave. A folder that does not exist or is no folder is logged and skipped. A
// failing existence test raises std::filesystem::filesystem_error.
void gf_scanLiveryFolder(FolderCounters& counters, const std::string& folder);

// Appends the full path of every known AI-traffic package directly in the Community folder, in
// name order (a path that two rules name twice). A folder that cannot be listed raises
// std::filesystem::filesystem_error.
void gf_findTrafficPackages(const std::filesystem::path& community,
                            std::vector<std::string>& packages);

// Walks the folder and appends every livery found to scannedLiveries. Problems are logged as
// warnings and never raised.
void gf_searchLiveriesInFolder(int32_t folderNumber, const std::filesystem::path& folder);

// The workers: the liveries of one aircraft.cfg, of an ordinary model or of an IVAO model.
// A failure while the file is read or processed is raised (the ordinary worker logs it first).
std::list<Livery> gf_searchLiveriesinFile(int32_t folderNumber,
                                          const std::filesystem::path& aircraftCfg);
std::list<Livery> gf_searchIvaoLiveriesInFile(int32_t folderNumber,
                                              const std::filesystem::path& aircraftCfg);
