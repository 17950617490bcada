#pragma once
// The program's fixed waits (the seconds of the restart countdown, the exit's pauses, the gap
// between the readers' starts) at their real length, or all shortened by one scale so that no
// test sits through a real countdown. The scale is MORVANE_WAIT_SCALE (a number above 0 and at
// most 1) when the process starts with it, or what a test in its own process sets; 1 otherwise.
//
// Threads: any; the scale is atomic.

#include <chrono>

// The real length times the scale.
std::chrono::milliseconds gf_fixedWait(std::chrono::milliseconds real);

// Tests only: the scale of the waits that start afterwards (values outside (0, 1] count as 1).
void gf_setWaitScale(double scale);
