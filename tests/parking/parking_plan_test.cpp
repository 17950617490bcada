// The static parking plan: three stands at full parking on a Tuesday evening (A1 and A2
// overlapping, B1 apart), the soft pass after a real pass that falls short, the surplus of the
// last search dropped, the log lines and the lock of the parking controls.

#include "parking/parking_plan.h"

#include "tests/parking/parking_fixture.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using parking_test::entry;
using parking_test::halfHours;
using parking_test::stand;

// Matches the day number in the log texts, "day 2 (Tuesday)". Every entry built here uses this
// day, so a fit depends on the half hours alone.
constexpr int32_t tuesday = 2;
// Tuesday 10:00 to 10:30.
constexpr WeekSlot evening{tuesday, 20};

using parking_test::Planned;
using parking_test::plannedEntries;

// Starts from the learned KLM B738 of the fixture and changes what the plan tests tell apart:
// airline, callsign, half hours and whether the entry is soft. The type stays B738 throughout.
ParkOption lf_entryOf(std::string airline, std::string callsign, HalfHourSet set,
                      bool soft = false)
{
    ParkOption option = entry(1, tuesday, set, std::move(callsign));
    option.airline = std::move(airline);
    option.soft = soft;
    return option;
}

class ParkingPlan : public parking_test::ParkingTest {
protected:
    // Runs after the fixture's constructor has loaded the settings, so these values replace the
    // loaded ones. With parkingBusy false at the start, a true value afterwards comes from the
    // calculation.
    ParkingPlan()
    {
        currentSlot = evening;
        parking_test::fullParkingSettings();
        parkingBusy = false;
    }

    // A1 (BAW12 now) and A2 (KLM55 now) overlap; B1 had DLH4 an hour and a half ago.
    static void loadThreeStands()
    {
        // A1 and A2 are 0.00025 degrees apart, about 28 m, less than their two radii of 20 m
        // together. B1 is more than a kilometre away. Seen from half hour 20 the fits are 0 for A1
        // and A2, and 20 - 17 = 3 for B1.
        parking_test::loadStands(
            {stand("A1", 52.3000, 4.7600, 20, {lf_entryOf("BAW", "BAW12", halfHours({19, 20}))}),
             stand("A2", 52.30025, 4.7600, 20, {lf_entryOf("KLM", "KLM55", halfHours({20}))}),
             stand("B1", 52.3100, 4.7600, 20, {lf_entryOf("DLH", "DLH4", halfHours({17}))})});
        // Overlaps hold stand numbers, which start at 1, while the index starts at 0: stand 1
        // names 2 and the other way round. They are set by hand because loadStands only numbers
        // the stands.
        g_parkStands[0].overlaps = {2};
        g_parkStands[1].overlaps = {1};
    }
};

TEST_F(ParkingPlan, ThreeStandsAtFullParking)
{
    // Full parking wants all three stands. A1 is taken at fit 0 and blocks A2, B1 follows at fit
    // 3, and no third stand can be found, so the search runs on to the limit and ends with 2 of 3,
    // the 67% of the log.
    loadThreeStands();
    gf_calculateParking();

    // The largest fit first: the creation takes the best fit from the end.
    EXPECT_EQ(plannedEntries(),
              (std::vector<Planned>{{"B1", 3, "DLH", "DLH4", ""}, {"A1", 0, "BAW", "BAW12", ""}}));
    EXPECT_TRUE(g_parkStands[0].assigned);
    EXPECT_TRUE(g_parkStands[1].blocked) << "A2 lies too close to A1";
    EXPECT_FALSE(g_parkStands[1].assigned);
    EXPECT_TRUE(g_parkStands[2].assigned);
    EXPECT_EQ(windowState.maxPark, 3);
    EXPECT_EQ(g_lastRealFit, 47) << "the pass searched every fit for the third stand";
    EXPECT_EQ(g_lastSoftFit, -1);
    EXPECT_FALSE(windowState.softPlan);
    EXPECT_TRUE(parkingBusy) << "the controls stay locked until the plan is created";
    EXPECT_EQ(logCount(" (utc) It is day 2 (Tuesday), 10.5 hours"), 1);
    // Hours in the log are (fit + 1) / 2, so a limit of 47 reads as 24 hours.
    EXPECT_EQ(logCount("2 real positions found, Max fit=24 hours, day 2, hh:20 or 10.5 hrs "
                       "fit: 24 hour"),
              1);
    EXPECT_EQ(logCount("2 positions (67% vs wanted 100%, with Max fit=24 hours)"), 1);
}

