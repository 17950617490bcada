#pragma once
// Whether and when a live aircraft that waits for creation is put into the simulator: it waits
// until its first sample is nearly due, is held back while it would appear too close to the
// user aircraft, respects the limits on queued and live aircraft, is refused when blocked or
// unusable, gets its identity completed from the registration database and is then prepared
// (LiveAircraft::prepareCreation): livery, first phase and pose, and the creation queued.
//
// Threads: the main-loop thread.

#include <cstdint>

#include "engine/aircraft_records.h"

// Ticks before the first sample is due from which an aircraft is decided: taxiing (moving on
// the ground), and airborne or standing.
inline constexpr int32_t taxiDecisionTicks = 300;
inline constexpr int32_t decisionTicks = 100;

// Looks at a live aircraft without an object, once per tick.
void gf_decideCreation(LiveAircraft& aircraft);
