#pragma once
// The installed AI liveries as the start-up loads them: a new scan, or the saved scan read back;
// either way the livery catalogue is then built. Start-up worker only.
//
// The scan of aircraft.cfg files is not built yet: a scan finds no livery, writes no saved scan
// and leaves the catalogue unbuilt (an empty one would switch the light, high-performance and
// helicopter traffic off in the user's settings); the window shows 0 liveries.

#include <string>
#include <vector>

// Scans (scan on) or reads the saved scan and builds the livery catalogue; true whenever it
// returns. The saved scan's failures are thrown as vtm::UserErrorException 51, 52 and 533.
bool gf_scanLiveries(bool scan, bool automatic, bool prioritize,
                     const std::vector<std::string>& liveryFolders);
