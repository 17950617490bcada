#include "airportdata/addon_airport_scan.h"

bool gf_scanAddonAirports(const std::vector<std::string>&) { return false; }
