// A live aircraft at a stand of the park airport: the entry when it stops near one, the drive
// onto it, the arrival (learned as occupancy), the samples that arrive while it stands there
// and the bookkeeping when it starts to move away.

#include "airportdata/loaded_airport.h"
#include "engine/traffic_engine.h"
#include "foundation/clock.h"
#include "foundation/geometry.h"
#include "parking/park_airport.h"
#include "parking/real_learning.h"
#include "settings/settings_keys.h"
#include "tests/engine/movement_fixture.h"

#include <algorithm>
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
// Nautical miles per metre, to turn the metres of the tests into the distances gf_offset takes: 15
// * metre is about 0.0081.
constexpr double metre = 1.0 / metresPerNm;
const GeoPosition standA1{50.0400, 8.5600};

// Follows one aircraft through its time at a stand: enterStand replaces its samples by a drive
// onto the stand, arriveAtStand parks it or sends it back to taxiing, sampleAtStand judges each
// new sample, and leaveParking prepares the departure. The tests call these steps directly, so the
// pose does not move in between; only the last test lets the engine run through them. A1 is the
// only stand and overlaps none, so no neighbour can interfere.
class StandEntry : public MovementTest {
protected:
    void SetUp() override
    {
        MovementTest::SetUp();
        LOG.current = true;
        // The tests address A1 as index 0 and as number 1, so it has to be the first stand in the
        // list.
        ParkPos& stand = g_parkStands.emplace_back(
            "A1", std::vector<ParkOption>{}, StandPosition{standA1.lat, standA1.lon, 90 * degree},
            20.0, false, false, false);
        stand.number = 1;
    }
    void TearDown() override
    {
        // Only the last test switches this on, but it is global and would change the tests that
        // run after it.
        parkingActive = false;
        MovementTest::TearDown();
    }

    // The DLH A320 that stopped that far west of A1: its one sample stands there.
    static LiveAircraft& stopWestOfA1(double metres)
    {
        // At zero the stand's own coordinates are used, so that no rounding in the offset puts the
        // aircraft slightly beside it.
        const GeoPosition at = metres == 0 ? standA1 : gf_offset(standA1, 270, metres * metre);
        PositionSample stop = gf_sample(at, 0, now() + 500);
        stop.stationary = true;
        LiveAircraft& stopped = placeAircraft(stop, MovementPhase::TAXI, true);
        stopped.airline = "DLH";
        return stopped;
    }

    // The aircraft standing on A1 after it drove in normally.
    static LiveAircraft& parkOnA1()
    {
        LiveAircraft& parked = stopWestOfA1(0);
        // Passing through both phases leaves INTO_STAND as the previous phase, which is how a
        // normal entry is recognised later. Tests that need an aircraft created at the stand
        // overwrite previousPhase with PARKED.
        parked.setPhase(MovementPhase::INTO_STAND);
        parked.setPhase(MovementPhase::PARKED);
        parked.standId = 1;
        parked.standPosition = standA1;
        parked.standHeading = 90 * degree;
        // The occupancy belongs to the stand and not to the aircraft, so it has to be set along
        // with the fields above for the two to agree.
        g_parkStands[0].liveOccupied = true;
        return parked;
    }

    // A sample that far east of A1.
    static PositionSample eastOfA1(double metres)
    {
        PositionSample sample = gf_sample(gf_offset(standA1, 90, metres * metre), 2, now() + 900);
        // Set although the sample has a speed of 2, so that a test can see the flag being cleared
        // when the sample is accepted.
        sample.stationary = true;
        return sample;
    }
};

