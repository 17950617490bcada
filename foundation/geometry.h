#pragma once
// Great-circle distances, the point on a ground curve and the difference of two headings.
// Distances are in nautical miles, headings and angle differences in radians.

#include <limits>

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
};

// The haversine distance on the sphere on which one minute of arc is one nautical mile; it does
// not depend on the order of the points.
double gf_distanceNm(const GeoPosition& a, const GeoPosition& b);

// The initial great-circle bearing from one point to another, 0..2pi clockwise from true north.
double gf_initialBearing(const GeoPosition& from, const GeoPosition& to);

// The position (degrees) and the compass heading of the tangent (0..2pi, 0 = north) at parameter
// t. False, leaving both untouched, when no curve is set, t lies outside the curve's span, the span
// is empty or the curve's point is not a number.
bool gf_curvePoint(const CurveSegment& curve, GeoPosition& position, double& heading, double t);

// b - a folded into -pi..pi for a and b within 0..2pi: the signed turn from a to b along the
// shorter side, positive clockwise.
double gf_angleDiff(double a, double b);
