#include "engine/stand_claims.h"

bool gf_standRefusedToLive(const LiveAircraft&, const ParkPos&) { return false; }

void gf_makePlaceAtStand(const LiveAircraft&, const ParkPos&) {}
