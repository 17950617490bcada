#pragma once
// The static aircraft made from the parking plan at their stands, one per call and the last
// entry first, and the limit on the number of parked aircraft at the park airport: when a live
// aircraft takes a stand the live aircraft parked longest, and the static aircraft that arrived
// earliest, give way once the wanted number is exceeded.
//
// Threads: main-loop thread only (the plan, the stands and the engine's lists are its own).

#include <cstdint>

// The number of the latest static aircraft, which is also its hex id: 1, 2 ... 9999, then 0
// again. 0 at process start and never reset.
extern int32_t g_staticNameCounter;

// Takes the last plan entry and makes its static aircraft at its stand with a livery, its
// creation queued; the entry is dropped instead when a live aircraft stands on or next to the
// stand, when no stand has its number, or when no livery matches. Nothing while no stand is
// loaded.
void gf_createNextStaticAircraft();
// A live aircraft takes a stand (arriving: it is not yet counted as parked): the live aircraft
// parked longest goes when the live ones exceed the wanted number (not with INITIAL_LOAD_ONLY),
// the static aircraft that arrived earliest when live and static ones together do.
void gf_checkMaxPark(bool arriving);
// Removes the count live aircraft that have been parked longest.
void gf_removeLongestParkedLive(int64_t count);
// A live aircraft has appeared at the stand: the static aircraft the parking plan still meant
// to put there are dropped from the plan.
void gf_dropPlannedAtStand(int32_t standNumber);
