// A live aircraft on the ground: the push back and the pull out from a stand, moving off after
// the push back, turns as curves, and the take-off roll with its throttle.

#include "engine/traffic_engine.h"
#include "airportdata/loaded_airport.h"
#include "parking/park_services.h"
#include "settings/settings_items.h"
#include "settings/settings_keys.h"
#include "simlink/sim_definitions.h"
#include "tests/engine/movement_fixture.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace {

using engine_test::gf_metresBetween;
using engine_test::gf_offset;
using engine_test::gf_posePosition;
using engine_test::gf_sample;
using engine_test::MovementTest;

constexpr double degree = std::numbers::pi / 180.0;
constexpr double halfSpanMetres = 0.0096 * 1852; // of the A320 of the test database
const GeoPosition standB12{50.0500, 8.5500};

// The angle in degrees between a heading (radians) and a heading in degrees.
double lf_headingOff(double heading, double degrees)
{
    // The difference is folded before its size is taken, so that a heading just short of a full
    // circle counts as close to 0.
    return std::abs(gf_foldAngle(heading - degrees * degree)) / degree;
}

double lf_bearingDegrees(const GeoPosition& from, const GeoPosition& to)
{
    return gf_initialBearing(from, to) / degree;
}

// Adds one stand to the test scene and parks the aircraft on it. The bearing of the newest sample
// then decides how the aircraft leaves.
class GroundMovement : public MovementTest {
protected:
    void SetUp() override
    {
        MovementTest::SetUp();
        // The radius of 20 m sets the length of the push back: 2.5 radii are 50 m.
        ParkPos stand("B12", {}, {standB12.lat, standB12.lon, 90 * degree}, 20.0, false, false,
                      false);
        // The number by which a parked aircraft refers to this stand in its standId.
        stand.number = 3;
        g_parkStands.push_back(stand);
        LOG.current = true;
    }

    // An aircraft parked on B12 facing east whose newest sample lies at the bearing from the
    // stand: its departure is planned at the next tick.
    static LiveAircraft& parkWithDepartureAt(double bearingDegrees)
    {
        // Stationary and due now, so the next tick reaches it and can plan the departure at once.
        PositionSample atStand = gf_sample(standB12, 0, now(), 0, 90);
        atStand.stationary = true;
        LiveAircraft& parked = placeAircraft(atStand, MovementPhase::PARKED, true);
        parked.standId = 3;
        parked.standPosition = standB12;
        parked.standHeading = 90 * degree;
        parked.departurePending = true;
        // About 74 m from the stand. In these tests only its bearing varies, and with it the way
        // the aircraft leaves.
        parked.stream.push_back(
            gf_sample(gf_offset(standB12, bearingDegrees, 0.04), 5, now() + 2000));
        return parked;
    }
};

