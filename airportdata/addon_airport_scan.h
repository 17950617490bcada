#pragma once
// The scan of the add-on airports' BGL files as the start-up worker calls it.
//
// The BGL reading is not built yet: the scan finds no airport.

#include <string>
#include <vector>

// True when at least one airport file or link was generated.
bool gf_scanAddonAirports(const std::vector<std::string>& extraFolders);
