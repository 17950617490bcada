// A live aircraft in the air and at the landing: the lift-off and climb-out, the configuration by
// altitude, the approach to the park airport with one go-around, the descent of a landing
// segment, the flare stages, the touchdown and the roll-out.

#include "engine/traffic_engine.h"
#include "feed/qnh_reader.h"
#include "platform/simconnect/simulator_control.h"
#include "settings/settings_items.h"
#include "settings/settings_keys.h"
#include "simlink/sim_client.h"
#include "simlink/sim_definitions.h"
#include "tests/engine/movement_fixture.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

namespace {

using engine_test::gf_offset;
using engine_test::gf_sample;
using engine_test::MovementTest;

// Multiplies degrees into radians. The pose holds its angles in radians, the samples their
// headings in degrees.
constexpr double degree = std::numbers::pi / 180.0;
const GeoPosition frankfurt{50.0333, 8.5706};

// The light patterns queued for the aircraft (each begins with its nav light).
std::size_t lf_lightPatterns(const std::vector<uint32_t>& navValues) { return navValues.size(); }

// Drives one aircraft either by whole traffic ticks, which reach samples and plan segments, or by
// calling stepPose directly, which leaves the planning out. The simulator's height report is
// replaced by setting heightAboveGround by hand.
class FlightPhases : public MovementTest {
protected:
    void SetUp() override
    {
        MovementTest::SetUp();
        // Set after the base set-up, because loading the settings there would replace it. The
        // tests that search the log need it.
        LOG.current = true;
    }

    // Samples every 5 s along a straight line east at 160 kt, each with its altitude and
    // vertical rate, the first due now.
    static void flySamples(const std::vector<std::pair<double, double>>& altitudesAndRates)
    {
        // Needs at least one entry, since the aircraft is placed on the front sample.
        const int32_t start = now();
        std::deque<PositionSample> stream;
        for (std::size_t k = 0; k < altitudesAndRates.size(); ++k) {
            // A tick is a hundredth of a second, so an hour has 360000. For k = 1 this gives 160 x
            // 500 / 360000 = 0.222 nautical miles, which matches the 5 s between samples.
            const double miles = 160.0 * 500 * static_cast<double>(k) / 360000.0;
            PositionSample sample =
                gf_sample(gf_offset(frankfurt, 90, miles), 160,
                          start + 500 * static_cast<int32_t>(k), altitudesAndRates[k].first, 90);
            sample.verticalRate = altitudesAndRates[k].second;
            stream.push_back(sample);
        }
        placeAircraft(stream.front(), MovementPhase::AIRBORNE, false);
        // The stream is replaced directly rather than through addSample, so nothing is decided
        // about the samples before the first tick reaches them.
        aircraft().stream = stream;
    }

