#pragma once
// Whether and when a live aircraft that waits for creation is put into the simulator.
//
// Threads: the main-loop thread.

#include "engine/aircraft_records.h"

// Looks at a live aircraft without an object, once per tick. The decision is not built yet: the
// aircraft stays as it is.
void gf_decideCreation(LiveAircraft& aircraft);
