#pragma once
// The installed AI liveries as the start-up and the exit use them.
//
// The scan of aircraft.cfg files is not built yet: no livery is found or read, the catalogue is
// built from none (with the similar-model tables after it), and the window shows the liveries
// count as unknown.

#include <string>
#include <vector>

// Scans (or reads the saved scan) and builds the livery catalogue; true whenever it returns.
bool gf_scanLiveries(bool scan, bool automatic, bool prioritize,
                     const std::vector<std::string>& liveryFolders);
// The livery matching summary: matches at each of the six steps and the titles that failed.
void gf_logMatchingSummary();