    // Runs until the front sample is reached and the next segment planned.
    static void reachNextSample() { runUntil(aircraft().stream.front().dueTick + 1); }
};

TEST_F(FlightPhases, TheTakeOffRollLiftsOffOnceEverySampleAheadClimbs)
{
    setParkAirport(frankfurt, 364);
    const int32_t start = now();
    placeAircraft(gf_sample(frankfurt, 150, start, 0, 90), MovementPhase::TAXI, true);
    aircraft().takeOffRoll = true;
    // At 160 kt, 0.22 nautical miles take 4.95 s, which fits the 500 ticks to this sample.
    PositionSample climbing = gf_sample(gf_offset(frankfurt, 90, 0.22), 160, start + 500, 300, 90);
    climbing.verticalRate = 1500;
    aircraft().stream.push_back(climbing);
    gf_trafficTick();
    EXPECT_EQ(aircraft().phase, MovementPhase::TAKE_OFF);
    // The rate comes from the altitudes, 300 ft over 500 ticks = 0.6 ft a tick. The reported 1500
    // ft/min would have given 0.25.
    EXPECT_DOUBLE_EQ(aircraft().altitudeRate, 300.0 / 500);
    EXPECT_FALSE(aircraft().onGround) << "the rotation has begun";
    EXPECT_EQ(logLinesWith("DLH4AB   took-off to LHR ").size(), 1u);
}

TEST_F(FlightPhases, ALargeAircraftRotatesClimbsInStagesRaisesItsGearAndBecomesAirborne)
{
    LiveAircraft& rolling =
        placeAircraft(gf_sample(frankfurt, 150, now() + 500, 0, 90), MovementPhase::TAXI, true);
    rolling.takeOffRoll = true;
    // Stays at 900 for the whole test because nothing updates it here. It has to lie above the 800
    // ft at which the aircraft may become airborne.
    rolling.heightAboveGround = 900;
    rolling.altitudeRate = 0.6;
    rolling.liftOff();
    ASSERT_EQ(rolling.rotationCounter, 200);
    std::vector<double> altitudes{rolling.pose.altitude};
    int gearUpAt = 0;
    int airborneAt = 0;
    // Ends with the step that makes the aircraft airborne, or after 600 steps if none does. Entry
    // n of altitudes is the altitude after step n, entry 0 the one before the first step.
    for (int step = 1; step <= 600 && airborneAt == 0; ++step) {
        rolling.stepPose();
        altitudes.push_back(rolling.pose.altitude);
        // Keeps only the first step with a gear event; the exact comparison of the values below
        // shows that no second one followed.
        if (gearUpAt == 0 && !eventValues(GEAR_SET).empty())
            gearUpAt = step;
        if (rolling.phase == MovementPhase::AIRBORNE)
            airborneAt = step;
    }
    // The lift-off tick steps too: 199 more ticks of rotation, then one without a climb.
    EXPECT_DOUBLE_EQ(altitudes[200], 0.0) << "no climb during the rotation";
    // The fractions are of the 0.6 ft a tick set above. The samples at 202, 350, 450 and 500 steps
    // lie in four different climb stages, and the loop must have run at least 500 steps for these
    // entries to exist.
    EXPECT_NEAR(altitudes[202] - altitudes[201], 0.06, 1e-9) << "a tenth";
    EXPECT_NEAR(altitudes[350] - altitudes[349], 0.12, 1e-9) << "a fifth";
    EXPECT_NEAR(altitudes[450] - altitudes[449], 0.3, 1e-9) << "a half";
    EXPECT_NEAR(altitudes[500] - altitudes[499], 0.6, 1e-9) << "the full rate";
    EXPECT_EQ(gearUpAt, 500) << "300 ticks after the rotation";
    EXPECT_EQ(eventValues(GEAR_SET), std::vector<uint32_t>{0});
    EXPECT_EQ(airborneAt, 501) << "the climb pitch reached at 800 ft above the ground";
    // Nose up is negative, so a pitch at or below climbPitch means the climb attitude is reached.
    EXPECT_LE(rolling.pose.pitch, rolling.climbPitch);
    EXPECT_EQ(rolling.throttleIndex, 3);
}

// The first tick reaches sample 0 and plans the way to sample 1, and each later call moves on by
// one. Samples 0 to 2 are at 10,000 ft and count as high; samples 3 to 5 are one foot lower.
TEST_F(FlightPhases, AtTenThousandFeetTheLightsAndConfigurationChangeOnceBelowItAllLightsAreOn)
{
    flySamples({{10000, 0}, {10000, 0}, {10000, 0}, {9999, 0}, {9999, 0}, {9999, 0}});
    gf_trafficTick();
    LightSet lights;
    ASSERT_TRUE(lastLights(lights));
    EXPECT_EQ(lights, (LightSet{1, 1, 0, 0, 0, 0, 1}));
    // 70 percent of the full 16383, which is 11468.1, cut to a whole number.
    EXPECT_EQ(eventValues(THROTTLE_SET), std::vector<uint32_t>{11468});
    EXPECT_EQ(eventValues(GEAR_SET), std::vector<uint32_t>{0});
    EXPECT_EQ(eventValues(FLAPS_SET), std::vector<uint32_t>{0});
    reachNextSample();
    // The segment planned here leads down to 9,999 ft but starts from 10,000, so no new lights are
    // queued yet. The change comes with the next call, when the aircraft has reached the lower
    // sample.
    reachNextSample();
    EXPECT_EQ(lf_lightPatterns(eventValues(NAV_LIGHTS_SET)), 1u) << "once";
    EXPECT_EQ(eventValues(GEAR_SET).size(), 1u);
    reachNextSample();
    ASSERT_TRUE(lastLights(lights));
    EXPECT_EQ(lights, (LightSet{1, 1, 1, 1, 1, 1, 1}));
    reachNextSample();
    EXPECT_EQ(lf_lightPatterns(eventValues(NAV_LIGHTS_SET)), 2u) << "once";
}

// The aircraft flies towards an airport 3 nautical miles ahead while the signs of the vertical
// rates change: down for two samples, up for two, then down again. That arms the approach, breaks
// it off and arms it again.
TEST_F(FlightPhases, ADescentNearTheParkAirportArmsTheApproachAClimbGoesAroundOnce)
{
    setParkAirport(gf_offset(frankfurt, 90, 3), 364);
    flySamples({{2364, -700},
                {2300, -700},
                {2300, 800},
                {2380, 800},
                {2380, -700},
                {2300, -700},
                {2250, -700}});
    // Matches the first sample: 2364 ft less the airport's 364 ft.
    aircraft().heightAboveGround = 2000;
    gf_trafficTick();
    LiveAircraft& flying = aircraft();
    EXPECT_TRUE(flying.approach);
    // 30 percent of 16383 is 4914.9, cut to 4914.
    EXPECT_EQ(eventValues(THROTTLE_SET), std::vector<uint32_t>{4914});
    EXPECT_EQ(eventValues(FLAPS_SET), std::vector<uint32_t>{16383});
    EXPECT_EQ(eventValues(GEAR_SET).back(), 1u);
    EXPECT_EQ(g_newLiveCheckList.back(), flying.hexid);
    EXPECT_EQ(flying.earlyTolerance, 3000);
    EXPECT_EQ(eventValues(CABIN_LIGHTS_SET).back(), 0u);
    // The aircraft has reached the second descending sample and now heads for one that reports a
    // climb. That alone does not yet start the go-around.
    reachNextSample();
    EXPECT_EQ(eventValues(THROTTLE_SET).size(), 1u) << "armed once";

    // Emptied so that the lists below hold the events of the go-around alone.
    engine_test::gf_clearOutbox();
    // Now the sample reached and the one ahead both climb at 800 ft/min, and the approach is given
    // up.
    reachNextSample();
    EXPECT_FALSE(aircraft().approach);
    EXPECT_TRUE(aircraft().goAroundDone);
    EXPECT_EQ(eventValues(THROTTLE_SET), std::vector<uint32_t>{16383});
    EXPECT_EQ(eventValues(GEAR_SET), std::vector<uint32_t>{0});
    EXPECT_EQ(eventValues(FLAPS_SET), std::vector<uint32_t>{0});
    // The sample reached here still climbs, but goAroundDone keeps the throttle, gear and flaps
    // from being queued again.
    reachNextSample();
    EXPECT_EQ(eventValues(THROTTLE_SET).size(), 1u) << "one go-around";
    // Reaches the sample at 2380 ft that descends again, with another descending one ahead. Arming
    // the approach also clears goAroundDone, so a later climb can start a new go-around.
    reachNextSample();
    EXPECT_TRUE(aircraft().approach) << "armed again";
    EXPECT_FALSE(aircraft().goAroundDone);
}

// The rate is the altitude difference over the 500 ticks of the segment, then limited. A climb
// from 1000 to 1005 ft gives 0.01 and is raised to 0.2 only below 1000 ft above the ground. A
// climb to 2000 ft would need 2 ft a tick and is held at 0.6. Level flight stays at 0, so the
// least rate is for real climbs only, and the descent of 100 ft keeps its -0.2.
TEST_F(FlightPhases, BelowAThousandFeetAClimbKeepsAtLeastAFifthOfAFootATickAsTheDataGive)
{
    const struct {
        const char* name;
        double aboveGround, nextAltitude, nextRate, expected;
    } cases[] = {
        {"a slow climb near the ground", 800, 1005, 60, 0.2},
        {"a climb faster than the aircraft can", 800, 2000, 3000, 0.6},
        {"a slow climb higher up", 1200, 1005, 60, 0.01},
        {"level near the ground", 800, 1000, 0, 0},
        {"a descent near the ground", 800, 900, -1200, -0.2},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        flySamples({{1000, 0}, {test.nextAltitude, test.nextRate}});
        // Set after flySamples, which places the aircraft anew for each case.
        aircraft().heightAboveGround = test.aboveGround;
        gf_trafficTick();
        EXPECT_NEAR(aircraft().altitudeRate, test.expected, 1e-12);
    }
}

// On a landing segment the rates of both samples count, not the altitudes: 500 ft in 500 ticks
// would be 1 ft a tick. In the first case -700 and -500 average -600, and 42 less is -642. In the
// second the mean of -50 becomes -92, too shallow, so -601 is taken. At 100 ft above the ground
// -600 replaces the steep mean, and at QNH 1013 the result is -601 although the mean is -900.
TEST_F(FlightPhases, ALandingSegmentDescendsByTheMeanRateCorrectedForTheQnh)
{
    const struct {
        const char* name;
        int32_t qnh;
        double frontRate, nextRate, aboveGround, expected;
    } cases[] = {
        {"QNH 1020: the mean rate less 42 ft/min", 1020, -700, -500, 500, -642},
        {"QNH 1020: at least 601 ft/min down", 1020, -100, 0, 500, -601},
        {"QNH 1020: 600 ft/min at 100 ft", 1020, -900, -900, 100, -600},
        {"QNH 1013: 601 ft/min", 1013, -900, -900, 500, -601},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        currentQnh = test.qnh;
        flySamples({{500, test.frontRate}, {0, test.nextRate}});
        // A segment from an airborne sample to one on the ground is what makes this a landing
        // segment.
        aircraft().stream[1].airborne = false;
        aircraft().heightAboveGround = test.aboveGround;
        gf_trafficTick();
        // The first sample has been reached and dropped by now, so the front is the landing
        // sample, whose own rate is overwritten with the computed one.
        EXPECT_DOUBLE_EQ(aircraft().stream.front().verticalRate, test.expected);
        EXPECT_DOUBLE_EQ(aircraft().segmentVs, test.expected);
        // A minute has 6000 ticks: -642 ft/min is -0.107 ft a tick.
        EXPECT_DOUBLE_EQ(aircraft().altitudeRate, test.expected / 6000);
        EXPECT_EQ(eventValues(GEAR_SET).back(), 1u);
    }
}

TEST_F(FlightPhases, TheFlareRunsThroughFourStagesByHeightAndTheTouchdownSettlesTheAttitude)
{
    setParkAirport(frankfurt, 100);
    flySamples({{140, -700}, {0, -700}});
    LiveAircraft& landing = aircraft();
    // Leaves the sample at altitude 0 in front, the one whose vertical rate the flare rewrites.
    landing.stream.pop_front();
    landing.approach = true;
    landing.destination = "FRA";
    // Named by the landing line in the log that is searched for below.
    landing.origin = "LHR";
    landing.pose.altitude = 151;
    const struct {
        double aboveGround, altitude; // the height the simulator reports, the altitude
        int32_t stage;
        double altitudeRate, frontRate;
    } steps[] = {
        {45, 151, 0, 0, -700},      {39, 139, 1, -0.1, -601},  {31, 131, 1, -0.1, -601},
        {30, 130, 2, -0.075, -450}, {20, 120, 3, -0.05, -300}, {13, 113, 4, -0.025, -150},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.aboveGround);
        // Both heights are set before each step, because the step itself moves the altitude on.
        landing.heightAboveGround = step.aboveGround;
        landing.pose.altitude = step.altitude;
        landing.stepPose();
        EXPECT_EQ(landing.flareStage, step.stage);
        if (step.stage > 0) {
            EXPECT_DOUBLE_EQ(landing.altitudeRate, step.altitudeRate);
        }
        EXPECT_DOUBLE_EQ(landing.stream.front().verticalRate, step.frontRate);
        EXPECT_GE(landing.pose.pitch, -4 * degree - 1e-12) << "at most 4 degrees nose up";
    }
    // The list covers all six steps, so a single entry also proves that the later stage does not
    // close the throttle again.
    EXPECT_EQ(eventValues(THROTTLE_SET), std::vector<uint32_t>{0}) << "closed at stage 3";
    // Enough further steps for the pitch to come to rest at its limit, where it must stay.
    for (int i = 0; i < 500; ++i)
        landing.stepPose();
    EXPECT_NEAR(landing.pose.pitch, -4 * degree, 1e-12);

