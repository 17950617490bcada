#pragma once
// The installed AI liveries as the start-up loads them: a new scan of the livery folders (the
// AI-traffic packages of the simulator's Community folder when automatic scanning is on, else
// the user's livery folders), or the saved scan read back; either way the livery catalogue is
// then built. A scan corrects the liveries from the database, applies the folder priority,
// writes its reports, sorts the liveries, drops repeats and saves them.
//
// Threads: start-up worker, before the simulator thread and the main loop start; only the walk
// of the folders uses worker threads, all ended before it returns.

#include <string>
#include <vector>

// Scans (scan on) or reads the saved scan, and builds the livery catalogue; true whenever it
// returns, also when an exit requested during the walk ends the scan early (then nothing is
// saved, reported or built). Failures are thrown: vtm::UserErrorException 53 when the scan finds
// no livery, 150 when an automatic scan has no install path; 51, 52 and 533 of the saved scan;
// std::filesystem::filesystem_error of a folder that cannot be tested or listed.
bool gf_scanLiveries(bool scan, bool automatic, bool prioritize,
                     const std::vector<std::string>& liveryFolders);

// Fills dontUseTitles from the downloaded registration-code file and the user's files.
void gf_readDontUseTitles();
