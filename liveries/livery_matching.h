#pragma once
// The choice of an installed livery for an aircraft, in up to six steps from the most faithful to
// the loosest, limited by MATCHING_DEPTH, and the summary of the steps at which live aircraft
// were matched.
//
// Threads: main-loop thread only (matching and matchCounts); the final exit's summary runs after
// the main loop has stopped. The catalogue is read without locks.

#include <cstdint>

#include "airportdata/park_pos.h"
#include "engine/aircraft_records.h"

enum class MatchStep : int32_t {
    REGISTRATION = 1,         // regcodes
    AIRLINE_TYPE = 2,         // the airline's liveries of the type
    AIRLINE_SIMILAR_TYPE = 3, // the airline's liveries of a similar type
    GENERIC = 4,              // the generic airline "ZZZ" and the type
    TYPE = 5,                 // any livery of the type
    SUBSTITUTE_TYPE = 6,      // any livery of a substitute type
};

// Chooses liveryTitle (while it is empty) of a live aircraft, counts the step and sets
// fsltlLivery; the title stays empty when nothing matches. A title the simulator refused to
// create is never chosen.
void gf_matchLivery(FlightInfo& aircraft);
// The same for a static aircraft on its stand (whose cargo flag becomes the aircraft's once the
// registration has not matched), without counting; true when liveryTitle is set afterwards,
// also when it was set before.
bool gf_matchParkedLivery(FlightInfo& aircraft, const ParkPos& stand);

// The matches at each step since the process started and the liveries the simulator refused.
void gf_logMatchingSummary();
