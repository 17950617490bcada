#pragma once
// The small operations around the static parking: the counts of parked live and static aircraft
// with their average parked time for the window, the removal of static aircraft that stand for a
// live aircraft on the ground, the live aircraft that keep their stands in a renewal, and the
// lock of the window's parking controls while the static parking is calculated and created.
//
// Threads: main-loop thread. parkingBusy (parking/park_airport.h) is an atomic the window reads;
// the averages are atomics of windowState, painted by the window thread after a repaint request.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/aircraft_records.h"

// A live aircraft parked at the park airport that keeps its stand in a renewal.
struct LiveStayer {
    std::string callsign;
    int32_t standNumber = 0;
    int32_t minutesParked = 0; // since its last report at the stand; 0 while its data arrives
};

// Rebuilt by every renewal, shortest parked first; the stand search plans no entry of a stayer's
// callsign.
extern std::vector<LiveStayer> g_liveStayers;

// Live aircraft parked at stands (PARKED, in the simulator); with show also their average parked
// hours in the window (0 without any).
int32_t gf_liveParkedCount(bool show);
// Static aircraft in the simulator or being removed; with show, and WEEK off, also their average
// parked hours in the window.
int32_t gf_staticParkedCount(bool show);

// For a live aircraft on the ground in the simulator: the first static aircraft in the simulator
// named after its callsign with "*", or of its (non-empty) registration, is removed.
void gf_removeStaticCopy(const LiveAircraft& aircraft);
// gf_removeStaticCopy for every live aircraft, while static aircraft exist.
void gf_removeStaticCopies();

// Appends the live aircraft parked at stands that keep them in a renewal: those whose data still
// arrives (0 minutes), and those whose last report at the stand is at most 90 minutes old (180
// for a heavy), or all while only the initial load counts; the others are removed. The list is
// then ordered shortest parked first.
void gf_collectLiveStayers();

// parkingBusy set and the nine parking controls disabled, the status message cleared.
void gf_lockParkingControls();
// parkingBusy cleared, the next renewal shown 19 minutes away, the controls enabled again.
void gf_unlockParkingControls();
