// Keeping injected aircraft clear of the user aircraft. Only the test that holds back a new
// airborne aircraft on the user's track is built yet.

#include "engine/aircraft_records.h"
#include "foundation/geometry.h"
#include "simlink/received_data.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double feetPerNm = 6076.11549;
constexpr double radiansPerDegree = std::numbers::pi / 180.0;
constexpr double trackCheckRangeNm = 6.0;
constexpr double trackCheckHeightFt = 3000.0;
constexpr double trackCheckSideFt = 4000.0;

} // namespace

bool LiveAircraft::nearUserTrack() const
{
    const PositionSample& front = stream.front();
    const UserAircraftState user = gf_userAircraft();
    const GeoPosition userPosition{user.latitude, user.longitude};
    const GeoPosition frontPosition{front.lat, front.lon};
    const double distance = gf_distanceNm(userPosition, frontPosition);
    if (distance > trackCheckRangeNm ||
        std::abs(front.altitude - user.altitude) >= trackCheckHeightFt)
        return false;
    const bool headingOnly = stream.size() < 2 || stream[1].stationary;
    const double course = headingOnly ? front.heading * radiansPerDegree
                                      : gf_initialBearing(frontPosition, {stream[1].lat,
                                                                          stream[1].lon});
    const double side =
        std::abs(std::sin(course - gf_initialBearing(userPosition, frontPosition))) * distance;
    return side * feetPerNm <= trackCheckSideFt;
}
