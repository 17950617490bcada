#include "engine/auto_range.h"

#include "feed/traffic_reader.h"
#include "settings/settings_items.h"
#include "settings/settings_keys.h"
#include "simlink/received_data.h"

#include <cmath>
#include <limits>

namespace {

constexpr int32_t groundRangeNm = 10;
constexpr int32_t highRangeNm = 100;
constexpr int32_t farRangeNm = 40;

// The park airport list is not built yet, so no park airport is near.
double lf_nearestParkAirportNm() { return std::numeric_limits<double>::infinity(); }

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
    if (parkAirportDistanceNm < 37)
        return static_cast<int32_t>(std::lround(parkAirportDistanceNm)) + 3;
    return farRangeNm;
}

void gf_updateAutoRange()
{
    if (!AUTO_RANGE.current)
        return;
    const int32_t range =
        gf_autoRangeNm(userOnGround.load(), gf_userAircraft().altitude, lf_nearestParkAirportNm());
    gf_setLateralRange(range);
    gf_showIntValue(LATERAL_RANGE);
    autoRangeAt10Nm = range == groundRangeNm;
}
