#pragma once
// Keeping the injected aircraft clear of the user aircraft, and taxiing live aircraft clear of
// static parked ones: the aircraft in the way is removed. The checks run once a second.
//
// Threads: the main-loop thread (the per-second work); the user values are its copy of the user
// aircraft state.

#include "engine/aircraft_records.h"
#include "foundation/geometry.h"

// The user position at the last check of static aircraft near the user on the ground; the check
// runs again only once the user has moved.
extern GeoPosition g_userStaticCheckPosition;

// The per-second collision step: the live aircraft near the user on the ground
// (COLLISION_USER_GND) or in the air (COLLISION_USER_AIR), then the static aircraft in the way of
// taxiing live aircraft (COLLISION_LIVE_PARKED_GND).
void gf_avoidCollisions();
// A live aircraft in the simulator near the user aircraft in the air, or on the runway below a
// user on final approach, is removed (true).
bool gf_avoidCollisionUserAir(LiveAircraft& aircraft);
// With the user on the ground: the first live aircraft on the ground within reach of its wings is
// removed, or else, once the user has moved, the first static aircraft within reach.
void gf_avoidCollisionUserGnd();
