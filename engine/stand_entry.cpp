#include "engine/stand_entry.h"

bool gf_standRefusedToLive(const LiveAircraft&, const ParkPos&) { return false; }

void gf_makePlaceAtStand(const LiveAircraft&, const ParkPos&) {}