    landing.landed();
    EXPECT_TRUE(landing.onGround);
    EXPECT_TRUE(landing.rollOut);
    EXPECT_TRUE(landing.landedHere);
    EXPECT_FALSE(landing.approach);
    EXPECT_EQ(eventValues(SPOILERS_SET), std::vector<uint32_t>{16383});
    EXPECT_EQ(g_newLiveCheckList.back(), landing.hexid);
    EXPECT_EQ(logLinesWith("DLH4AB   landed from LHR ").size(), 1u);
    // Stops early if the settling does, which the check after it would then report. Together with
    // the one step below this pins the length to exactly 350 ticks.
    for (int i = 0; i < 349 && landing.touchdownSettling; ++i)
        landing.stepPose();
    EXPECT_TRUE(landing.touchdownSettling) << "350 ticks to settle";
    landing.stepPose();
    EXPECT_FALSE(landing.touchdownSettling);
    EXPECT_DOUBLE_EQ(landing.pose.pitch, landing.staticPitch);
    EXPECT_EQ(landing.flareStage, 0);
}

TEST_F(FlightPhases, ASettlingEndsOnceAGroundSegmentHasSetTheStandingPitch)
{
    // Touched down on the approach before any flare: the first ground segment sets the standing
    // pitch at once, and the settling must not outlast it.
    setParkAirport(frankfurt, 364);
    placeAircraft(gf_sample(frankfurt, 130, now(), 0, 90), MovementPhase::AIRBORNE, false);
    // 0.2 nautical miles in 6 s is 120 kt, the speed the sample reports.
    aircraft().stream.push_back(gf_sample(gf_offset(frankfurt, 90, 0.2), 120, now() + 600));
    aircraft().approach = true;
    aircraft().pose.pitch = -3 * degree;
    aircraft().landed();
    ASSERT_TRUE(aircraft().touchdownSettling);
    // Reaches the first sample and plans the ground segment, which moves the phase to TAXI.
    gf_trafficTick();
    EXPECT_EQ(aircraft().phase, MovementPhase::TAXI);
    EXPECT_FALSE(aircraft().touchdownSettling);
    EXPECT_DOUBLE_EQ(aircraft().pose.pitch, aircraft().staticPitch);
}

