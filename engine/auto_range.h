#pragma once
// The automatic injection radius.

#include <cstdint>

// With AUTO_RANGE on, sets the injection radius from the user aircraft: 10 NM on the ground,
// 100 NM above AUTO_RANGE_ABOVE_HEIGHT, 40 NM above AIRPORT_HEIGHT, otherwise by the distance to
// the first airport of the park airport list. The LATERAL_RANGE field is refreshed only when the
// value changes. Main-loop thread.
void gf_updateAutoRange();

// The radius in NM for a user aircraft at that altitude, on the ground or not, with the
// distance to the first park airport (10000 NM when the list is empty).
int32_t gf_autoRangeNm(bool onGround, double altitudeFeet, double parkAirportDistanceNm);
