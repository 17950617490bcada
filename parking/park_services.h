#pragma once
// The static parking as the shell drives it: the park airport list, the park-airport step of
// the main loop, the Re-read check, the parked counts and the removals at exit.
//
// The parking itself is not built yet: the list holds no airport, so no park airport is ever
// chosen, no stand is loaded, no plan is made and no aircraft is parked.

#include <cstdint>
#include <string>
#include <vector>

#include "airportdata/park_pos.h"

// Rebuilds the park airport list; false when the airport directory lacks a listed airport.
bool gf_readParkAirports();
// The park-airport step: with announce the start of a calculation is shown.
void gf_parkAirportTick(bool announce);
// Re-reads the park airport list; the message says what changed. False when it cannot be read.
bool gf_checkParkAirports(bool checkReservedStand, std::string& message);
// Removes every parked aircraft and leaves the park airport (the exit worker).
void gf_removeAllParked();
// Leaves the park airport: code emptied, position and elevation 0, parking inactive, the ground
// elevation of the traffic filter unknown.
void gf_leaveParkAirport();
// Live aircraft parked at stands, and static aircraft in the simulator.
int32_t gf_liveParkedCount(bool show);
int32_t gf_staticParkedCount(bool show);
// The stand with this number is no longer taken by a live aircraft; nothing for a number no
// loaded stand has.
void gf_clearLiveOccupied(int32_t standNumber);
// The number of the stand whose id is the reserved stand; 0 when no loaded stand has it.
int32_t gf_reservedStandNumber();
// Makes the next static aircraft of the parking plan and queues its creation; nothing while the
// plan is empty.
void gf_createNextStaticAircraft();
// Stores the user's stand in the park airport list when the simulator thread asked for it
// (main-loop thread, and the exit worker once the simulator thread has ended).
void gf_serveUserStandRequest();
// The stands of the park airport in use, numbered 1..N in this order; empty while none is loaded
// (the airport file's reading fills it). The main-loop thread's.
extern std::vector<ParkPos> g_parkStands;
// The loaded stand with this number; null when no loaded stand has it.
const ParkPos* gf_findLoadedStand(int32_t standNumber);
// The stand's id as log lines name it: "sid==0?" for 0, "unknown" when no loaded stand has it.
std::string gf_standIdText(int32_t standNumber);
// Offers a live aircraft whose data ends or whose take-off roll starts to the soft learning of
// the park airport's stands (force: also when it was not seen landing). Nothing is learned while
// no stands are loaded.
void gf_learnSoftOption(LiveAircraft& aircraft, bool force);
