#pragma once
// Great-circle distances, bearings and destinations, the point on a ground curve, the difference
// of two headings and the wrap of longitudes across the antimeridian. Distances are in nautical
// miles unless a name says otherwise, headings and angle differences in radians. Pure functions,
// any thread.

#include <cmath>
#include <limits>

// Metres in a nautical mile.
inline constexpr double metresPerNm = 1852.0;
// Metres per degree of latitude on the ground curves.
inline constexpr double metresPerDegreeLatitude = 111132.95;

// Latitude and longitude in degrees.
struct GeoPosition {
    double lat = 0.0;
    double lon = 0.0;
};

// A quadratic curve on the ground from the origin through a control point to an end point, both
// in metres from the origin, traced while a parameter runs from tStart to tEnd. The control point
// is not a number while no curve is set.
struct CurveSegment {
    static constexpr double none = std::numeric_limits<double>::quiet_NaN();

    double originLat = none; // degrees
    double originLon = none; // degrees
    double tStart = none;
    double endNorth = none; // metres
    double endEast = none;  // metres
    double tEnd = none;
    double controlEast = none;  // metres
    double controlNorth = none; // metres

    // A curve is set: its control point is a number.
    bool isSet() const { return !std::isnan(controlEast) && !std::isnan(controlNorth); }
};

// The haversine distance on the sphere on which one minute of arc is one nautical mile; it does
// not depend on the order of the points.
double gf_distanceNm(const GeoPosition& a, const GeoPosition& b);

// The point reached from start along the initial bearing (radians) after a distance in feet, on
// the same sphere; its longitude within -180..180.
GeoPosition gf_destinationPoint(const GeoPosition& start, double bearing, double distanceFeet);

// The initial great-circle bearing from one point to another, within 0..2pi.
double gf_initialBearing(const GeoPosition& from, const GeoPosition& to);

// A longitude difference (degrees) folded into -180..180 (180 stays), so that a step across the
// antimeridian is the short way round.
double gf_longitudeDiff(double from, double to);
// A longitude moved into -180..180.
double gf_normalizeLongitude(double longitude);
// Metres per degree of longitude at that latitude (degrees) on the ground curves. The cosine is
// kept above that of 89.99 degrees, so that nothing divides by zero at the poles.
double gf_metresPerDegreeLon(double latitude);
// An angle (radians) folded into -pi..pi (pi stays).
double gf_foldAngle(double angle);
// An angle (radians) moved into 0..2pi.
double gf_wrapTwoPi(double angle);

// The position (degrees) and the compass heading of the tangent (0..2pi, 0 = north) at parameter
// t. False, leaving both untouched, when no curve is set, t lies outside the curve's span, the span
// is empty or the curve's point is not a number.
bool gf_curvePoint(const CurveSegment& curve, GeoPosition& position, double& heading, double t);

// b - a folded into -pi..pi for a and b within 0..2pi: the signed turn from a to b along the
// shorter side, positive clockwise.
double gf_angleDiff(double a, double b);
