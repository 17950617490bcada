// The parking statistics and controls: the counts of parked live and static aircraft with their
// averages, the removal of static copies of live aircraft, the live aircraft that keep their
// stands in a renewal, and the lock of the parking controls.

#include "parking/parking_statistics.h"

#include "foundation/clock.h"
#include "tests/parking/parking_fixture.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using parking_test::liveAircraft;
using parking_test::staticAircraft;

// Days run from 1 for Monday to 7 for Sunday, and a WeekSlot adds a half-hour from 0 to 47, so
// {tuesday, 20} is Tuesday 10:00.
constexpr int32_t monday = 1;
constexpr int32_t tuesday = 2;
constexpr int32_t sunday = 7;

// The tests put aircraft straight into the global lists g_liveAircraft and g_staticAircraft and
// then call the gf_ functions on them. The count functions return the number and leave the average
// in windowState as a side effect, so an average is read after its call.
class ParkingStatistics : public parking_test::ParkingTest {
protected:
    // The callsign is KLM followed by the hexid in decimal, so 10001 becomes KLM10001; the renewal
    // test relies on this when it compares callsigns.
    static void addParkedLive(uint32_t hexid, const WeekSlot& arrival,
                              SimObjectState state = SimObjectState::IN_SIM)
    {
        LiveAircraft aircraft = liveAircraft(hexid, "KLM" + std::to_string(hexid));
        aircraft.phase = MovementPhase::PARKED;
        aircraft.simState = state;
        aircraft.arrivalSlot = arrival;
        g_liveAircraft.push_back(std::move(aircraft));
    }
};

TEST_F(ParkingStatistics, ParkedCountsShowTheirAverageParkedHours)
{
    currentSlot = WeekSlot{tuesday, 20};
    // With nobody parked the average is a plain 0: the half hour added to the other averages is
    // left out and nothing is divided by a count of zero.
    EXPECT_EQ(gf_liveParkedCount(true), 0);
    EXPECT_EQ(windowState.averageLiveHours, 0.0F);
    EXPECT_EQ(gf_staticParkedCount(true), 0);
    EXPECT_EQ(windowState.averageStaticHours, 0.0F);

    addParkedLive(1, {tuesday, 17});
    addParkedLive(2, {tuesday, 14});
    // This one is still being created, so it is in neither the count nor the average, where its 18
    // half-hours would stand out.
    addParkedLive(3, {tuesday, 2}, SimObjectState::CREATE_REQUESTED);
    EXPECT_EQ(gf_liveParkedCount(false), 2);
    EXPECT_EQ(windowState.averageLiveHours, 0.0F) << "shown only when asked";
    EXPECT_EQ(gf_liveParkedCount(true), 2);
    // From 17 to 20 are 3 half-hours and from 14 to 20 are 6. The divisor 4 is two aircraft times
    // two half-hours per hour, which gives 2.25 hours, and 0.5 is added on top.
    EXPECT_EQ(windowState.averageLiveHours, 2.75F) << "(3 + 6) / 4 + 0.5";

    for (const SimObjectState state :
         {SimObjectState::IN_SIM, SimObjectState::REMOVE_REQUESTED, SimObjectState::NONE}) {
        // Three static aircraft that differ in their state alone; two of them count, each parked
        // from 16 to 20, which is 4 half-hours.
        g_staticAircraft.push_back(staticAircraft("KLM9*", 5, 1, state));
        g_staticAircraft.back().arrivalSlot = {tuesday, 16};
    }
    EXPECT_EQ(gf_staticParkedCount(true), 2);
    EXPECT_EQ(windowState.averageStaticHours, 2.5F) << "(4 + 4) / 4 + 0.5";
    WEEK.current = true;
    // The two pops take the last ones added, NONE and then REMOVE_REQUESTED, so the aircraft in
    // the sim is left to be counted.
    g_staticAircraft.pop_back();
    g_staticAircraft.pop_back();
    EXPECT_EQ(gf_staticParkedCount(true), 1);
    EXPECT_EQ(windowState.averageStaticHours, 2.5F) << "not shown with WEEK on";
}

// The week wraps from Sunday to Monday: a Monday arrival seen on a Sunday lies ahead.
TEST_F(ParkingStatistics, AnArrivalAfterNowIsCountedButAddsNoTime)
{
    currentSlot = WeekSlot{sunday, 10};
    // Seen from Sunday, Monday 02:00 is taken as an arrival still to come, not as a stay of nearly
    // a week, so it adds 0 half-hours but still divides the sum.
    addParkedLive(1, {monday, 4});
    addParkedLive(2, {sunday, 6});
    EXPECT_EQ(gf_liveParkedCount(true), 2);
    EXPECT_EQ(windowState.averageLiveHours, 1.5F) << "(0 + 4) / 4 + 0.5";

    currentSlot = WeekSlot{monday, 2};
    g_liveAircraft.clear();
    // The other direction across the week's end: 2 half-hours are left of Sunday and 2 have passed
    // on Monday, so 4 / 2 + 0.5 gives 2.5.
    addParkedLive(1, {sunday, 46});
    EXPECT_EQ(gf_liveParkedCount(true), 1);
    EXPECT_EQ(windowState.averageLiveHours, 2.5F) << "Sunday 23:00 to Monday 01:00";
}