TEST_F(StandEntry, AStoppedAircraftTakesTheNearStandAndDrivesOntoIt)
{
    const struct {
        const char* name;
        double metres;
        bool announce;
        bool entered;
        // There are 100 ticks to a second and 4 kt is about 2.058 m/s, so 15 m take 7.29 s or 729
        // ticks, and 40 m take 19.44 s or 1944 ticks. A distance of zero still gets 100 ticks, one
        // second, so that the two samples never share a due tick.
        int32_t driveTicks; // from the front sample's due tick
    } cases[] = {
        {"15 m away: the drive at 4 kt", 15, false, true, 729},
        {"on the stand: the shortest drive", 0, false, true, 100},
        {"40 m away", 40, false, false, 0},
        {"40 m away after a landing", 40, true, true, 1944},
        {"60 m away after a landing", 60, true, false, 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        LiveAircraft& stopped = stopWestOfA1(test.metres);
        // These pose values are set to recognisable numbers because the entry sample must take
        // over bank and altitude; otherwise the aircraft would jump at the start of the drive.
        stopped.pose.bank = 0.01;
        stopped.pose.altitude = 364;
        stopped.extrapolationCount = 3;
        // Read before the entry, since the whole drive is timed from this tick and the front
        // sample must keep it.
        const int32_t frontDue = stopped.stream.front().dueTick;
        ASSERT_EQ(stopped.enterStand(test.announce), test.entered);
        if (!test.entered) {
            EXPECT_EQ(stopped.phase, MovementPhase::TAXI);
            EXPECT_EQ(stopped.standId, 0);
            continue;
        }
        EXPECT_EQ(stopped.phase, MovementPhase::INTO_STAND);
        EXPECT_EQ(stopped.standId, 1);
        EXPECT_EQ(stopped.standPosition.lat, standA1.lat);
        EXPECT_EQ(stopped.standPosition.lon, standA1.lon);
        EXPECT_DOUBLE_EQ(stopped.standHeading, 90 * degree);
        EXPECT_DOUBLE_EQ(stopped.track, 90 * degree);
        EXPECT_EQ(stopped.extrapolationCount, 0);
        // The drive consists of the old front sample, one on the stand still at 4 kt, and one that
        // brings the aircraft to rest there.
        ASSERT_EQ(stopped.stream.size(), 3u);
        const PositionSample& front = stopped.stream[0];
        const PositionSample& entry = stopped.stream[1];
        const PositionSample& standing = stopped.stream[2];
        EXPECT_EQ(front.dueTick, frontDue);
        EXPECT_EQ(front.groundSpeed, 4.0);
        EXPECT_EQ(entry.lat, standA1.lat);
        EXPECT_EQ(entry.dueTick, frontDue + test.driveTicks);
        EXPECT_EQ(entry.groundSpeed, 4.0);
        EXPECT_EQ(entry.trueAirspeed, 4.0);
        // Samples carry degrees while standHeading is in radians, so the value has been converted
        // and is compared with a tolerance.
        EXPECT_NEAR(entry.heading, 90.0, 1e-9);
        EXPECT_TRUE(entry.hasRoll);
        EXPECT_EQ(entry.roll, 0.01);
        EXPECT_EQ(entry.altitude, 364.0);
        EXPECT_FALSE(entry.airborne);
        // An aircraft already on the stand does not roll at all, so its entry sample counts as
        // standing from the start.
        EXPECT_EQ(entry.stationary, test.metres == 0);
        // Half a second after the entry sample the speed is down to zero.
        EXPECT_EQ(standing.dueTick, entry.dueTick + 50);
        EXPECT_EQ(standing.groundSpeed, 0.0);
        EXPECT_TRUE(standing.stationary);
    }
}

TEST_F(StandEntry, TheArrivalParksTheAircraftAndLearnsItsStand)
{
    // The pose stays 1.5 m from the stand because no tick runs before the arrival, which is still
    // within the 2 m that count as arrived.
    LiveAircraft& arriving = stopWestOfA1(1.5);
    ASSERT_TRUE(arriving.enterStand(false));
    arriving.towed = true;
    // The report time has to be no earlier than this moment, which shows that the arrival itself
    // has stamped it.
    const int64_t before = gf_systemTime100ns();
    arriving.arriveAtStand();

    EXPECT_EQ(arriving.phase, MovementPhase::PARKED);
    EXPECT_TRUE(g_parkStands[0].liveOccupied);
    EXPECT_GE(arriving.lastStandReportTime, before);
    EXPECT_TRUE(arriving.stream.front().stationary);
    EXPECT_EQ(arriving.arrivalSlot, gf_nowSlot());
    EXPECT_EQ(logLinesWith("A1      : DLH4AB   arrived at stand ").size(), 1u);
    EXPECT_EQ(logLinesWith("          towed aircraft DLH4AB").size(), 1u);
    EXPECT_NE(std::ranges::find(g_newLiveCheckList, arriving.hexid), g_newLiveCheckList.end());
    ASSERT_EQ(g_parkStands[0].options.size(), 1u) << "the arrival is learned";
    EXPECT_EQ(g_parkStands[0].options[0].registration, "D-AIPA");
    // A stand learned from an actual arrival is entered as a firm option, not a soft one.
    EXPECT_FALSE(g_parkStands[0].options[0].soft);
    EXPECT_EQ(g_learnedUpdates, 1);
    ASSERT_EQ(g_learnedHexids.size(), 1u);
    EXPECT_EQ(g_learnedHexids[0].hexid, arriving.hexid);
}

TEST_F(StandEntry, AnArrivalFartherThanTwoMetresGoesOnTaxiingAndLearnsNothing)
{
    LiveAircraft& arriving = stopWestOfA1(10);
    ASSERT_TRUE(arriving.enterStand(false));
    arriving.arriveAtStand(); // the pose still stands 10 m short
    // Having missed the stand, the aircraft must not stay in INTO_STAND; it taxis on, and the
    // stand is neither occupied nor learned.
    EXPECT_EQ(arriving.phase, MovementPhase::TAXI);
    EXPECT_FALSE(g_parkStands[0].liveOccupied);
    EXPECT_TRUE(g_parkStands[0].options.empty());

    LiveAircraft& freight = stopWestOfA1(1);
    freight.cargo = true; // a cargo aircraft on a passenger stand: its stand becomes cargo
    ASSERT_TRUE(freight.enterStand(false));
    freight.arriveAtStand();
    EXPECT_EQ(freight.phase, MovementPhase::PARKED);
    EXPECT_TRUE(g_parkStands[0].cargo);
    // The stand turns into a cargo stand through this arrival, but whether to learn is judged by
    // what it was before, so no option is added.
    EXPECT_TRUE(g_parkStands[0].options.empty()) << "not of the stand's kind when it arrived";
}

TEST_F(StandEntry, SamplesAtTheStandAreDroppedUntilTheAircraftMovesAway)
{
    const struct {
        const char* name;
        bool enteredNormally;
        // Distances east of A1 of successive samples, each judged against those before it. In the
        // third row the steps from 2 to 14 m are the three needed. In the fourth the step back to
        // 6.5 m starts the count anew, so 16.5 m is only the second step and 19.5 m the third.
        std::vector<double> metres;
        std::vector<bool> accepted;
    } cases[] = {
        {"84 m, not moving away", false, {84, 84}, {false, false}},
        {"86 m after a normal entry: within 170 m", true, {86, 86}, {false, false}},
        {"three steps away of more than half a span", true, {2, 6, 10, 14}, {0, 0, 0, 1}},
        {"a step back restarts the count", true,
         {2, 6, 10, 6.5, 13.5, 16.5, 19.5},
         {0, 0, 0, 0, 0, 0, 1}},
        {"one step of more than the half span", true, {2, 21}, {false, true}},
        {"beyond 85 m and within 200 m", false, {2, 150}, {false, true}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        LiveAircraft& parked = parkOnA1();
        // Marks the aircraft as one that did not drive in. The range within which samples count as
        // at the stand is then 85 m instead of 170 m.
        if (!test.enteredNormally)
            parked.previousPhase = MovementPhase::PARKED;
        for (std::size_t i = 0; i < test.metres.size(); ++i) {
            SCOPED_TRACE(test.metres[i]);
            // Cleared before each sample, so that a time above zero can only come from the sample
            // just judged.
            parked.lastStandReportTime = 0;
            PositionSample sample = eastOfA1(test.metres[i]);
            EXPECT_EQ(parked.sampleAtStand(sample), test.accepted[i]);
            EXPECT_TRUE(parked.standDataLive);
            EXPECT_EQ(parked.departurePending, test.accepted[i]);
            if (test.metres[i] <= (test.enteredNormally ? 170 : 85)) {
                EXPECT_GT(parked.lastStandReportTime, 0);
            }
            if (test.accepted[i]) {
                // The sample is changed in place: once accepted it is part of a movement and must
                // no longer hold the aircraft still.
                EXPECT_FALSE(sample.stationary);
            }
        }
        // Accepting a sample only sets departurePending; the change of phase is left to a later
        // step.
        EXPECT_EQ(parked.phase, MovementPhase::PARKED);
        // A departure of an aircraft that drove in normally leaves its stand.
        const bool left = test.accepted.back() && test.enteredNormally;
        // An aircraft that did not drive in keeps the stand marked as occupied even after its
        // sample has been accepted.
        EXPECT_EQ(g_parkStands[0].liveOccupied, !left);
    }
}

TEST_F(StandEntry, AParkedAircraftWhoseDataJumpsIsRemovedOneDrivingInDrivesOn)
{
    LiveAircraft& parked = parkOnA1();
    parked.previousPhase = MovementPhase::PARKED;
    // 250 m lies beyond the 200 m up to which a sample can pass as a departure, so the data no
    // longer fits the parked aircraft.
    PositionSample far = eastOfA1(250);
    EXPECT_FALSE(parked.sampleAtStand(far));
    EXPECT_EQ(parked.simState, SimObjectState::REMOVE_REQUESTED);

    LiveAircraft& recreated = parkOnA1();
    recreated.previousPhase = MovementPhase::PARKED;
    recreated.simState = SimObjectState::RECREATE;
    PositionSample again = eastOfA1(250);
    EXPECT_TRUE(recreated.sampleAtStand(again)) << "not in the simulator: let in";

    // Frees the stand by hand. parkOnA1 marked it as occupied, and an aircraft without a normal
    // entry does not clear the mark on leaving.
    g_parkStands[0].liveOccupied = false;
    LiveAircraft& driving = stopWestOfA1(10);
    ASSERT_TRUE(driving.enterStand(false));
    PositionSample past = eastOfA1(90);
    EXPECT_TRUE(driving.sampleAtStand(past));
    // Still driving in, the aircraft gives up the stand and follows its data, where a parked one
    // would have been removed.
    EXPECT_EQ(driving.phase, MovementPhase::TAXI);
    EXPECT_FALSE(past.stationary);
}

TEST_F(StandEntry, ALandedAircraftLeavingSoonAfterItsDataEndedWasTowed)
{
    const struct {
        const char* name;
        // At 100 ticks a second, 144000 ticks are 24 minutes and 156000 are 26, so the two rows
        // enclose the limit for a tow.
        int32_t atStandTicks;
        bool towed;
    } cases[] = {
        {"24 minutes at the stand", 144000, true},
        {"26 minutes at the stand", 156000, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        LiveAircraft& parked = parkOnA1();
        parked.landedHere = true;
        parked.extrapolationCount = 2;
        // The time at the stand is not stored but read back from the front sample, whose due tick
        // was put 60480000 ticks ahead when the wait began. After 144000 ticks, 60336000 of them
        // are left.
        parked.stream.front().dueTick = now() + 60480000 - test.atStandTicks;
        parked.leaveParking();
        EXPECT_EQ(parked.towed, test.towed);
        EXPECT_FALSE(parked.landedHere);
        EXPECT_EQ(parked.extrapolationCount, 0);
        // The far-off due tick is pulled in to the next tick, so the departure does not wait for
        // the rest of that span.
        EXPECT_EQ(parked.stream.front().dueTick, now() + 1);
        EXPECT_FALSE(g_parkStands[0].liveOccupied);
    }
}

TEST_F(StandEntry, ATaxiingAircraftStoppingAtAStandDrivesInAndParks)
{
    parkingActive = true;
    const GeoPosition start = gf_offset(standA1, 270, 60 * metre);
    LiveAircraft& taxiing =
        placeAircraft(gf_sample(start, 8, now() + 10, 0, 90), MovementPhase::TAXI, true);
    taxiing.airline = "DLH";
    // From 60 m to 10 m in 1390 ticks is 50 m in 13.9 s, about 7 kt on average, which suits an
    // aircraft slowing from 8 kt to a stop.
    PositionSample stop = gf_sample(gf_offset(standA1, 270, 10 * metre), 0, now() + 1400, 0, 90);
    stop.stationary = true;
    taxiing.addSample(stop);
    PositionSample still = stop;
    still.dueTick += 500;
    taxiing.addSample(still);
    // Ends the loop after 200 simulated seconds, so that an aircraft that never parks fails the
    // assertion below instead of hanging the test.
    const int32_t limit = now() + 20000;
    while (aircraft().phase != MovementPhase::PARKED && now() < limit)
        runUntil(now() + 1);
    ASSERT_EQ(aircraft().phase, MovementPhase::PARKED);
    EXPECT_EQ(aircraft().standId, 1);
    // Parking requires the pose to be within 2 m of the stand, so the same bound must hold once
    // the drive has really been flown through tick by tick.
    EXPECT_LE(gf_metresBetween(gf_posePosition(aircraft()), standA1), 2.0);
    EXPECT_EQ(logLinesWith("A1      : DLH4AB   arrived at stand ").size(), 1u);
}

} // namespace
