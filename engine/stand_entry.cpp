// A live aircraft and the stands of the park airport: entering a stand when it stops near one,
// arriving on it, and the samples that arrive while it stands there.
//
// Not built yet: no stand is ever entered, an arrival changes nothing and a sample at a stand is
// dropped, as no aircraft reaches a stand without the stand entry.
//
// Threads: the main-loop thread.

#include "engine/aircraft_records.h"

bool LiveAircraft::enterStand(bool) { return false; }

void LiveAircraft::arriveAtStand() {}

bool LiveAircraft::sampleAtStand(PositionSample&) { return false; }