// The push back is planned whole at the first tick: a midpoint, a first end point straight behind
// the stand, and two end points to its sides, one queued and one kept as the alternative. A sample
// that arrives during the first stage is not queued, but its heading chooses the side. Above the
// stand's 90 degrees the tail goes north and the nose ends at 180; below it the tail goes south
// and the nose ends at 0. With no sample, or with STRAIGHT_PBS_ONLY, the aircraft stops at the
// first end point.
TEST_F(GroundMovement, APushBackGoesStraightBackOrTurnsTheTailTheWayASampleShowed)
{
    // 4 kt are 2.058 m/s, so 50 m take 24.3 s.
    const int32_t t1 = 2430; // 2.5 stand radii, 50 m, at 4 kt
    enum class End { first, north, south };
    const struct {
        const char* name;
        double sampleHeading; // 0: no sample during the first stage
        bool straightOnly;
        End end;
        double endHeading;
    } cases[] = {
        {"no heading seen: straight back", 0, false, End::first, 90},
        {"the heading grows: the tail swings north, the nose right", 100, false, End::north, 180},
        {"the heading falls: the tail swings south, the nose left", 80, false, End::south, 0},
        {"STRAIGHT_PBS_ONLY", 100, true, End::first, 90},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        engine_test::gf_clearOutbox();
        STRAIGHT_PBS_ONLY.current = test.straightOnly;
        const int32_t start = now();
        // The log keeps the lines of the cases before, so the new line is checked as one more than
        // this count.
        const std::size_t pushBackLines = logLinesWith("push back").size();
        // Behind the aircraft, which faces 90.
        parkWithDepartureAt(270);
        gf_trafficTick();
        LiveAircraft& pushed = aircraft();
        ASSERT_EQ(pushed.phase, MovementPhase::PUSH_BACK);
        LightSet lights;
        ASSERT_TRUE(lastLights(lights));
        EXPECT_EQ(lights, (LightSet{1, 1, 0, 1, 0, 1, 0}));
        // Negative because the aircraft moves backwards.
        EXPECT_EQ(pushed.segmentTas, -4.0);
        // Only the three points of the push back; the sample that triggered the departure is no
        // longer in the stream.
        ASSERT_EQ(pushed.stream.size(), 3u);
        const GeoPosition first{pushed.stream[1].lat, pushed.stream[1].lon};
        EXPECT_NEAR(gf_metresBetween(standB12, first), 50.0, 0.01);
        EXPECT_NEAR(lf_bearingDegrees(standB12, first), 270, 0.01);
        EXPECT_EQ(pushed.stream[0].dueTick, start + t1 / 2);
        EXPECT_EQ(pushed.stream[1].dueTick, start + t1);
        // Both end points lie a half span beside the first point, due when the way from the
        // midpoint is covered.
        const GeoPosition south{pushed.stream[2].lat, pushed.stream[2].lon};
        const GeoPosition north{pushed.pushBackAlternative.lat, pushed.pushBackAlternative.lon};
        EXPECT_NEAR(gf_metresBetween(first, south), halfSpanMetres, 0.01);
        EXPECT_NEAR(lf_bearingDegrees(first, south), 180, 0.01);
        EXPECT_NEAR(lf_bearingDegrees(first, north), 0, 0.01);
        // The midpoint is 25 m from the first point and the end point 17.8 m to its side, so the
        // straight way is 30.7 m. At 4 kt that takes 14.91 s, or 1491 ticks.
        EXPECT_EQ(pushed.stream[2].dueTick, start + t1 / 2 + 1491);
        EXPECT_EQ(pushed.pushBackAlternative.dueTick, pushed.stream[2].dueTick);
        EXPECT_EQ(logLinesWith("B12     : DLH4AB   push back ").size(), pushBackLines + 1);

        if (test.sampleHeading != 0)
            pushed.addSample(gf_sample(first, 4, now() + 3000, 0, test.sampleHeading));
        EXPECT_EQ(pushed.stream.size(), 3u) << "no sample is queued while pushing back";
        // The last point is due 2706 ticks after the start (1215 + 1491), so the push back is over
        // well before this.
        runUntil(start + 4000);
        ASSERT_EQ(aircraft().phase, MovementPhase::PUSHED_BACK);
        const GeoPosition end = test.end == End::first   ? first
                                : test.end == End::north ? north
                                                         : south;
        // With the turn, the aircraft must end at the side point and not pass over the first one
        // to a stop there; the half metre allowed is far less than the 17.8 m between them.
        EXPECT_LT(gf_metresBetween(gf_posePosition(aircraft()), end), 0.5);
        EXPECT_NEAR(lf_headingOff(aircraft().pose.heading, test.endHeading), 0, 8);
        EXPECT_EQ(eventValues(ENGINE_AUTO_START), std::vector<uint32_t>{0});
        EXPECT_EQ(eventValues(FLAPS_SET), std::vector<uint32_t>{3072});
        EXPECT_EQ(aircraft().throttleIndex, 0);
        EXPECT_TRUE(aircraft().holding) << "it waits for its next sample";
        // The next case parks its own aircraft, so the list starts empty again.
        g_liveAircraft.clear();
    }
}

