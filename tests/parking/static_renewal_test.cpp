// The renewal of the static aircraft: the decision for each static aircraft against the new plan
// and the occupancy (heard live, the same aircraft planned, a later or an earlier planned
// arrival, the wrap of the week, a plan entry on an overlapping stand, the occupancy of the day
// before), the static aircraft that leaves in the next half-hour planned again under its
// departure callsign, and the trimming to the wanted number.

#include "parking/static_renewal.h"

#include "feed/traffic_queue.h"
#include "feed/traffic_reader.h"
#include "foundation/clock.h"
#include "tests/parking/parking_fixture.h"

#include <mutex>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace {

using parking_test::entry;
using parking_test::halfHours;
using parking_test::stand;

// Day numbers as in WeekSlot, Monday 1 to Sunday 7. The cases need the neighbours of Tuesday on
// both sides, and Sunday for the step back from Monday.
constexpr int32_t monday = 1;
constexpr int32_t tuesday = 2;
constexpr int32_t wednesday = 3;
constexpr int32_t sunday = 7;

using parking_test::Planned;
using parking_test::plannedEntries;

bool lf_removed(const StaticAircraft& parked)
{
    // A renewal only marks the aircraft and leaves it in g_staticAircraft, so the tests can still
    // read it by index after the run.
    return parked.simState == SimObjectState::REMOVE_REQUESTED;
}

// A static KLM B738 at the stand, arrived at the slot.
StaticAircraft lf_static(std::string callsign, const ParkPos& at, const WeekSlot& arrival,
                         std::string coupled1 = "", std::string coupled2 = "")
{
    // The hex id is the list size plus one. It is unique only if each aircraft is added to the
    // list before the next is made, as the callers do.
    StaticAircraft parked = parking_test::staticAircraft(
        std::move(callsign), static_cast<uint32_t>(g_staticAircraft.size() + 1), at.number);
    // The position comes from the loaded stand, so that distances to neighbouring stands are
    // right. The stands must therefore be loaded before this is called.
    parked.standPosition = at.position();
    parked.arrivalSlot = arrival;
    parked.coupledCallsign1 = std::move(coupled1);
    parked.coupledCallsign2 = std::move(coupled2);
    return parked;
}

void lf_hear(const std::string& callsign)
{
    // callsignsSeen belongs to the traffic reader and is shared under this mutex. The callsign is
    // entered there, and not in g_seenCallsigns as in the stand search tests, so the renewal has
    // to fetch it itself.
    const std::lock_guard lock(g_trafficMutex);
    trafficReader.callsignsSeen.insert(callsign);
}

class StaticRenewal : public parking_test::ParkingTest {
protected:
    StaticRenewal()
    {
        parking_test::fullParkingSettings();
        // Starts as false, so that a true after the run can only come from the renewal.
        parkingBusy = false;
    }
    ~StaticRenewal() override
    {
        g_keptStatics.clear();
        g_staticRemovals.clear();
        // The reserved stand is guarded by this mutex. Left set, it would take S1 out of the
        // search in the tests that follow.
        const std::lock_guard lock(parkAirportMutex);
        g_reservedStand.clear();
    }
};