// The approach flag is left unset here. Without it landed() puts the aircraft on the ground but
// starts no roll-out and queues no spoilers.
TEST_F(FlightPhases, ALandingAwayFromTheApproachOnlyTouchesDown)
{
    flySamples({{500, -700}, {0, -700}});
    aircraft().landed();
    EXPECT_TRUE(aircraft().onGround);
    EXPECT_FALSE(aircraft().rollOut);
    EXPECT_TRUE(eventValues(SPOILERS_SET).empty());
}

// Unlike the other tests here, this one lets requests through to a simulator with an object in it,
// and checks the object's controls instead of the outbox.
TEST_F(FlightPhases, TheTouchdownDeploysTheSpoilersAndReversesAnFsltlLiveryThroughItsControls)
{
    SimulatorSettings settings;
    gf_simulatorStart(settings);
    SimConnectHandle handle = 0;
    ASSERT_EQ(SimConnect_Open(&handle, "Morvane", nullptr, 0, nullptr, 0), S_OK);
    gf_setupSimConnect(handle);
    simHandle = handle;
    // Opened only once the handle is connected and set up, as requests go out from here on.
    simRequestsStopped = false;
    SimulatedObject object;
    object.title = "AI A320";
    object.atcId = "DLH4AB";
    const uint32_t objectId = gf_simulatorPlaceObject(object);

    // Both passes act on the same object. With false first, the 100 it reads cannot be affected by
    // the reversal to -100 in the other pass.
    for (const bool fsltl : {false, true}) {
        SCOPED_TRACE(fsltl);
        flySamples({{100, -700}, {0, -700}});
        aircraft().objectId = objectId;
        aircraft().approach = true;
        aircraft().fsltlLivery = fsltl;
        aircraft().landed();
        const auto controls = gf_simulatorObject(objectId);
        ASSERT_TRUE(controls);
        EXPECT_EQ(controls->spoilers, 100);
        EXPECT_EQ(controls->throttle1, fsltl ? -100 : 100);
        EXPECT_EQ(controls->throttle2, fsltl ? -100 : 100);
    }
    // Undone in reverse: requests stop before the handle is closed and the simulator ends, so the
    // tear-down of the fixture sends nothing through a closed handle.
    simRequestsStopped = true;
    simHandle = 0;
    SimConnect_Close(handle);
    gf_simulatorStop();
}

