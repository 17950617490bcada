#pragma once
// The stands of the loaded park airport (g_parkStands) looked up: by id, by number, as the stand
// under the user aircraft and as the free stand an arriving live aircraft takes; and a stand
// marked as taken by a planned static aircraft, with the stands that overlap it blocked.
//
// Threads: main-loop thread only, like the stands themselves.

#include <cstdint>
#include <string>

#include "airportdata/park_pos.h"
#include "engine/aircraft_records.h"
#include "foundation/geometry.h"

// Stands within this distance of a position are under it (55 m).
inline constexpr double standReachNm = 55.0 / metresPerNm;
// A stand up to this much smaller than an aircraft's half span still takes it (1.8 m).
inline constexpr double standTooSmallNm = 1.8 / metresPerNm;

// The first stand whose id is exactly the text; null when none has it.
ParkPos* gf_findStandByName(const std::string& id);
// The stand numbered so; null when none is.
ParkPos* gf_findStandByNumber(int32_t number);
// The stand text of log lines: "sid==0?" for 0, else the id of the stand with the number, or
// "unknown".
std::string gf_standIdText(int32_t number);

// The id of the stand under the user aircraft at the position: the nearest within 55 m (the
// earlier of two as near); "" while the user aircraft is not on the ground or no stand is
// loaded. The same position as the last search gives the last answer without a new search.
std::string gf_nearestStand(const GeoPosition& position);
// Forgets the last search's position and answer (a new traffic run).
void gf_forgetNearestStand();

// The stand a live aircraft at the position takes: the nearest free one within maxDistance
// (NM) that is big enough, or one that is up to 1.8 m too small when it lies within 20 m (it is
// then enlarged to the aircraft, which counts as an update of the learned data); with byOptions,
// when none is, the nearest within 85 m whose entries know the aircraft. A heli stand is only for
// a helicopter and a helicopter only for a heli stand. Null when none.
ParkPos* gf_findArrivalStand(const GeoPosition& position, const LiveAircraft& aircraft,
                             double maxDistance, bool byOptions);

// The stand is taken by a planned static aircraft, and every stand overlapping it is blocked.
void gf_assignStand(ParkPos& stand);