TEST_F(StaticRenewal, EachStaticAircraftStaysOrGoes)
{
    const WeekSlot tuesdayTen{tuesday, 20};
    // Whichever arrived later keeps the stand. At 20, KLM88 from 18 is two half-hours old: it
    // replaces a static from 14 but not one from 19. Over Sunday midnight, Monday 1 and Sunday 45
    // are 1 + 48 - 45 = 4 apart, so a static from Monday 0 stays and one from Sunday 40, nine
    // back, goes. In the second row, half-hour 21 keeps the aircraft from counting as leaving.
    const struct Case {
        std::string name;
        WeekSlot now;
        std::vector<ParkOption> occupancy; // of stand S1
        WeekSlot arrival;
        std::string heard;
        bool removed;
        std::vector<Planned> plan;
    } cases[] = {
        {"its departure flight is heard live", tuesdayTen,
         {entry(1, tuesday, halfHours({16, 20, 22}), "KLM1234", "KLM1235")},
         {tuesday, 16}, "KLM1235", true, {}},
        {"the same aircraft is planned", tuesdayTen,
         {entry(1, tuesday, halfHours({16, 20, 21}), "KLM1234", "KLM1235")},
         {tuesday, 16}, "", false, {}},
        {"another aircraft arrived an hour ago, the static three hours ago", tuesdayTen,
         {entry(1, tuesday, halfHours({18}), "KLM88")},
         {tuesday, 14}, "", true, {{"S1", 2, "KLM", "KLM88", ""}}},
        {"another aircraft arrived an hour ago, the static half an hour ago", tuesdayTen,
         {entry(1, tuesday, halfHours({18}), "KLM88")},
         {tuesday, 19}, "", false, {}},
        {"on Monday night the static arrived after Sunday's planned aircraft", {monday, 1},
         {entry(1, sunday, halfHours({45}), "KLM88")},
         {monday, 0}, "", false, {}},
        {"on Monday night the static arrived before Sunday's planned aircraft", {monday, 1},
         {entry(1, sunday, halfHours({45}), "KLM88")},
         {sunday, 40}, "", true, {{"S1", 4, "KLM", "KLM88", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log line below must appear exactly once, which only holds if the lines of earlier
        // rounds are gone.
        reopenLog();
        g_staticAircraft.clear();
        currentSlot = c.now;
        parking_test::loadStands({stand("S1", 52.3000, 4.7600, 20, c.occupancy)});
        g_staticAircraft.push_back(
            lf_static("KLM1234*", g_parkStands[0], c.arrival, "KLM1234", "KLM1235"));
        // Nothing in this loop takes the callsign back, yet the next row keeps an aircraft with
        // the same KLM1235. What was heard in one round must therefore not last into the next.
        if (!c.heard.empty())
            lf_hear(c.heard);
        gf_parkingAdjustments();
        EXPECT_EQ(lf_removed(g_staticAircraft[0]), c.removed);
        // The static aircraft that stay are collected in g_keptStatics; one marked for removal
        // must not be among them.
        EXPECT_EQ(g_keptStatics.size(), c.removed ? 0U : 1U);
        // Where the static aircraft stays, the plan has to be empty: the entry found for its stand
        // is dropped again. Otherwise two aircraft would be meant for one place.
        EXPECT_EQ(plannedEntries(), c.plan);
        EXPECT_EQ(logCount(fmt::format("Parking adjustments: {} to be removed, {} to be added",
                                       c.removed ? 1 : 0, c.plan.size())),
                  1);
        EXPECT_TRUE(parkingBusy) << "locked until the park airport tick finds the plan empty";
    }
}

TEST_F(StaticRenewal, APlannedAircraftOnAnOverlappingStandDecides)
{
    // KLM88 arrived on S2 two half-hours ago. The static from 14 is older and makes room, the one
    // from 19 is newer and the plan entry goes instead. S1 has no occupancy of its own, so it is
    // the comparison with the neighbour that keeps the second one.
    const struct {
        WeekSlot arrival;
        bool removed;
        std::vector<Planned> plan;
    } cases[] = {
        {{tuesday, 14}, true, {{"S2", 2, "KLM", "KLM88", ""}}},
        {{tuesday, 19}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arrival.toString());
        g_staticAircraft.clear();
        currentSlot = WeekSlot{tuesday, 20};
        // S2 lies 0.015 NM from S1, closer than two B738 half spans. Only S1 names S2 as
        // overlapping, so the search plans S2 beside the static aircraft on S1.
        parking_test::loadStands(
            {stand("S1", 52.3000, 4.7600),
             stand("S2", 52.30025, 4.7600, 20, {entry(1, tuesday, halfHours({18}), "KLM88")})});
        // Number 2 is S2, by loading order. Entered the other way round as well, the static
        // aircraft would already keep the search from planning S2, and there would be nothing to
        // decide.
        g_parkStands[0].overlaps = {2};
        g_staticAircraft.push_back(lf_static("KLM77*", g_parkStands[0], c.arrival));
        gf_parkingAdjustments();
        EXPECT_EQ(lf_removed(g_staticAircraft[0]), c.removed);
        EXPECT_EQ(plannedEntries(), c.plan);
    }
}

TEST_F(StaticRenewal, OnAStandNotSearchedTheOccupancyOfTodayAndYesterdayKeepsIt)
{
    // The time is Tuesday 01:00. Half-hour 0 of today has passed and keeps the aircraft. Monday's
    // half-hour 40 counts only if the stand also has an entry for today, even one like 30 that is
    // still to come. Occupancy by another type is no reason to stay.
    const struct {
        std::string name;
        std::vector<ParkOption> occupancy;
        bool removed;
    } cases[] = {
        {"seen early this morning", {entry(1, tuesday, halfHours({0}))}, false},
        {"seen last evening, reached through today's entry",
         {entry(1, tuesday, halfHours({30})), entry(2, monday, halfHours({40}))}, false},
        {"seen last evening, without an entry of today", {entry(1, monday, halfHours({40}))},
         true},
        {"seen only as another type", {[] {
             // The helper takes no type, so the entry is built and then changed in a lambda called
             // on the spot, which keeps the row inside the table.
             ParkOption other = entry(1, tuesday, halfHours({1}));
             other.type = "A320";
             return other;
         }()},
         true},
        {"no occupancy at all", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_staticAircraft.clear();
        currentSlot = WeekSlot{tuesday, 2};
        // The reserved stand is not searched: only its occupancy decides.
        {
            // The braces end the lock before the renewal runs, so that it is not called with the
            // mutex held by this thread.
            const std::lock_guard lock(parkAirportMutex);
            g_reservedStand = "S1";
        }
        parking_test::loadStands({stand("S1", 52.3000, 4.7600, 20, c.occupancy)});
        g_staticAircraft.push_back(lf_static("KLM77*", g_parkStands[0], {tuesday, 1}));
        gf_parkingAdjustments();
        // The test set only the name in g_reservedStand, so the mark on the stand shows that the
        // run carried it over and that the case really tests a stand left out of the search.
        EXPECT_TRUE(g_parkStands[0].reserved);
        EXPECT_EQ(lf_removed(g_staticAircraft[0]), c.removed);
        EXPECT_TRUE(g_parkingPlan.empty());
    }
}

// The static aircraft named after its arrival flight whose entry does not hold the next
// half-hour is replaced by one under its departure callsign, planned with its real time since
// arrival, so that the new aircraft keeps its arrival slot.
TEST_F(StaticRenewal, ALeavingStaticIsPlannedAgainUnderItsDepartureCallsign)
{
    // The fit is the real age of the static aircraft, not the distance to the half-hour the search
    // found: 20 - 14 = 6, and over midnight 1 + 48 - 46 = 3. Two days would be 96 half-hours and
    // are limited to 47. After half-hour 47 the next one is 0 of Wednesday, so an entry for that
    // day decides whether the aircraft leaves.
    const struct {
        std::string name;
        WeekSlot now;
        WeekSlot arrival;
        std::vector<ParkOption> occupancy;
        int32_t fit; // -1: stays as it is
    } cases[] = {
        {"arrived three hours ago", {tuesday, 20}, {tuesday, 14},
         {entry(1, tuesday, halfHours({14, 17, 20}), "KLM1234", "KLM1235")}, 6},
        {"arrived before midnight", {tuesday, 1}, {monday, 46},
         {entry(1, tuesday, halfHours({0, 1}), "KLM1234", "KLM1235")}, 3},
        {"arrived two days ago", {tuesday, 20}, {sunday, 20},
         {entry(1, tuesday, halfHours({20}), "KLM1234", "KLM1235")}, 47},
        {"still there in the next half-hour", {tuesday, 20}, {tuesday, 14},
         {entry(1, tuesday, halfHours({14, 20, 21}), "KLM1234", "KLM1235")}, -1},
        {"at the end of the day, still there tomorrow", {tuesday, 47}, {tuesday, 40},
         {entry(1, tuesday, halfHours({40, 47}), "KLM1234", "KLM1235"),
          entry(2, wednesday, halfHours({0}), "KLM1235")},
         -1},
        {"at the end of the day, gone tomorrow", {tuesday, 47}, {tuesday, 40},
         {entry(1, tuesday, halfHours({40, 47}), "KLM1234", "KLM1235")}, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_staticAircraft.clear();
        currentSlot = c.now;
        parking_test::loadStands({stand("S1", 52.3000, 4.7600, 20, c.occupancy)});
        g_staticAircraft.push_back(
            lf_static("KLM1234*", g_parkStands[0], c.arrival, "KLM1234", "KLM1235"));
        gf_parkingAdjustments();
        const bool leaves = c.fit >= 0;
        // The old aircraft has to go although the same flight is planned: its name comes from the
        // arrival, and the new one takes over the stand under the departure callsign.
        EXPECT_EQ(lf_removed(g_staticAircraft[0]), leaves);
        EXPECT_EQ(g_keptStatics.size(), leaves ? 0U : 1U);
        if (!leaves) {
            EXPECT_TRUE(g_parkingPlan.empty());
            continue;
        }
        EXPECT_EQ(plannedEntries(),
                  (std::vector<Planned>{{"S1", c.fit, "KLM", "KLM1234", "KLM1235"}}));
        // With false here, the creation names the new aircraft after its second callsign, KLM1235.
        // With true it would get the old name again and nothing would be gained by replacing it.
        EXPECT_FALSE(g_parkingPlan[0].staysNextHalfHour) << "named after its departure";
        EXPECT_TRUE(parkingBusy);
    }
}

// Four live aircraft stay parked on L1..L4 (the longest on L4), whose neighbours K1..K5 hold
// five static aircraft (the earliest on K5) that their occupancy keeps; P1..P3 had aircraft
// now, half an hour and an hour ago.
class RenewalTrimming : public StaticRenewal {
protected:
    void loadScene()
    {
        // The numbers follow from the order of adding: L1 to L4 are 1 to 4, K1 to K5 are 5 to 9
        // and P1 to P3 are 10 to 12. The overlap lists and indices below rely on it.
        currentSlot = WeekSlot{tuesday, 20};
        std::vector<ParkPos> stands;
        // The stands lie 0.01 degrees apart, over 1 km, so distance plays no part and only the
        // overlap lists make neighbours.
        double latitude = 52.30;
        const auto add = [&](const std::string& id, std::vector<ParkOption> occupancy) {
            stands.push_back(stand(id, latitude, 4.76, 20, std::move(occupancy)));
            latitude += 0.01;
        };
        for (int i = 1; i <= 4; ++i)
            add("L" + std::to_string(i), {});
        for (int i = 1; i <= 5; ++i)
            add("K" + std::to_string(i), {entry(1, tuesday, halfHours({20}))});
        // 21 - i gives half-hours 20, 19 and 18 for P1 to P3, so at 20 they are found with fit 0,
        // 1 and 2.
        for (int i = 1; i <= 3; ++i)
            add("P" + std::to_string(i),
                {entry(1, tuesday, halfHours({21 - i}), "KLM" + std::to_string(i))});
        parking_test::loadStands(std::move(stands));
        // Ties L1 to L4 to K1 to K4, and the line after the loop adds K5 to L1. The live stayers
        // thus keep the K stands, which also hold half-hour 20, from getting plan entries; only
        // the P stands are planned.
        for (int i = 0; i < 4; ++i)
            g_parkStands[i].overlaps = {5 + i};
        g_parkStands[0].overlaps.push_back(9);
        const int64_t now = gf_systemTime100ns();
        for (int i = 1; i <= 4; ++i) {
            LiveAircraft& live = g_liveAircraft.emplace_back(parking_test::liveAircraft(
                20000 + i, "KLM50" + std::to_string(i), "PH-BX" + std::to_string(i)));
            live.phase = MovementPhase::PARKED;
            live.standId = i;
            // 600,000,000 steps of 100 ns are one minute, so the four have been parked for 10, 20,
            // 30 and 40 minutes.
            live.lastStandReportTime = now - int64_t{i} * 10 * 600'000'000;
        }
        // Index 3 + i is K1 to K5. The arrivals run from 19 down to 15, so KLM95 is the earliest
        // and the last in the list.
        for (int i = 1; i <= 5; ++i)
            g_staticAircraft.push_back(lf_static("KLM9" + std::to_string(i) + "*",
                                                 g_parkStands[3 + i], {tuesday, 20 - i}));
    }

    static std::vector<std::string> removedStatics()
    {
        std::vector<std::string> removed;
        for (const StaticAircraft& parked : g_staticAircraft)
            if (lf_removed(parked))
                removed.push_back(parked.callsign);
        return removed;
    }
    static std::vector<std::string> removedLive()
    {
        std::vector<std::string> removed;
        for (const LiveAircraft& live : g_liveAircraft)
            if (live.simState == SimObjectState::REMOVE_REQUESTED)
                removed.push_back(live.callsign);
        return removed;
    }
};

TEST_F(RenewalTrimming, ThePlanGoesFirstThenTheEarliestStaticsThenTheLongestParkedLive)
{
    // Four live, five static and three planned aircraft make twelve. At 10 the two planned with
    // the longest stay, fits 2 and 1, are dropped. At 6 the plan is empty and the three earliest
    // static aircraft go, leaving 4 + 2. At 0 the live ones go too, unless INITIAL_LOAD_ONLY keeps
    // them; then four stay parked above the wanted number.
    const struct {
        int32_t wanted;
        bool initialLoadOnly;
        std::vector<int32_t> fits;
        std::vector<std::string> statics;
        std::vector<std::string> live;
    } cases[] = {
        {12, false, {2, 1, 0}, {}, {}},
        {10, false, {0}, {}, {}},
        {6, false, {}, {"KLM93*", "KLM94*", "KLM95*"}, {}},
        {0, false, {}, {"KLM91*", "KLM92*", "KLM93*", "KLM94*", "KLM95*"},
         {"KLM501", "KLM502", "KLM503", "KLM504"}},
        {0, true, {}, {"KLM91*", "KLM92*", "KLM93*", "KLM94*", "KLM95*"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "wanted " << c.wanted << ", initial load only "
                                        << c.initialLoadOnly);
        // loadScene appends to both lists, so the aircraft of the round before have to go first.
        g_liveAircraft.clear();
        g_staticAircraft.clear();
        loadScene();
        // The custom maximum can only lower the number, so 12 on twelve stands is reached only
        // because the settings of the fixture allow them all. A 0 is a real limit here, not an
        // unset value.
        CUSTOM_MAX_PARK.current = c.wanted;
        INITIAL_LOAD_ONLY.current = c.initialLoadOnly;
        gf_parkingAdjustments();
        // Read in plan order: the largest fit comes first. The creation takes entries from the
        // end, so the aircraft that arrived last is created first.
        std::vector<int32_t> fits;
        for (const ParkingPlanEntry& planned : g_parkingPlan)
            fits.push_back(planned.fit);
        EXPECT_EQ(fits, c.fits);
        EXPECT_EQ(removedStatics(), c.statics);
        EXPECT_EQ(removedLive(), c.live);
        EXPECT_TRUE(std::ranges::all_of(g_liveStayers, [](const LiveStayer& stayer) {
            return stayer.minutesParked >= 10 && stayer.minutesParked <= 40;
        }));
    }
}

} // namespace
