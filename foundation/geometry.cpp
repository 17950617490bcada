#include "foundation/geometry.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double pi = 3.141592653589793;
constexpr double twoPi = 6.283185307179586;
constexpr double radiansPerDegree = 0.017453292519943295;
// Twice the earth's radius of 180 * 60 / pi nautical miles.
constexpr double earthDiameterNm = 6875.493541569878;
constexpr double metresPerDegreeLat = 111132.95;

} // namespace

double gf_distanceNm(const GeoPosition& a, const GeoPosition& b)
{
    const double latA = a.lat * radiansPerDegree;
    const double latB = b.lat * radiansPerDegree;
    const double s1 = std::sin((latA - latB) * 0.5);
    const double s2 = std::sin((a.lon * radiansPerDegree - b.lon * radiansPerDegree) * 0.5);
    // Rounding can push the term just above 1 for points on opposite sides of the earth.
    const double h = std::clamp(std::cos(latB) * std::cos(latA) * s2 * s2 + s1 * s1, 0.0, 1.0);
    return std::asin(std::sqrt(h)) * earthDiameterNm;
}

double gf_initialBearing(const GeoPosition& from, const GeoPosition& to)
{
    const double latFrom = from.lat * radiansPerDegree;
    const double latTo = to.lat * radiansPerDegree;
    const double lonDelta = (to.lon - from.lon) * radiansPerDegree;
    const double bearing =
        std::atan2(std::sin(lonDelta) * std::cos(latTo),
                   std::cos(latFrom) * std::sin(latTo) -
                       std::sin(latFrom) * std::cos(latTo) * std::cos(lonDelta));
    return bearing < 0 ? bearing + twoPi : bearing;
}

bool gf_curvePoint(const CurveSegment& curve, GeoPosition& position, double& heading, double t)
{
    if (std::isnan(curve.controlEast) || std::isnan(curve.controlNorth))
        return false;
    // Written as negations so that a parameter or a bound that is not a number fails too.
    if (!(t >= curve.tStart && t <= curve.tEnd) || !(curve.tEnd > curve.tStart))
        return false;
    const double s = (t - curve.tStart) / (curve.tEnd - curve.tStart);
    if (!(s >= 0.0 && s <= 1.0))
        return false;

    const double g = 1.0 - s;
    const double east = 2.0 * g * s * curve.controlEast + s * s * curve.endEast;
    const double north = 2.0 * g * s * curve.controlNorth + s * s * curve.endNorth;
    const double lat = curve.originLat + north / metresPerDegreeLat;
    const double lon =
        curve.originLon + east / (std::cos(curve.originLat * pi / 180.0) * metresPerDegreeLat);
    if (!std::isfinite(lat) || !std::isfinite(lon))
        return false;

    const double dEast =
        2.0 * s * (curve.endEast - curve.controlEast) + 2.0 * g * curve.controlEast;
    const double dNorth =
        2.0 * s * (curve.endNorth - curve.controlNorth) + 2.0 * g * curve.controlNorth;
    double direction = std::atan2(dEast, dNorth);
    if (direction < 0.0)
        direction += twoPi;
    position = {lat, lon};
    heading = direction;
    return true;
}

double gf_angleDiff(double a, double b)
{
    if (a < b) {
        const double d = b - a;
        return d > pi ? d - twoPi : d;
    }
    if (a > b)
        return -gf_angleDiff(b, a);
    return 0.0;
}
