#pragma once
// The renewal of the static aircraft every 20 minutes and after a parking setting changed: the
// wanted number planned afresh around the live aircraft that stay parked, then for every static
// aircraft the decision whether it stays or goes. One whose next flight was heard live goes; one
// on a stand for which the new plan holds a later arrival goes; one the occupancy no longer
// shows goes; one that leaves in the next half-hour is replaced by a copy under its departure
// callsign. Aircraft beyond the wanted number are trimmed and the removals sent.
//
// Threads: main-loop thread, and the exit worker while the main loop is stopped.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/week_slots.h"

// A static aircraft that stays in this renewal.
struct KeptStatic {
    std::string callsign;         // its name in the simulator, ending in "*"
    std::string coupledCallsign1; // the flight it arrived as
    std::string coupledCallsign2; // the flight it leaves as
    std::string registration;
    std::string airline;
    std::string type;
    WeekSlot arrivalSlot;
    int32_t standNumber = 0;
    bool leaving = false; // its occupancy shows it gone in the next half-hour
};

// A static aircraft the renewal removes.
struct StaticRemoval {
    std::string callsign;
    int32_t standNumber = 0;
};

// Both rebuilt by every renewal; the calculation empties the kept statics, the leave of the park
// airport the removals.
extern std::vector<KeptStatic> g_keptStatics;
extern std::vector<StaticRemoval> g_staticRemovals;

// The renewal's second pass, 15 s after the first switched the collection of the callsigns
// heard live on.
void gf_parkingAdjustments();

// Forgets the removals the renewal decided (the park airport is left).
void gf_clearRenewalRemovals();
