// The sample stream of a live aircraft in the simulator: the timing of its segments, the intake's
// bounds and stops, the heading step, the antimeridian and the poles, and the end of the data on
// the ground and in the air.

#include "engine/traffic_engine.h"
#include "feed/traffic_reader.h"
#include "settings/settings_items.h"
#include "settings/settings_keys.h"
#include "tests/engine/movement_fixture.h"

#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

namespace {

using engine_test::gf_metresBetween;
using engine_test::gf_offset;
using engine_test::gf_posePosition;
using engine_test::gf_sample;
using engine_test::MovementTest;

constexpr double degree = std::numbers::pi / 180.0;
const GeoPosition frankfurt{50.0333, 8.5706};

using SampleStream = MovementTest;

TEST_F(SampleStream, ASegmentIsTimedByItsSpeedWithinTheTolerancesAndNeverShorterThan25Ticks)
{
    // A second has 100 ticks, so 1 NM at 360 kt takes 10 s or 1000 ticks. At 120 kt it would take
    // 3000, but the reported 1000 may be exceeded by 1000 at most. At 3600 kt it would take 100,
    // but the reported 2000 may be undercut by 1000 at most. The 0.001 NM would take a single tick
    // and get 25. Without any speed there is nothing to compute from, and the reported 700 stay.
    const struct {
        const char* name;
        double distanceNm, frontSpeed, nextSpeed;
        int32_t reportedTicks, expectedTicks;
    } cases[] = {
        {"timed by its speed", 1.0, 360, 360, 1200, 1000},
        {"no later than the late tolerance", 1.0, 120, 120, 1000, 2000},
        {"no earlier than the early tolerance", 1.0, 3600, 3600, 2000, 1000},
        {"never shorter than 25 ticks", 0.001, 360, 360, 100, 25},
        {"standing in the data: the reported time", 0.1, 0, 0, 700, 700},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const int32_t start = now();
        const GeoPosition target = gf_offset(frankfurt, 90, test.distanceNm);
        // Due at the present tick, so the next tick reaches this sample and times the segment to
        // the one behind it.
        placeAircraft(gf_sample(frankfurt, test.frontSpeed, start, 12000, 90),
                      MovementPhase::AIRBORNE, false);
        // Put into the stream directly, past the rules of addSample, so that only the timing is
        // tested.
        aircraft().stream.push_back(
            gf_sample(target, test.nextSpeed, start + test.reportedTicks, 12000, 90));
        gf_trafficTick();
        ASSERT_EQ(aircraft().stream.size(), 1u);
        const int32_t due = aircraft().stream.front().dueTick;
        EXPECT_EQ(due, start + test.expectedTicks);
        // The new due tick must also be when the pose arrives: within 1 cm of the target.
        runUntil(due);
        EXPECT_LT(gf_metresBetween(gf_posePosition(aircraft()), target), 0.01);
    }
}

TEST_F(SampleStream, ASampleThatFinds201WaitingRemovesTheAircraft)
{
    placeAircraft(gf_sample(frankfurt, 250, now() + 3000, 12000, 90), MovementPhase::AIRBORNE,
                  false);
    const auto sampleNumber = [](int k) {
        return gf_sample(gf_offset(frankfurt, 90, 0.5 * k), 250, now() + 3000 + 100 * k, 12000, 90);
    };
    // One sample from placeAircraft and 199 from this loop make 200. The next addSample finds 200
    // waiting and is accepted as the 201st; the one after finds 201, is not stored and has the
    // aircraft removed.
    for (int k = 1; k < 200; ++k)
        aircraft().stream.push_back(sampleNumber(k));
    aircraft().addSample(sampleNumber(200));
    ASSERT_EQ(aircraft().stream.size(), 201u);
    EXPECT_EQ(aircraft().simState, SimObjectState::IN_SIM);
    aircraft().addSample(sampleNumber(201));
    EXPECT_EQ(aircraft().stream.size(), 201u);
    EXPECT_EQ(aircraft().simState, SimObjectState::REMOVE_REQUESTED);
    EXPECT_EQ(g_removalQueue, std::deque<uint32_t>{engine_test::movingObjectId});
}

TEST_F(SampleStream, StopsInTheDataBecomeStationarySamplesThatAShortStopDropsAgain)
{
    const int32_t start = now();
    // 0.011 NM is about 20 m, or 0.00029 degrees of longitude at this latitude. That is beyond the
    // 0.00015 degrees of a stop, so this sample counts as movement.
    const GeoPosition stop = gf_offset(frankfurt, 90, 0.011);
    placeAircraft(gf_sample(frankfurt, 10, start + 100), MovementPhase::TAXI, true);
    LiveAircraft& taxiing = aircraft();
    taxiing.addSample(gf_sample(stop, 10, start + 300));
    // Within 0.00015 degrees: a stationary copy of the sample before, due a tick after it.
    taxiing.addSample(gf_sample({stop.lat + 0.0001, stop.lon - 0.0001}, 3, start + 400));
    ASSERT_EQ(taxiing.stream.size(), 3u);
    EXPECT_TRUE(taxiing.stream[2].stationary);
    EXPECT_EQ(taxiing.stream[2].lat, stop.lat);
    EXPECT_EQ(taxiing.stream[2].groundSpeed, 0);
    EXPECT_EQ(taxiing.stream[2].dueTick, start + 301);
    // At the very same place, with a due tick already taken.
    taxiing.addSample(gf_sample(stop, 2, start + 301));
    ASSERT_EQ(taxiing.stream.size(), 4u);
    EXPECT_TRUE(taxiing.stream[3].stationary);
    EXPECT_EQ(taxiing.stream[3].groundSpeed, 0);
    // The reported tick, start + 301, belongs to the stop sample before, so this one moves on by a
    // tick. Due ticks in the stream keep rising.
    EXPECT_EQ(taxiing.stream[3].dueTick, start + 302);
    // Moving on after a stop of a few seconds: the stop's later samples go.
    taxiing.addSample(gf_sample(gf_offset(frankfurt, 90, 0.06), 12, start + 900));
    // Four again: the second stop sample went and the moving one took its place. The first stop
    // sample stays, so the aircraft still halts briefly before it goes on to the new position.
    ASSERT_EQ(taxiing.stream.size(), 4u);
    EXPECT_TRUE(taxiing.stream[2].stationary);
    EXPECT_FALSE(taxiing.stream[3].stationary);
    EXPECT_EQ(taxiing.stream[3].dueTick, start + 900);
}

TEST_F(SampleStream, AStreamStandingStillKeepsOnlyItsFrontAndTheNewestSample)
{
    PositionSample standing = gf_sample(frankfurt, 0, now() + 500);
    standing.stationary = true;
    placeAircraft(standing, MovementPhase::TAXI, true);
    // The three samples are due 1000, 1500 and 2000 ticks from now, all at the place of the front
    // one. Each replaces the one before instead of lengthening the stream.
    for (int k = 1; k <= 3; ++k)
        aircraft().addSample(gf_sample(frankfurt, 0, now() + 500 + 500 * k));
    ASSERT_EQ(aircraft().stream.size(), 2u);
    EXPECT_TRUE(aircraft().stream[1].stationary);
    // Both standing: the wait starts now.
    EXPECT_EQ(aircraft().stream[0].dueTick, now() + 1);
}

TEST_F(SampleStream, TheHeadingTurnsTowardTheTrackOnlyBeyondHalfADegreeAndNeverPastIt)
{
    const struct {
        const char* name;
        // The offset is the heading minus the track of 90 degrees. One step of 0.07 takes 0.6 to
        // 0.53, while a step of 1.0 would overshoot and ends exactly on the track, from either
        // side.
        double offDegrees, turnRateDegrees, expectedOffDegrees;
    } cases[] = {
        {"half a degree off: no turn", 0.5, 0.07, 0.5},
        {"0.6 degrees off: one step", 0.6, 0.07, 0.53},
        {"a step larger than what is left", 0.6, 1.0, 0.0},
        {"the other side", -0.6, 1.0, 0.0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        LiveAircraft& taxiing =
            placeAircraft(gf_sample(frankfurt, 10, now() + 100), MovementPhase::TAXI, true);
        taxiing.track = 90 * degree;
        taxiing.pose.heading = (90 + test.offDegrees) * degree;
        taxiing.headingCorrection = true;
        taxiing.turnRate = test.turnRateDegrees * degree;
        // Called directly instead of through a tick, so the difference is that of exactly one
        // step.
        taxiing.stepPose();
        EXPECT_NEAR(taxiing.pose.heading / degree - 90, test.expectedOffDegrees, 1e-9);
    }
}

TEST_F(SampleStream, AnAircraftCrossingTheAntimeridianTakesTheShortWay)
{
    // The two points are 0.02 degrees apart across the antimeridian, about 1.15 NM, or some 1150
    // ticks at 360 kt. The short way is less than 0.00002 degrees a tick; the long way would be
    // about 0.3, far over the limit checked below.
    const GeoPosition west{-16.8, 179.99};
    const GeoPosition east{-16.8, -179.99};
    const int32_t start = now();
    placeAircraft(gf_sample(west, 360, start, 12000, 90), MovementPhase::AIRBORNE, false);
    aircraft().stream.push_back(gf_sample(east, 360, start + 1000, 12000, 90));
    gf_trafficTick();
    const int32_t due = aircraft().stream.front().dueTick;
    double longitude = west.lon;
    while (now() < due) {
        gf_trafficTick();
        // The remainder removes the jump of the sign: from 179.9999 to -179.9999 the plain
        // difference is -359.9998, which becomes 0.0002.
        const double step = std::abs(std::remainder(aircraft().pose.longitude - longitude, 360.0));
        ASSERT_LT(step, 0.001) << "at tick " << now();
        ASSERT_LE(std::abs(aircraft().pose.longitude), 180.0);
        longitude = aircraft().pose.longitude;
    }
    EXPECT_LT(gf_metresBetween(gf_posePosition(aircraft()), east), 0.01);
}

TEST_F(SampleStream, AGroundTurnAcrossTheAntimeridianOrAtThePoleFollowsItsCurve)
{
    // The antimeridian case starts 0.0004 degrees before the line and its first leg covers about
    // 0.0005, so the crossing lies between start and corner. In the other case the cosine of the
    // latitude is practically zero at the start, where converting metres to longitude breaks down.
    const struct {
        const char* name;
        GeoPosition start;
        double longestStepMetres; // the curve's metres are true ones only away from the pole
    } cases[] = {
        {"across the antimeridian", {-16.69, 179.9996}, 1.0},
        {"from the pole", {90.0, 10.0}, 1000.0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const int32_t start = now();
        const GeoPosition corner = gf_offset(test.start, 90, 0.03);
        const GeoPosition end = gf_offset(corner, 0, 0.03);
        placeAircraft(gf_sample(test.start, 15, start, 0, 90), MovementPhase::TAXI, true);
        aircraft().stream.push_back(gf_sample(corner, 15, start + 500));
        aircraft().stream.push_back(gf_sample(end, 15, start + 1000));
        gf_trafficTick();
        // One tick takes the start and the corner together, leaving only the end of the three
        // samples. The curve passes near the corner without having to reach it.
        ASSERT_EQ(aircraft().stream.size(), 1u) << "the corner is a curve's control point";
        const int32_t due = aircraft().stream.front().dueTick;
        GeoPosition previous = test.start;
        while (now() < due) {
            gf_trafficTick();
            // Checked on each tick, since a single infinite or undefined coordinate would carry
            // over into the poses after it.
            ASSERT_TRUE(std::isfinite(aircraft().pose.latitude));
            ASSERT_TRUE(std::isfinite(aircraft().pose.longitude));
            ASSERT_LT(gf_metresBetween(gf_posePosition(aircraft()), previous),
                      test.longestStepMetres)
                << "at " << now();
            previous = gf_posePosition(aircraft());
        }
        EXPECT_LT(gf_metresBetween(gf_posePosition(aircraft()), end), 0.5);
    }
}

TEST_F(SampleStream, DataEndingOnTheTaxiwayHoldInPlaceUntilMaxHoldingMinutesArePast)
{
    // Whole minutes are counted and must exceed this value. One minute is 6000 ticks, so the count
    // first reads two at 12,000 ticks, and the aircraft goes on the tick after.
    MAX_HOLDING_MINUTES.current = 1;
    const int32_t start = now();
    placeAircraft(gf_sample(frankfurt, 10, start), MovementPhase::TAXI, true);
    gf_trafficTick();
    EXPECT_TRUE(aircraft().holding);
    EXPECT_EQ(aircraft().holdingSince, start);
    ASSERT_EQ(aircraft().stream.size(), 1u);
    EXPECT_TRUE(aircraft().stream.front().stationary);
    // The hold is made of stationary samples of 300 ticks each; 40 of them fill the 12,000 ticks.
    EXPECT_EQ(aircraft().stream.front().dueTick, start + 300);
    // 3 s at a time, until the held minutes exceed one.
    runUntil(start + 12000);
    EXPECT_EQ(aircraft().simState, SimObjectState::IN_SIM);
    EXPECT_LT(gf_metresBetween(gf_posePosition(aircraft()), frankfurt), 1e-6);
    runUntil(start + 12001);
    EXPECT_EQ(aircraft().simState, SimObjectState::REMOVE_REQUESTED);
}

TEST_F(SampleStream, DataEndingBesideAnotherTaxiingAircraftRemoveTheAircraftAtOnce)
{
    for (const double metres : {30.0, 50.0}) {
        SCOPED_TRACE(metres);
        placeAircraft(gf_sample(frankfurt, 10, now()), MovementPhase::TAXI, true);
        // A copy needs its own object id and hexid, or the two would be one aircraft to the
        // engine.
        LiveAircraft other = aircraft();
        other.objectId = 8;
        other.hexid += 1;
        other.pose.longitude = gf_offset(frankfurt, 90, metres / 1852).lon;
        // Due much later, so the data of the neighbour do not end in the same tick and only the
        // first aircraft has to decide.
        other.stream.front().dueTick += 10000;
        g_liveAircraft.push_back(other);
        gf_trafficTick();
        // Half spans of 0.0096 NM each: within 1.2 times their sum, 42.7 m, one gives way.
        EXPECT_EQ(aircraft().simState,
                  metres < 42.7 ? SimObjectState::REMOVE_REQUESTED : SimObjectState::IN_SIM);
        EXPECT_EQ(g_liveAircraft[1].simState, SimObjectState::IN_SIM);
    }
}

TEST_F(SampleStream, DataEndingInTheAirGiveEightSamplesOf8SecondsAtADecayingSpeed)
{
    // The user is 20 NM away in a radius of 40, well inside, so the extrapolation is allowed to
    // begin.
    lateralRangeNm = 40;
    setUser(gf_offset(frankfurt, 0, 20), 5000, 5000, 0, false);
    const int32_t start = now();
    placeAircraft(gf_sample(frankfurt, 250, start, 12000, 90), MovementPhase::AIRBORNE, false);
    std::vector<double> speeds;
    int32_t count = 0;
    // The limit of 10,000 ticks ends the loop if the aircraft is never removed.
    while (aircraft().simState == SimObjectState::IN_SIM && now() < start + 10000) {
        gf_trafficTick();
        // A changed count marks a new extrapolated sample, which is then the last of the stream. A
        // count of zero is left out because it belongs to no such sample.
        if (aircraft().extrapolationCount > 0 && aircraft().extrapolationCount != count) {
            count = aircraft().extrapolationCount;
            speeds.push_back(aircraft().stream.back().groundSpeed);
        }
    }
    ASSERT_EQ(speeds.size(), 8u);
    // Each speed is 95 percent of the one before: 237.5 kt, then 225.6 kt, down to 165.9 kt for
    // the eighth.
    for (std::size_t k = 0; k < speeds.size(); ++k)
        EXPECT_NEAR(speeds[k], 250 * std::pow(0.95, static_cast<double>(k + 1)), 1e-9);
    // Each 8 s sample is flown at the mean speed of its two ends: a little less than 8 s.
    EXPECT_NEAR(now(), start + 6400, 300) << "removed when the eighth sample is reached";
    EXPECT_EQ(aircraft().simState, SimObjectState::REMOVE_REQUESTED);
    // Eastbound all the while: 64 s at 250 kt slowing to 166 kt.
    EXPECT_NEAR(gf_distanceNm(frankfurt, gf_posePosition(aircraft())), 3.55, 0.05);
    EXPECT_NEAR(aircraft().pose.latitude, frankfurt.lat, 0.01);
}

TEST_F(SampleStream, DataEndingInTheAirAreExtrapolatedOnlyWellInsideTheRadiusForWantedAircraft)
{
    lateralRangeNm = 40;
    const struct {
        // With the radius at 40 NM, 20 NM away is well inside, while 39.6 NM is too close to the
        // edge. A user at 0, 0 counts as not known yet, so the great distance to that point must
        // not end the flight. The last two cases are only 5 NM away, so there the distance cannot
        // be what refuses them.
        const char* name;
        GeoPosition user;
        bool minimalRadius;
        bool lightAircraft;
        bool extrapolated;
    } cases[] = {
        {"20 NM from the user", gf_offset(frankfurt, 0, 20), false, false, true},
        {"0.4 NM inside the radius", gf_offset(frankfurt, 0, 39.6), false, false, false},
        {"the user position not known yet", {0, 0}, false, false, true},
        {"the radius at its minimum", gf_offset(frankfurt, 0, 5), true, false, false},
        {"a light aircraft without LIGHT_AIRCRAFT", gf_offset(frankfurt, 0, 5), false, true, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        setUser(test.user, 5000, 5000, 0, false);
        autoRangeAt10Nm = test.minimalRadius;
        // Switched off only for the light aircraft, so the other cases do not depend on it.
        LIGHT_AIRCRAFT.current = !test.lightAircraft;
        placeAircraft(gf_sample(frankfurt, 250, now(), 12000, 90), MovementPhase::AIRBORNE, false);
        if (test.lightAircraft)
            aircraft().category = AircraftCategory::LIGHT;
        gf_trafficTick();
        EXPECT_EQ(aircraft().simState,
                  test.extrapolated ? SimObjectState::IN_SIM : SimObjectState::REMOVE_REQUESTED);
        // The count stands at 8 right after the first tick that extrapolates and stays 0 for an
        // aircraft that is removed.
        EXPECT_EQ(aircraft().extrapolationCount, test.extrapolated ? 8 : 0);
    }
}

} // namespace
