/*
 * Checks great-circle distances, signed angle differences and points on a curve against tables of
 * expected values. Distances are in nautical miles, positions in degrees, and angles in radians
 * with headings clockwise from north. The curve tests share a fixture that keeps both end points
 * fixed and varies the control point; it also turns expected metre offsets into degrees, so the
 * tables can be written in metres.
 */
#include "foundation/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// Positions are compared to 1e-12 degrees, so this scale has to agree with the one gf_curvePoint
// works with.
constexpr double metresPerDegree = 111132.95;

TEST(Distance, GreatCircleNauticalMiles)
{
    // A degree along a meridian or the equator is 60 miles. From 179.5 to -179.5 is one degree
    // across the date line, not 359. Two points at 89 north on opposite meridians are joined over
    // the pole, 2 x 60 = 120. At 60 north the great circle is slightly shorter than the 60 miles
    // along the parallel.
    const struct {
        GeoPosition a, b;
        double nm;
    } cases[] = {
        {{47.5, 8.5}, {47.5, 8.5}, 0.0},
        {{0.0, 0.0}, {1.0, 0.0}, 60.0},
        {{50.0, -3.0}, {51.0, -3.0}, 60.0},
        {{0.0, 0.0}, {0.0, 1.0}, 60.0},
        {{0.0, 179.5}, {0.0, -179.5}, 60.0},
        {{89.0, 0.0}, {89.0, 180.0}, 120.0},
        {{60.0, 0.0}, {60.0, 2.0}, 59.997715},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.lat << "," << c.a.lon << " " << c.b.lat << ","
                                        << c.b.lon);
        EXPECT_NEAR(gf_distanceNm(c.a, c.b), c.nm, 1e-4);
        // Exact equality is intended: swapping the points must not change even the last bit.
        EXPECT_EQ(gf_distanceNm(c.a, c.b), gf_distanceNm(c.b, c.a));
    }
}

TEST(Distance, AntipodesAreHalfTheCircumference)
{
    // For these pairs the rounded haversine term comes out just above 1.
    const GeoPosition cases[][2] = {
        {{0.0, 0.0}, {0.0, 180.0}},
        {{-45.14, 0.0}, {45.14, -180.0}},
        {{30.34, 0.0}, {-30.34, -180.0}},
        {{0.74, 0.0}, {-0.74, -180.0}},
        {{90.0, 0.0}, {-90.0, 0.0}},
    };
    // Half the circumference is 180 x 60 = 10800 miles. The arcsine of a value above 1 is NaN,
    // which EXPECT_NEAR rejects.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c[0].lat << "," << c[0].lon);
        EXPECT_NEAR(gf_distanceNm(c[0], c[1]), 10800.0, 1e-6);
        EXPECT_NEAR(gf_distanceNm(c[1], c[0]), 10800.0, 1e-6);
    }
}