// Heading and speed act separately. At 15 degrees off, the roll-out ends, with spoilers and flaps
// in and new lights. At 10 degrees off it goes on, but at 80 kt the spoilers are already retracted
// and the flaps set to 3072, while at 120 kt nothing is queued.
TEST_F(FlightPhases, TheRollOutEndsWhenTheRunwayIsLeftAndABackwardSampleRestartsTheStream)
{
    const struct {
        const char* name;
        double headingOff, speed;
        bool ended;
        std::vector<uint32_t> spoilers, flaps;
    } cases[] = {
        {"15 degrees off the runway", 15, 30, true, {0}, {0}},
        {"slow on the runway", 10, 80, false, {0}, {3072}},
        {"fast on the runway", 10, 120, false, {}, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        engine_test::gf_clearOutbox();
        const int32_t start = now();
        placeAircraft(gf_sample(frankfurt, test.speed, start, 0, 90), MovementPhase::TAXI, true);
        LiveAircraft& rolling = aircraft();
        rolling.rollOut = true;
        rolling.touchdownHeading = 90 * degree;
        rolling.pose.heading = (90 + test.headingOff) * degree;
        rolling.stream.push_back(gf_sample(gf_offset(frankfurt, 90, 0.1), test.speed, start + 600));
        gf_trafficTick();
        EXPECT_EQ(aircraft().rollOut, !test.ended);
        EXPECT_EQ(eventValues(SPOILERS_SET), test.spoilers);
        EXPECT_EQ(eventValues(FLAPS_SET), test.flaps);
        LightSet lights;
        // lastLights returns false when no pattern is queued, so this also checks that the lights
        // stay as they are while the roll-out lasts.
        EXPECT_EQ(lastLights(lights), test.ended);
        if (test.ended) {
            EXPECT_EQ(lights, (LightSet{1, 1, 0, 1, 0, 1, 1}));
            EXPECT_EQ(aircraft().touchdownHeading, 0);
        }
    }

    placeAircraft(gf_sample(frankfurt, 60, now() + 100, 0, 90), MovementPhase::TAXI, true);
    LiveAircraft& rolling = aircraft();
    rolling.rollOut = true;
    // About 0.08 nautical miles further east, so the sample added next, 0.05 to the west of the
    // start, lies behind the aircraft.
    rolling.pose.longitude += 0.002;
    rolling.addSample(gf_sample(gf_offset(frankfurt, 270, 0.05), 50, now() + 500));
    ASSERT_EQ(rolling.stream.size(), 2u);
    // The size of 2 would also result from simply appending the sample. The position and due tick
    // of the front show that the old one, due at 100 ticks, was replaced by the current place.
    EXPECT_EQ(rolling.stream[0].lon, rolling.pose.longitude) << "restarted where it is";
    EXPECT_EQ(rolling.stream[0].dueTick, now() + 1);
}

} // namespace