// The limit is 90 degrees to either side of the nose. At 89 the aircraft can taxi out forwards; at
// exactly 90 it is already pushed back.
TEST_F(GroundMovement, AParkedAircraftPullsOutWhenItsSamplesLeaveAheadOfTheStand)
{
    for (const double off : {89.0, -89.0, 90.0, 180.0}) {
        SCOPED_TRACE(off);
        engine_test::gf_clearOutbox();
        const int32_t start = now();
        parkWithDepartureAt(90 + off);
        gf_trafficTick();
        // Checks only the choice of the push back; its course has its own test.
        if (std::abs(off) >= 90) {
            EXPECT_EQ(aircraft().phase, MovementPhase::PUSH_BACK);
            continue;
        }
        LiveAircraft& leaving = aircraft();
        ASSERT_EQ(leaving.phase, MovementPhase::TAXI);
        ASSERT_EQ(leaving.stream.size(), 1u);
        // One wing span ahead of the stand, at the speed into a stand.
        const GeoPosition ahead{leaving.stream[0].lat, leaving.stream[0].lon};
        EXPECT_NEAR(gf_metresBetween(standB12, ahead), 2 * halfSpanMetres, 0.01);
        EXPECT_NEAR(lf_bearingDegrees(standB12, ahead), 90, 0.01);
        // 35.6 m at 4 kt, which is 2.058 m/s, take 17.28 s.
        EXPECT_EQ(leaving.stream[0].dueTick, start + 1728);
        LightSet lights;
        ASSERT_TRUE(lastLights(lights));
        EXPECT_EQ(lights, (LightSet{1, 1, 0, 1, 0, 1, 0}));
        EXPECT_EQ(eventValues(ENGINE_AUTO_START), std::vector<uint32_t>{0});
        EXPECT_EQ(eventValues(THROTTLE_SET), std::vector<uint32_t>{0});
        EXPECT_EQ(eventValues(FLAPS_SET), std::vector<uint32_t>{3072});
        EXPECT_FALSE(logLinesWith("B12     : DLH4AB   pull out ").empty());
    }
}

