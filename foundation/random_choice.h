#pragma once
// Random choices, each thread drawing from its own generator (a 32-bit Mersenne Twister seeded
// from the system's random device on the thread's first draw), so threads need no lock and runs
// are not repeatable. With the RANDOM setting off the choices of entries take the first one.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

// The calling thread's own generator, for the shuffles and draws of other lists.
extern thread_local std::mt19937 threadRandomEngine;

// Whether the RANDOM setting is on.
bool gf_randomEnabled();

// An index in 0..count-1; 0 without a draw when RANDOM is off or count is below 2.
int64_t gf_randomIndex(int64_t count);

// Shuffles the list in place; leaves it as it is when RANDOM is off or it holds fewer than two.
void gf_shuffleIfRandom(std::vector<std::string>& list);
void gf_shuffleIfRandom(std::vector<int32_t>& list);

// The value lowered or raised by the given percent of it at random (one draw always, also
// when the percent is 0 or below, which leave the value as it is). RANDOM does not switch it off.
double gf_randomJitter(double value, double percent);
