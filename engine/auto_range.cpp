/*
 * Works out the injection radius by a chain of rules in which the first match wins, then applies
 * it and records whether it is the smallest one.
 */
#include "engine/auto_range.h"

#include "feed/traffic_reader.h"
#include "parking/park_airport_list.h"
#include "settings/settings_items.h"
#include "settings/settings_keys.h"
#include "simlink/received_data.h"

#include <cmath>

namespace {

constexpr int32_t groundRangeNm = 10;
constexpr int32_t highRangeNm = 100;
constexpr int32_t farRangeNm = 40;

} // namespace

int32_t gf_autoRangeNm(bool onGround, double altitudeFeet, double parkAirportDistanceNm)
{
    if (onGround)
        return groundRangeNm;
    if (altitudeFeet > AUTO_RANGE_ABOVE_HEIGHT.current)
        return highRangeNm;
    if (altitudeFeet > AIRPORT_HEIGHT.current)
        return farRangeNm;
    if (parkAirportDistanceNm <= 7)
        return groundRangeNm;
    // The rounded distance plus 3 NM meets the fixed radii without a jump: 7.4 gives 10, 20.6
    // gives 24, 36.9 gives 40.
    if (parkAirportDistanceNm < 37)
        return static_cast<int32_t>(std::lround(parkAirportDistanceNm)) + 3;
    return farRangeNm;
}

void gf_updateAutoRange()
{
    if (!AUTO_RANGE.current)
        return;
    const UserAircraftState user = gf_userAircraft();
    const int32_t range =
        gf_autoRangeNm(userOnGround.load(), user.altitude,
                       gf_firstParkAirportDistanceNm({user.latitude, user.longitude}));
    if (gf_changeLateralRange(range))
        gf_showIntValue(LATERAL_RANGE);
    // Written even when the range did not change; it can be true in the air too, close to the park
    // airport.
    autoRangeAt10Nm = range == groundRangeNm;
}
