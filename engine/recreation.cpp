// The re-creation of a live aircraft whose callsign or route changed: its object is removed and
// made anew. The new object's start at the present pose is not built yet.

#include "engine/aircraft_records.h"

void LiveAircraft::recreate() { simState = SimObjectState::RECREATE; }
