#pragma once
// What the engine, the simulator link and the shell ask of the static parking beside its own
// parts: the stand flags the engine sets free and looks up, the user's stand (shown in the
// window and stored in the park airport list), and the traffic reset's part of the parking.
//
// Threads: main-loop thread; the exit worker serves the user's stand once the simulator thread
// has ended, and the traffic reset runs while the main loop and the simulator thread are stopped.

#include <cstdint>
#include <string>

#include "foundation/geometry.h"

// The traffic reset's part: the park airport left (code emptied, position and elevation 0,
// parking inactive, the ground elevation of the traffic filter unknown, no reserved stand), and
// the park airport list, the loaded stands and what their file said of itself (hand-made, its
// RealTraffic week), the plan and the renewal's lists, the learned aircraft and updates, the
// parameter changes to save with them and the last stand searches of this run forgotten.
void gf_leaveParkAirport();
// The stand with this number is no longer taken by a live aircraft; nothing for a number no
// loaded stand has.
void gf_clearLiveOccupied(int32_t standNumber);
// The number of the stand whose id is the reserved stand; 0 when no loaded stand has it.
int32_t gf_reservedStandNumber();

// The stand under the user aircraft at the position (its latest reply), shown in the window's
// status panel when it changed. Main-loop thread, with every user position it requests.
void gf_refreshUserStandText(const GeoPosition& position);
// The stand the user aircraft stood on at the last refresh; "" when none.
std::string gf_userStand();
// Stores the user's stand as the reserved stand of the park airport in the park airport list
// when the simulator thread asked for it (main-loop thread, and the exit worker once the
// simulator thread has ended).
void gf_serveUserStandRequest();

// Whether the park airport's stands are loaded and the position lies within that distance of
// the park airport; false while none is loaded.
bool gf_parkStandsWithin(const GeoPosition& position, double distanceNm);
