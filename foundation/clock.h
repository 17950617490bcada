#pragma once
// Calendar and clock texts.

#include <ctime>
#include <string>

// "Tue Jan 07 09:15:02 2025": the UTC calendar time of the given seconds, 24 characters.
std::string gf_utcTimeText(std::time_t seconds);