TEST_F(ParkingStatistics, AStaticCopyOfALiveAircraftOnTheGroundIsRemoved)
{
    // The calls change the states in the list, so it is built anew before each of the three
    // scenarios.
    const auto place = [] {
        g_staticAircraft = {staticAircraft("BAW12*", 1, 1, SimObjectState::CREATE_REQUESTED),
                            staticAircraft("BAW12*", 2, 2), staticAircraft("BAW99*", 3, 3),
                            staticAircraft("KLM5*", 4, 4)};
        // The callsign KLM5* does not match the live BAW12, so this aircraft can be found by its
        // registration alone.
        g_staticAircraft[3].registration = "G-EUPA";
    };
    const auto states = [] {
        std::vector<SimObjectState> result;
        for (const StaticAircraft& parked : g_staticAircraft)
            result.push_back(parked.simState);
        return result;
    };
    constexpr SimObjectState inSim = SimObjectState::IN_SIM;
    constexpr SimObjectState going = SimObjectState::REMOVE_REQUESTED;
    constexpr SimObjectState queued = SimObjectState::CREATE_REQUESTED;

    place();
    LiveAircraft live = liveAircraft(9, "BAW12", "G-EUPA");
    gf_removeStaticCopy(live);
    // The static callsign matches with its asterisk left aside. The first BAW12* is skipped
    // because it is still queued, and one call removes one copy, so the registration match stays
    // for now.
    EXPECT_EQ(states(), (std::vector{queued, going, inSim, inSim})) << "the first in the sim";
    gf_removeStaticCopy(live);
    // The second BAW12* is already going and no longer matches, so this call reaches the aircraft
    // with the same registration.
    EXPECT_EQ(states(), (std::vector{queued, going, inSim, going})) << "by the registration";

    place();
    live.onGround = false;
    gf_removeStaticCopy(live);
    EXPECT_EQ(states(), (std::vector{queued, inSim, inSim, inSim})) << "an airborne one";

    place();
    // The plural function takes its live aircraft from g_liveAircraft. This one has an empty
    // registration, so BAW99* is found by its callsign.
    g_liveAircraft = {liveAircraft(9, "BAW99", "")};
    gf_removeStaticCopies();
    EXPECT_EQ(states(), (std::vector{queued, inSim, going, inSim}));
}

TEST_F(ParkingStatistics, LiveAircraftParkedNotTooLongStayAtARenewal)
{
    using Stayer = std::pair<std::string, int32_t>; // callsign, minutes parked
    const struct {
        bool initialLoadOnly;
        std::vector<Stayer> stayers;
        std::vector<std::string> removed;
    } cases[] = {
        {false, {{"KLM10003", 0}, {"KLM10001", 150}}, {"KLM10002"}},
        {true, {{"KLM10003", 0}, {"KLM10001", 150}, {"KLM10002", 150}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "initial load only " << c.initialLoadOnly);
        INITIAL_LOAD_ONLY.current = c.initialLoadOnly;
        g_liveAircraft.clear();
        g_liveStayers.clear();
        // A heavy and a large aircraft last reported at their stands 150 minutes ago, a third
        // still reporting; a fourth taxies.
        const int64_t longAgo = gf_systemTime100ns() - 150LL * 600'000'000 - 100'000'000;
        for (uint32_t hexid : {10001U, 10002U, 10003U, 10004U}) {
            addParkedLive(hexid, {tuesday, 10});
            g_liveAircraft.back().standId = static_cast<int32_t>(hexid - 10000);
            // The clock counts in units of 100 ns, so 600'000'000 are one minute and the extra
            // 100'000'000 are ten seconds. The age of 150 minutes and 10 seconds still gives 150
            // whole minutes when the loop takes a few seconds.
            g_liveAircraft.back().lastStandReportTime = longAgo;
        }
        g_liveAircraft[0].category = AircraftCategory::HEAVY;
        // Live stand data outweighs the old report time: this aircraft counts 0 minutes although
        // its last report is as old as the others'.
        g_liveAircraft[2].standDataLive = true;
        // A taxiing aircraft has no stand to keep, so it appears neither among the stayers nor
        // among the removed.
        g_liveAircraft[3].phase = MovementPhase::TAXI;
        gf_collectLiveStayers();
        std::vector<Stayer> stayers;
        for (const LiveStayer& stayer : g_liveStayers)
            stayers.push_back({stayer.callsign, stayer.minutesParked});
        EXPECT_EQ(stayers, c.stayers);
        // Collecting the stayers also requests the removal of the parked aircraft that may not
        // stay, so the second result is read from the states in g_liveAircraft.
        std::vector<std::string> removed;
        for (const LiveAircraft& aircraft : g_liveAircraft)
            if (aircraft.simState == SimObjectState::REMOVE_REQUESTED)
                removed.push_back(aircraft.callsign);
        EXPECT_EQ(removed, c.removed);
    }
}

TEST_F(ParkingStatistics, TheLockDisablesTheParkingControlsUntilTheUnlock)
{
    windowState.minutesToRenewal = 4;
    gf_lockParkingControls();
    EXPECT_TRUE(parkingBusy);
    gf_unlockParkingControls();
    EXPECT_FALSE(parkingBusy);
    // The lock and the unlock together also move the next renewal away, here from 4 minutes to 19.
    EXPECT_EQ(windowState.minutesToRenewal, 19);
}

} // namespace
