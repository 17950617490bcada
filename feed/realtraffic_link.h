#pragma once
// What the RealTraffic link tells the rest of the program.

#include <atomic>

// True while RealTraffic reports its professional level; the program's clock then follows the
// traffic timestamps.
extern std::atomic<bool> rtProfessional;
