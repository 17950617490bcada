#pragma once
// The claims of live aircraft on the stands of the park airport: whether a live aircraft may
// take a stand, which live aircraft parked on it or next to it give way to one that drives in,
// and the static aircraft that make way for it. Two aircraft on overlapping stands collide when
// their half wing spans (by type) add up to more than the distance between the stands.
//
// Threads: the main-loop thread, like the engine's lists and the loaded stands. Every decision
// is logged with LOG on; the removals happen regardless.

#include "airportdata/park_pos.h"
#include "engine/aircraft_records.h"

// The stand is reserved for the user, or the user aircraft (its latest position) stands on it:
// no live aircraft takes it.
bool gf_reservedOrUserStand(const ParkPos& stand);

// A new live aircraft is to be created parked on the stand: a live aircraft of the same callsign
// or a ghost parked there is replaced, one whose data still arrives there keeps it, and one on
// an overlapping stand too narrow for both wing spans blocks it. True when the newcomer may not
// take the stand.
bool gf_standRefusedToLive(const LiveAircraft& newcomer, const ParkPos& stand);

// A live aircraft drives into the stand: the live aircraft parked on it, and those parked on
// overlapping stands too narrow for both wing spans, are removed.
void gf_clearLiveForEntry(const LiveAircraft& entering, const ParkPos& stand);

// The static aircraft on the stand, and one on each overlapping stand too narrow for both wing
// spans, give way to the live aircraft.
void gf_makePlaceAtStand(const LiveAircraft& aircraft, const ParkPos& stand);