TEST(AngleDiff, ShorterTurnAcrossNorth)
{
    // The result is the turn from a to b, positive clockwise. From 0.1 to 6.2 the plain difference
    // is 6.1, more than pi, so a full circle comes off and leaves about -0.183. An exact half turn
    // keeps the sign of b - a.
    const struct {
        double a, b, diff;
    } cases[] = {
        {0.1, 6.2, 6.1 - 2 * pi}, {6.2, 0.1, 2 * pi - 6.1}, {1.0, 1.0, 0.0},
        {0.0, pi / 2, pi / 2},    {pi / 2, 0.0, -pi / 2},   {0.0, pi, pi},
        {pi, 0.0, -pi},           {0.0, 2 * pi, 0.0},       {3.0, 3.5, 0.5},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(gf_angleDiff(c.a, c.b), c.diff, 1e-12) << c.a << " " << c.b;
    EXPECT_NEAR(gf_angleDiff(0.1, 6.2), -0.183185, 1e-6);
}

class CurvePoint : public testing::Test {
protected:
    // From (50, 8) to 200 m north and 100 m east, parameter 0..1.
    static CurveSegment curveThrough(double controlEast, double controlNorth)
    {
        CurveSegment curve;
        curve.originLat = 50.0;
        curve.originLon = 8.0;
        curve.tStart = 0.0;
        curve.tEnd = 1.0;
        curve.endNorth = 200.0;
        curve.endEast = 100.0;
        curve.controlEast = controlEast;
        curve.controlNorth = controlNorth;
        return curve;
    }
    static GeoPosition metresToDegrees(double east, double north)
    {
        // A degree of longitude shrinks with the cosine of the latitude; the origin's 50 degrees
        // is used for the whole curve.
        return {50.0 + north / metresPerDegree,
                8.0 + east / (std::cos(50.0 * pi / 180.0) * metresPerDegree)};
    }
};

TEST_F(CurvePoint, PositionAndHeadingAlongTheCurve)
{
    // The curve is a quadratic Bezier with its start at (0, 0). For control (0, -50) and t = 0.25
    // the control weighs 2 x 0.75 x 0.25 = 0.375 and the end 0.0625, giving east 6.25 and north
    // -18.75 + 12.5 = -6.25. The heading at the start points to the control point, and at the end
    // it points from the control point to the end.
    const struct {
        double controlEast, controlNorth, t;
        double east, north, heading;
    } cases[] = {
        {50.0, 0.0, 0.0, 0.0, 0.0, pi / 2},
        {-50.0, 0.0, 0.0, 0.0, 0.0, 3 * pi / 2},
        {0.0, 50.0, 0.0, 0.0, 0.0, 0.0},
        {0.0, -50.0, 0.0, 0.0, 0.0, pi},
        {0.0, -50.0, 0.25, 6.25, -6.25, pi / 4},
        {100.0, 0.0, 1.0, 100.0, 200.0, 0.0},
        {0.0, 200.0, 1.0, 100.0, 200.0, pi / 2},
        {100.0, 100.0, 0.5, 75.0, 100.0, std::atan2(100.0, 200.0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.controlEast << "," << c.controlNorth << " t=" << c.t);
        GeoPosition position;
        // Lies outside the range of headings, so a value left unset would show.
        double heading = -1.0;
        ASSERT_TRUE(gf_curvePoint(curveThrough(c.controlEast, c.controlNorth), position, heading,
                                  c.t));
        const GeoPosition expected = metresToDegrees(c.east, c.north);
        EXPECT_NEAR(position.lat, expected.lat, 1e-12);
        EXPECT_NEAR(position.lon, expected.lon, 1e-12);
        EXPECT_NEAR(heading, c.heading, 1e-12);
    }
}

TEST_F(CurvePoint, NoPointWithoutACurveOrOutsideItsSpan)
{
    // These helpers start from a valid curve and spoil one property, so a refusal has a single
    // cause. They can call curveThrough without a capture because it is static.
    const auto withSpan = [](double tStart, double tEnd) {
        CurveSegment curve = curveThrough(50.0, 50.0);
        curve.tStart = tStart;
        curve.tEnd = tEnd;
        return curve;
    };
    const auto withEnd = [](double endEast) {
        CurveSegment curve = curveThrough(50.0, 50.0);
        curve.endEast = endEast;
        return curve;
    };
    const auto withOrigin = [](double originLat) {
        CurveSegment curve = curveThrough(50.0, 50.0);
        curve.originLat = originLat;
        return curve;
    };
    // NaN compares false with everything, so a plain "below start or above end" test would let it
    // through. An empty span is refused even when t equals both ends, as its width of zero cannot
    // be divided by.
    const struct {
        const char* name;
        CurveSegment curve;
        double t;
    } cases[] = {
        {"no curve set", CurveSegment{}, 0.5},
        {"control east not a number", curveThrough(nan, 50.0), 0.5},
        {"control north not a number", curveThrough(50.0, nan), 0.5},
        {"after the end", curveThrough(50.0, 50.0), 1.2},
        {"before the start", curveThrough(50.0, 50.0), -0.1},
        {"parameter not a number", curveThrough(50.0, 50.0), nan},
        {"empty span", withSpan(3.0, 3.0), 3.0},
        {"reversed span", withSpan(1.0, 0.0), 0.5},
        {"start not a number", withSpan(nan, 1.0), 0.5},
        {"end not a number", withSpan(0.0, nan), 0.5},
        {"infinite span", withSpan(-INFINITY, INFINITY), 0.5},
        {"end point not a number", withEnd(nan), 0.5},
        {"end point infinite", withEnd(INFINITY), 0.5},
        {"origin not a number", withOrigin(nan), 0.5},
    };
    for (const auto& c : cases) {
        // Marker values: a refused call must leave both outputs untouched.
        GeoPosition position{1.0, 2.0};
        double heading = 3.0;
        EXPECT_FALSE(gf_curvePoint(c.curve, position, heading, c.t)) << c.name;
        EXPECT_EQ(position.lat, 1.0) << c.name;
        EXPECT_EQ(position.lon, 2.0) << c.name;
        EXPECT_EQ(heading, 3.0) << c.name;
    }
}

TEST_F(CurvePoint, OtherParameterSpans)
{
    // The parameter is scaled to its span first: (1050 - 1000) / 100 = 0.5. That gives east 0.25 x
    // 100 = 25 and north 0.5 x 100 + 0.25 x 200 = 100, with the heading parallel to the line from
    // start to end.
    CurveSegment curve = curveThrough(0.0, 100.0);
    curve.tStart = 1000.0;
    curve.tEnd = 1100.0;
    GeoPosition position;
    double heading = -1.0;
    ASSERT_TRUE(gf_curvePoint(curve, position, heading, 1050.0));
    const GeoPosition expected = metresToDegrees(25.0, 100.0);
    EXPECT_NEAR(position.lat, expected.lat, 1e-12);
    EXPECT_NEAR(position.lon, expected.lon, 1e-12);
    EXPECT_NEAR(heading, std::atan2(100.0, 200.0), 1e-12);
}

} // namespace
