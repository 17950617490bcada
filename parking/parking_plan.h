#pragma once
// The plan of static aircraft for the park airport: which aircraft to park at which stand, taken
// from the learned occupancy after the airport was loaded. The static creation turns its entries
// into static aircraft, the last entry first.
//
// The calculation itself is not built yet: it plans nothing, so the plan stays empty and no
// static aircraft is parked.
//
// Threads: main-loop thread only.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

// One static aircraft still to be created.
struct ParkingPlanEntry {
    int32_t fit = 0; // half-hours before now at which the search found it at its stand
    std::string airline;
    std::string type;
    int32_t standNumber = 0;
    std::string callsign;
    std::string callsign2; // the coupled callsign; may be empty
    std::string registration;
    bool staysNextHalfHour = false;
};

extern std::vector<ParkingPlanEntry> g_parkingPlan;
// The callsigns heard live during the collection before the calculation; the stand search plans
// no entry of theirs.
extern std::set<std::string, std::less<>> g_seenCallsigns;
