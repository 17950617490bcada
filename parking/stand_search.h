#pragma once
// The stand search over the learned occupancy of the park airport: for a time of the week, which
// stands had an aircraft parked and which aircraft. Each stand found yields one candidate and is
// assigned, the stands overlapping it blocked, so that no search puts two aircraft on one stand
// or on colliding stands. Aircraft flying live now, already planned or staying parked live are
// left out. Also the callsign pair under which the same airline's aircraft usually stands here
// at this time of day, for a live aircraft just created.
//
// Threads: main-loop thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "airportdata/park_pos.h"
#include "engine/aircraft_records.h"
#include "foundation/week_slots.h"

// One stand found by a search, with the aircraft to park there.
struct StandCandidate {
    std::string airline;
    std::string type;
    int32_t standNumber = 0;
    int32_t fit = 0; // the search's half-hours back from the current slot
    std::string registration; // may be empty
    std::string callsign;
    std::string callsign2; // may be empty
    bool staysNextHalfHour = false;
};

// Whether the entry holds the half-hour after the slot; after the last half-hour of the day,
// whether an entry of the next day for the same airline and type holds half-hour 0.
bool gf_entryHoldsNextHalfHour(const ParkPos& stand, const ParkOption& entry, const WeekSlot& slot);

// One search of the entries of the pass's kind whose weekday (any with WEEK on) and half-hours
// hold the slot fit half-hours back; the stands found are appended to candidates in stand order.
// The entries it rejects (the aircraft was found at another time, flies live now, is planned or
// stays parked live) are taken out of use until the renewal numbers the entries anew. A failure
// on the way ends the search with a warning; what was found and set before it stays.
void gf_searchStands(const WeekSlot& slot, OptionKind pass, int32_t fit,
                     std::vector<StandCandidate>& candidates,
                     const std::vector<StandCandidate>& earlier);

// The aircraft's coupled callsigns from the first entry of its airline on the slot's weekday,
// within 10 half-hours of the slot (14 for a heavy), that pairs a second callsign with its own;
// unchanged when none does.
void gf_searchForCoupledCsAroundThisTime(const WeekSlot& slot, LiveAircraft& aircraft);