// Up to 6 half spans a sample must be both beyond 2.75 and farther than the one before, which
// shows that the aircraft is really leaving. In the first case 3.0 is not enough alone, 2.9 comes
// closer again, and 3.2 moves it off. In the second the distances grow but stay too short. Beyond
// 6 one sample is enough.
TEST_F(GroundMovement, APushedBackAircraftMovesOffOnceASampleLiesFarEnough)
{
    const struct {
        const char* name;
        std::vector<double> spans; // distances of the samples in half spans
        std::size_t movesOffAt;    // index of the sample that moves it off; size: none does
    } cases[] = {
        {"farther than 2.75 half spans and than the one before", {3.0, 2.9, 3.2}, 2},
        {"closer than 2.75 half spans", {2.5, 2.6, 2.7}, 3},
        {"beyond 6 half spans at once", {6.1}, 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        PositionSample waiting = gf_sample(standB12, 0, now() + 300);
        waiting.stationary = true;
        LiveAircraft& pushed = placeAircraft(waiting, MovementPhase::PUSHED_BACK, true);
        pushed.pushBackCountdown = 1;
        // Stands for the distance of the sample before and is larger than any used here, so the
        // first sample cannot count as farther.
        pushed.pushedBackDistance = 900;
        for (std::size_t i = 0; i < test.spans.size(); ++i) {
            // Half spans into nautical miles: 3.0 x 0.0096 = 0.0288, about 53 m.
            pushed.addSample(gf_sample(gf_offset(standB12, 0, test.spans[i] * 0.0096), 5,
                                       now() + 1000 + 500 * static_cast<int32_t>(i)));
            const bool movedOff = i >= test.movesOffAt;
            EXPECT_EQ(pushed.phase, movedOff ? MovementPhase::TAXI : MovementPhase::PUSHED_BACK)
                << "sample " << i;
            EXPECT_EQ(pushed.holding, !movedOff);
            // A sample that does not move the aircraft off is only measured, not queued. The one
            // that does joins the waiting sample.
            EXPECT_EQ(pushed.stream.size(), movedOff ? 2u : 1u);
        }
        if (test.movesOffAt < test.spans.size()) {
            EXPECT_EQ(aircraft().pushBackCountdown, 0);
        }
    }
}

// Two legs of 0.03 nautical miles meet at a right angle, first east and then north. The corner is
// not driven to but shapes a curve that leads straight to the end of the second leg.
TEST_F(GroundMovement, ATurnOf90DegreesIsACurveWithAFasterTurnAndWiderTolerances)
{
    const int32_t start = now();
    const GeoPosition corner = gf_offset(standB12, 90, 0.03);
    const GeoPosition end = gf_offset(corner, 0, 0.03);
    placeAircraft(gf_sample(standB12, 15, start, 0, 90), MovementPhase::TAXI, true);
    aircraft().stream.push_back(gf_sample(corner, 15, start + 500));
    aircraft().stream.push_back(gf_sample(end, 15, start + 1000));
    gf_trafficTick();
    LiveAircraft& turning = aircraft();
    // The control point is a number only while the segment is a curve.
    EXPECT_FALSE(std::isnan(turning.curve.controlEast));
    EXPECT_NEAR(turning.curveTurn, 90, 1e-6);
    // Widened to 2000 for the timing, then one step less at the end of the ground segment.
    EXPECT_EQ(turning.earlyTolerance, 1900);
    EXPECT_EQ(turning.lateTolerance, 1900);
    // The turn has to fit into the time of the segment, so it may be faster than the usual rate on
    // the ground, up to three times as fast.
    EXPECT_GT(turning.turnRate, turning.groundTurnRate);
    EXPECT_LE(turning.turnRate, 3 * turning.groundTurnRate + 1e-12);
    // The front is by now the end of the second leg, so running to its due tick covers the entire
    // curve.
    const int32_t due = turning.stream.front().dueTick;
    runUntil(due);
    EXPECT_LT(gf_metresBetween(gf_posePosition(aircraft()), end), 0.5);
    EXPECT_NEAR(aircraft().pose.heading / degree, 0, 3) << "turned onto the new track";
}

// The roll needs two samples in a row at 43 kt or more: 40 then 43 does not start it, 43 then 50
// does. The second part looks at the throttle alone, with an aircraft placed anew for each pair of
// speeds.
TEST_F(GroundMovement, TheTakeOffRollStartsAt43KnotsAndOpensTheThrottleWithSpeed)
{
    placeAircraft(gf_sample(standB12, 40, now() + 500, 0, 90), MovementPhase::TAXI, true);
    aircraft().addSample(gf_sample(gf_offset(standB12, 90, 0.05), 43, now() + 900, 0, 90));
    EXPECT_FALSE(aircraft().takeOffRoll) << "the sample before was slower";
    aircraft().addSample(gf_sample(gf_offset(standB12, 90, 0.1), 50, now() + 1300, 0, 90));
    ASSERT_TRUE(aircraft().takeOffRoll);
    LightSet lights;
    ASSERT_TRUE(lastLights(lights));
    EXPECT_EQ(lights, (LightSet{1, 1, 1, 1, 1, 1, 0}));
    EXPECT_EQ(eventValues(SPOILERS_SET), std::vector<uint32_t>{0});
    EXPECT_EQ(eventValues(FLAPS_SET), std::vector<uint32_t>{3072});
    EXPECT_EQ(aircraft().earlyTolerance, 3000);
    EXPECT_EQ(aircraft().lateTolerance, 5000);

    // Each step is reached by the speed at the start of the segment or by one 5 kt higher at its
    // end: 15 or 20 for step 1, 20 or 25 for step 2, 25 or 30 for step 4. The mean does not
    // decide, since 10 to 20 gives 1 while 20 to 10 gives 2.
    const struct {
        double from, to;
        int32_t throttle;
    } speeds[] = {{22, 26, 2}, {10, 10, 0}, {15, 10, 1}, {10, 20, 1},
                  {20, 10, 2}, {10, 25, 2}, {25, 10, 4}, {10, 30, 4}};
    for (const auto& test : speeds) {
        SCOPED_TRACE(fmt::format("{} kt to {} kt", test.from, test.to));
        placeAircraft(gf_sample(standB12, test.from, now(), 0, 90), MovementPhase::TAXI, true);
        // Set by hand, because these speeds are far below the 43 kt that would start the roll.
        aircraft().takeOffRoll = true;
        aircraft().stream.push_back(
            gf_sample(gf_offset(standB12, 90, 0.05), test.to, now() + 900, 0, 90));
        gf_trafficTick();
        EXPECT_EQ(aircraft().throttleIndex, test.throttle);
    }
}

} // namespace