TEST_F(ParkingPlan, APassLineShowsTheWeekAndTheLargestFit)
{
    // A limit of 0 reads as 0.5 hours and admits only A1; a limit of 3 reads as 2 hours and also
    // admits B1. With WEEK on, the line says "week" in place of the day.
    const struct {
        bool week;
        int32_t maxFit;
        std::string line;
    } cases[] = {
        {false, 0, "1 real position found, Max fit=0.5 hours, day 2, hh:20 or 10.5 hrs fit: "
                   "0.5 hour"},
        {true, 3, "2 real positions found, Max fit=2 hours, week, hh:20 or 10.5 hrs fit: 2 hour"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        reopenLog();
        // Loaded again for each case, because a calculation leaves its assigned and blocked marks
        // on the stands.
        loadThreeStands();
        WEEK.current = c.week;
        MAX_FIT.current = c.maxFit;
        gf_calculateParking();
        EXPECT_EQ(logCount(c.line), 1);
        EXPECT_EQ(g_lastRealFit, c.maxFit);
    }
}

TEST_F(ParkingPlan, NothingWantedPlansNothingAndUnlocks)
{
    loadThreeStands();
    // Zero is a limit in its own right and wins over the 100 percent, whereas the -1 of the
    // fixture leaves the percentage in force.
    CUSTOM_MAX_PARK.current = 0;
    // Set beforehand so that the false below shows an unlock by the calculation itself. An empty
    // plan has no creation to wait for.
    parkingBusy = true;
    gf_calculateParking();
    EXPECT_TRUE(g_parkingPlan.empty());
    EXPECT_EQ(logCount("no parking positions found"), 1);
    EXPECT_FALSE(parkingBusy);
    EXPECT_EQ(logCount("position found"), 0);
}

TEST_F(ParkingPlan, TheSoftPassFillsUpWhatTheRealPassLeft)
{
    // Either setting alone starts the soft pass. DLH4 is a soft entry, so the real pass leaves it
    // out even though its fit of 1 is well within the limit. C1 has no entries and stays empty in
    // every case.
    const struct {
        bool soft;
        bool fake;
        std::vector<Planned> plan;
    } cases[] = {
        {false, false, {{"A1", 0, "BAW", "BAW12", ""}}},
        {true, false, {{"B1", 1, "DLH", "DLH4", ""}, {"A1", 0, "BAW", "BAW12", ""}}},
        {false, true, {{"B1", 1, "DLH", "DLH4", ""}, {"A1", 0, "BAW", "BAW12", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "soft " << c.soft << ", fake " << c.fake);
        reopenLog();
        // Two of three wanted (67 % of 3 makes 2.01).
        parking_percentage.current = 67;
        parking_test::loadStands(
            {stand("A1", 52.3000, 4.7600, 20, {lf_entryOf("BAW", "BAW12", halfHours({20}))}),
             stand("B1", 52.3100, 4.7600, 20,
                   {lf_entryOf("DLH", "DLH4", halfHours({19}), true)}),
             stand("C1", 52.3200, 4.7600)});
        PARK_SOFT.current = c.soft;
        PARK_FAKE.current = c.fake;
        gf_calculateParking();
        EXPECT_EQ(plannedEntries(), c.plan);
        const bool softPass = c.soft || c.fake;
        EXPECT_EQ(windowState.softPlan, softPass);
        EXPECT_EQ(g_lastRealFit, 47);
        // The soft pass stops at fit 1, where the second wanted stand is found; -1 means that no
        // soft pass ran.
        EXPECT_EQ(g_lastSoftFit, softPass ? 1 : -1);
        EXPECT_EQ(logCount("1 real position found, Max fit=24 hours, day 2, hh:20 or 10.5 hrs "
                           "fit: 24 hour"),
                  1);
        EXPECT_EQ(logCount("1 soft position found, Max fit=24 hours, day 2, hh:20 or 10.5 hrs "
                           "fit: 1 hour"),
                  softPass ? 1 : 0);
    }
}

// Ten stands had an aircraft now and four an hour ago (fit 2); twelve of fourteen are wanted.
class SurplusDrop : public ParkingPlan {
protected:
    // N0 to N9 have fit 0 and H10 to H13 have fit 2. At 0.01 degrees apart no stand is in the way
    // of another, so only the number wanted limits the plan.
    static void loadFourteenStands()
    {
        std::vector<ParkPos> stands;
        for (int i = 0; i < 14; ++i) {
            const std::string id = (i < 10 ? "N" : "H") + std::to_string(i);
            stands.push_back(stand(id, 52.3 + i * 0.01, 4.76, 20,
                                   {lf_entryOf("KLM", "KLM" + std::to_string(i),
                                               halfHours({i < 10 ? 20 : 18}))}));
        }
        parking_test::loadStands(std::move(stands));
        parking_percentage.current = 86; // 12.04 of 14
    }

    // Sorted, so that the same pair in another plan order doesn't count as a different choice.
    static std::vector<std::string> fitTwoStands()
    {
        std::vector<std::string> ids;
        for (const Planned& planned : plannedEntries())
            if (planned.fit == 2)
                ids.push_back(planned.stand);
        std::ranges::sort(ids);
        return ids;
    }
};

TEST_F(SurplusDrop, TheLastCandidatesOfTheLastSearchGoWithoutRandom)
{
    loadFourteenStands();
    // Fit 0 gives ten stands, two short of twelve. The search at fit 2 then takes all four H
    // stands, which makes 14, and the surplus of two is dropped from that last search only: H12
    // and H13 go, and the ten better fits stay.
    gf_calculateParking();
    ASSERT_EQ(g_parkingPlan.size(), 12U);
    EXPECT_EQ(fitTwoStands(), (std::vector<std::string>{"H10", "H11"}));
    EXPECT_EQ(g_lastRealFit, 2);
    EXPECT_EQ(logCount("14 real positions found"), 1) << "the stands assigned by the pass";
    // 12 of 14 is 85.7 percent, shown rounded.
    EXPECT_EQ(logCount("12 positions (86% vs wanted 86%, with Max fit=24 hours)"), 1);
    EXPECT_TRUE(std::ranges::is_sorted(g_parkingPlan, std::ranges::greater{},
                                       &ParkingPlanEntry::fit));
}

TEST_F(SurplusDrop, WithRandomTheDroppedAreAnyTwoOfTheLastSearch)
{
    RANDOM.current = true;
    std::set<std::vector<std::string>> seen;
    // Two of four can be kept in six ways. The loop ends at the second different pair; if all
    // pairs are equally likely, 40 equal picks in a row are practically impossible.
    for (int run = 0; run < 40 && seen.size() < 2; ++run) {
        // Each run needs fresh stands, as the previous one left its assignments on them.
        loadFourteenStands();
        gf_calculateParking();
        ASSERT_EQ(g_parkingPlan.size(), 12U);
        const std::vector<std::string> kept = fitTwoStands();
        ASSERT_EQ(kept.size(), 2U);
        seen.insert(kept);
    }
    EXPECT_GE(seen.size(), 2U) << "the choice is not always the same";
}

} // namespace
