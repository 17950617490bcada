#pragma once
// The claims of live aircraft on the stands of the park airport: whether a live aircraft may
// take a stand, and the static aircraft that make way for it.
//
// Threads: the main-loop thread. No park airport's stands are loaded yet, so no stand is ever
// claimed: nothing here refuses a stand or moves an aircraft.

#include "airportdata/park_pos.h"
#include "engine/aircraft_records.h"

// Whether another live aircraft claims the stand, or one on an overlapping stand too narrow for
// both wing spans blocks it; the newcomer may not take the stand then.
bool gf_standRefusedToLive(const LiveAircraft& newcomer, const ParkPos& stand);
// The static aircraft on the stand, and on overlapping stands too narrow for both wing spans,
// give way to the live aircraft.
void gf_makePlaceAtStand(const LiveAircraft& aircraft, const ParkPos& stand);
