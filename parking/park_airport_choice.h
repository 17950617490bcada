#pragma once
// The park airport tick: while no park airport is set it chooses one near the user aircraft (on
// the ground the closest airport that has an airport file, in the air the front entry of the
// park airport list within AIRPORT_RANGE and below AIRPORT_HEIGHT), at the following tick loads
// its airport file and has the static parking calculated, and leaves it again, with every parked
// aircraft, when the user aircraft is airborne and out of range or another listed airport in
// range is at least as close.
//
// Threads: main-loop thread; the exit worker removes everything parked while the main loop is
// stopped. The park airport in use is written under parkAirportMutex (the traffic reader reads
// it), the window's parking statistics under windowState.statusMutex or as atomics.

// Soft learning is allowed at the loaded airport (its real occupancy is thin).
extern bool g_softLearningAllowed;

// The park airport step of the main loop: every 16th second, and once with announce at the start
// of the traffic run (a calculation is then announced on the status line).
void gf_parkAirportTick(bool announce);
// Removes every parked aircraft (static ones, and live ones at or leaving a stand) and leaves the
// park airport, saving its learned file when something changed; MAX_LIVE is the user's own again.
void gf_removeAllParked();
// The traffic reset's part of the choice: no load requested, no soft learning allowed, no user
// position seen.
void gf_resetParkAirportChoice();
