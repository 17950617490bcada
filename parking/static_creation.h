#pragma once
// The static aircraft made from the parking plan at their stands, and the limit on the number of
// parked aircraft at the park airport.
//
// Not built yet: no live parked aircraft is removed.
//
// Threads: main-loop thread.

#include <cstdint>

// Removes the count live aircraft that have been parked longest.
void gf_removeLongestParkedLive(int64_t count);
