#pragma once
// The hand-made airport files of add-on airports in airports/my_thirdparty.

#include <string>
#include <vector>

// The ICAO codes (file names of 4 characters, in the walk's order and their own case) of the
// ".xml" files (extension in any case) in airports/my_thirdparty. A missing folder raises
// filesystem_error.
std::vector<std::string> gf_thirdpartyAirportCodes();
