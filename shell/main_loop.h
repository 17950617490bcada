#pragma once
// The main loop: one pass every 10 ms on the start-up worker thread; a traffic tick per pass
// while a flight runs, the per-second work and its schedule at each second tick, and the
// window's requests.

#include <atomic>
#include <cstdint>
#include <mutex>

// Between the two passes of a static renewal (main-loop thread).
extern bool renewalInProgress;
// From the first pass without a running flight until the first second tick after it runs again.
extern bool flightPaused;

// Held for every pass, so that the exit worker's removals never run beside one.
extern std::mutex mainLoopPassMutex;

// Runs until an exit is requested, the window is closed, or a failure ends it.
void gf_mainLoop();

// The restart's reset of the loop's state and of the window's requests it serves.
void gf_resetMainLoopState();
