#pragma once
// The plan of static aircraft for the park airport: which aircraft to park at which stand, taken
// from the learned occupancy after the airport was loaded. The static creation turns its entries
// into static aircraft, the last entry first.
//
// The calculation searches the real occupancy in passes of growing fit (half-hours back from
// now), then the soft occupancy when too few were found, drops the surplus and orders the plan
// by fit, largest first. The renewal plans around the aircraft that keep their stands with the
// same wanted number and passes.
//
// Threads: main-loop thread only; the traffic reader's set is taken under g_trafficMutex, which
// the reader holds while it adds a callsign. The wanted number and its percentage are shown through
// windowState (maxPark, maxParkPercentage), painted by the window thread.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "foundation/week_slots.h"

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
// The fit at which the last real pass ended, and the last soft pass (-1 after a real pass); the
// renewal looks back as far in the occupancy of a static aircraft it keeps.
extern int32_t g_lastRealFit;
extern int32_t g_lastSoftFit;

// The calculation after a successful load of the park airport: the plan filled up to the wanted
// number, the stands flags set anew; the parking controls stay locked while the plan is not
// empty, and are unlocked when nothing was planned.
void gf_calculateParking();
// The current slot, with its log line.
WeekSlot gf_logParkingTime();
// Appends plan entries so that present and the plan reach wanted: a real pass, then, when too
// few were found and soft or fake parking is on, a soft pass.
void gf_planStands(const WeekSlot& slot, int32_t wanted, int32_t present);
// The reserved stand and the stand under the user aircraft get their reserved flag: no plan
// entry for them.
void gf_markReservedStands();
// The plan ordered by fit: smallest first, or largest first (the creation takes entries from
// the end, so the best-fitting first).
void gf_sortPlanSmallestFitFirst();
void gf_sortPlanLargestFitFirst();
// The collection of the callsigns heard live switched off, and what it collected taken over as
// g_seenCallsigns (the traffic reader's set emptied).
void gf_takeSeenCallsigns();

// How many aircraft (live and static) the park airport should hold: CUSTOM_PARKING_PERCENTAGE
// (when set) or parking_percentage of its stands, at least one for an airport of up to three
// stands below 50 %, at most CUSTOM_MAX_PARK (when set). Shown in the window with the percentage
// it makes of the stands.
int32_t gf_wantedParked();
