#pragma once
// The plan of static aircraft for the park airport: which aircraft to park at which stand, taken
// from the learned occupancy after the airport was loaded. The static creation turns its entries
// into static aircraft, the last entry first.
//
// The calculation itself is not built yet: it takes the callsigns heard live and plans nothing,
// so the plan stays empty and no static aircraft is parked. The wanted number of parked aircraft
// is built.
//
// Threads: main-loop thread only; the traffic reader's set is taken under g_trafficMutex, which
// the reader holds while it adds a callsign. The wanted number and its percentage are shown through
// windowState (maxPark, maxParkPercentage), painted by the window thread.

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

// The calculation after a successful load of the park airport.
void gf_calculateParking();
// The collection of the callsigns heard live switched off, and what it collected taken over as
// g_seenCallsigns (the traffic reader's set emptied).
void gf_takeSeenCallsigns();

// How many aircraft (live and static) the park airport should hold: CUSTOM_PARKING_PERCENTAGE
// (when set) or parking_percentage of its stands, at least one for an airport of up to three
// stands below 50 %, at most CUSTOM_MAX_PARK (when set). Shown in the window with the percentage
// it makes of the stands.
int32_t gf_wantedParked();
