/*
 * Computes positions and angles with two models of the earth. Distances, destinations and bearings
 * use a sphere, while ground curves are flat, in metres scaled to degrees at the curve's origin.
 * Positions come in and go out in degrees and are turned into radians inside. The wrapping helpers
 * carry the shared range rules: destinations and curve points both pass their longitude through
 * gf_normalizeLongitude.
 */
#include "foundation/geometry.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double pi = 3.141592653589793;
constexpr double twoPi = 6.283185307179586;
constexpr double radiansPerDegree = 0.017453292519943295;
// Twice the earth's radius of 180 * 60 / pi nautical miles.
constexpr double earthDiameterNm = 6875.493541569878;
// The sphere of earthDiameterNm in feet: half of it, about 3437.747 nautical miles, times
// 6076.115. Change both together.
constexpr double earthRadiusFeet = 20888146.4;
constexpr double degreesPerRadian = 57.29577951308232;
// The cosine of 89.99 degrees: the ground curves never divide by a smaller one.
constexpr double smallestCosine = 1.7453292519057202e-4;

} // namespace

double gf_distanceNm(const GeoPosition& a, const GeoPosition& b)
{
    const double latA = a.lat * radiansPerDegree;
    const double latB = b.lat * radiansPerDegree;
    const double s1 = std::sin((latA - latB) * 0.5);
    const double s2 = std::sin((a.lon * radiansPerDegree - b.lon * radiansPerDegree) * 0.5);
    // Rounding can push the term just above 1 for points on opposite sides of the earth.
    const double h = std::clamp(std::cos(latB) * std::cos(latA) * s2 * s2 + s1 * s1, 0.0, 1.0);
    // The arcsine gives half the angle between the points, hence the diameter and not the radius.
    // One degree of latitude gives 0.0087266 * 6875.49 = 60 miles.
    return std::asin(std::sqrt(h)) * earthDiameterNm;
}

GeoPosition gf_destinationPoint(const GeoPosition& start, double bearing, double distanceFeet)
{
    const double delta = distanceFeet / earthRadiusFeet;
    const double lat1 = start.lat * radiansPerDegree;
    // Near a pole rounding can push the sum past 1, where asin would return not a number.
    const double lat2 = std::asin(std::clamp(
        std::sin(lat1) * std::cos(delta) + std::cos(lat1) * std::sin(delta) * std::cos(bearing),
        -1.0, 1.0));
    // From 0, 0 with bearing pi/2 and delta 0.1 this is atan2(sin 0.1, cos 0.1) = 0.1 radians, so
    // the longitude grows by 5.73 degrees.
    const double lonChange =
        std::atan2(std::sin(bearing) * std::sin(delta) * std::cos(lat1),
                   std::cos(delta) - std::sin(lat1) * std::sin(lat2));
    return {lat2 * degreesPerRadian,
            gf_normalizeLongitude(start.lon + lonChange * degreesPerRadian)};
}

double gf_initialBearing(const GeoPosition& from, const GeoPosition& to)
{
    const double lat1 = from.lat * radiansPerDegree;
    const double lat2 = to.lat * radiansPerDegree;
    const double lonChange = (to.lon - from.lon) * radiansPerDegree;
    const double bearing =
        std::atan2(std::sin(lonChange) * std::cos(lat2),
                   std::cos(lat1) * std::sin(lat2) - std::sin(lat1) * std::cos(lat2) *
                                                         std::cos(lonChange));
    // atan2 answers within -pi..pi; due west comes as -pi/2 and leaves as 3pi/2.
    return bearing < 0.0 ? bearing + twoPi : bearing;
}

double gf_longitudeDiff(double from, double to)
{
    // From 170 to -170 the plain difference is -340, which becomes 20.
    double diff = std::remainder(to - from, 360.0);
    // An exact half turn can come out with either sign; it is reported as 180.
    if (diff <= -180.0)
        diff += 360.0;
    return diff;
}

double gf_normalizeLongitude(double longitude)
{
    // The shortcut also keeps -180 as it is, which the fold below would turn into 180.
    if (longitude >= -180.0 && longitude <= 180.0)
        return longitude;
    return gf_longitudeDiff(0.0, longitude);
}

double gf_metresPerDegreeLon(double latitude)
{
    const double cosine = std::cos(latitude * radiansPerDegree);
    return std::max(cosine, smallestCosine) * metresPerDegreeLatitude;
}

double gf_foldAngle(double angle)
{
    double folded = std::remainder(angle, twoPi);
    if (folded <= -pi)
        folded += twoPi;
    return folded;
}

double gf_wrapTwoPi(double angle)
{
    if (angle >= 0.0 && angle < twoPi)
        return angle;
    double wrapped = std::fmod(angle, twoPi);
    // fmod keeps the sign of its first argument, so -pi/2 stays negative until a turn is added.
    if (wrapped < 0.0)
        wrapped += twoPi;
    // fmod of a value just below 0 can give 2pi after the addition.
    return wrapped >= twoPi ? 0.0 : wrapped;
}

bool gf_curvePoint(const CurveSegment& curve, GeoPosition& position, double& heading, double t)
{
    if (!curve.isSet())
        return false;
    // Written as negations so that a parameter or a bound that is not a number fails too.
    if (!(t >= curve.tStart && t <= curve.tEnd) || !(curve.tEnd > curve.tStart))
        return false;
    const double s = (t - curve.tStart) / (curve.tEnd - curve.tStart);
    // An infinite bound can pass the tests above and still make s not a number, as infinity
    // divided by infinity.
    if (!(s >= 0.0 && s <= 1.0))
        return false;

    // Quadratic Bezier weights; the origin is 0, 0 in these metres, so its g * g term drops out.
    // With the control point 100 east, the end 200 east and s = 0.5, east is 50 + 50 = 100.
    const double g = 1.0 - s;
    const double east = 2.0 * g * s * curve.controlEast + s * s * curve.endEast;
    const double north = 2.0 * g * s * curve.controlNorth + s * s * curve.endNorth;
    const double lat = curve.originLat + north / metresPerDegreeLatitude;
    const double lon = gf_normalizeLongitude(curve.originLon +
                                             east / gf_metresPerDegreeLon(curve.originLat));
    // Tested before the outputs are written, so a failure leaves them untouched.
    if (!std::isfinite(lat) || !std::isfinite(lon))
        return false;

    const double dEast =
        2.0 * s * (curve.endEast - curve.controlEast) + 2.0 * g * curve.controlEast;
    const double dNorth =
        2.0 * s * (curve.endNorth - curve.controlNorth) + 2.0 * g * curve.controlNorth;
    // East comes first, so the angle counts clockwise from north: a tangent due east gives pi/2.
    double direction = std::atan2(dEast, dNorth);
    if (direction < 0.0)
        direction += twoPi;
    position = {lat, lon};
    heading = direction;
    return true;
}

double gf_angleDiff(double a, double b)
{
    // From 0.1 to 6.2 the difference 6.1 exceeds pi, so the turn is 6.1 - 2pi, about -0.18.
    if (a < b) {
        const double d = b - a;
        return d > pi ? d - twoPi : d;
    }
    // The swapped call takes the branch above, so this recurses once. An exact half turn is thus
    // pi when b is larger and -pi when a is.
    if (a > b)
        return -gf_angleDiff(b, a);
    return 0.0;
}
