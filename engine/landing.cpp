// The landing of a live aircraft. Only the entry of the touchdown that the simulator's ground
// data reports is here yet, and it changes nothing.

#include "engine/aircraft_records.h"

void LiveAircraft::landed() {}
