#pragma once
// The soft learning: a live aircraft seen only landing or taking off at the park airport is
// given a plausible stand there, recorded as a soft occupancy entry, so that airports with
// little real data still fill with plausible static aircraft. The choice prefers a free stand
// of the aircraft's kind (helicopter, cargo, gate or ramp) that fits its wing span most closely
// and whose entries already know it. Every change counts as an update of the learned data.
//
// Threads: main-loop thread only, like the loaded stands.

#include "engine/aircraft_records.h"

// Offers a live aircraft whose data ends or whose take-off roll starts to the soft learning of
// the park airport's stands (force: also at 2,500 ft and more above the ground). Nothing while
// LEARN_SOFT is off, the loaded airport does not allow it or the aircraft is more than 5 NM from
// the park airport or has a stand; once a half-hour per aircraft, unless it goes on at the stand
// it was soft-learned at in another half-hour.
void gf_learnSoftOption(const LiveAircraft& aircraft, bool force);
