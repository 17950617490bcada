// The static creation from the plan (names and hex ids, the aircraft and its queued request, the
// entries a live aircraft or a missing livery drops) and the maximum parking (the live aircraft
// parked longest, the earliest static aircraft, the week's wrap, INITIAL_LOAD_ONLY).

#include "parking/static_creation.h"

#include "foundation/clock.h"
#include "liveries/catalogue_build.h"
#include "liveries/livery.h"
#include "liveries/livery_catalogue.h"
#include "liveries/saved_scan_maker.h"
#include "tests/parking/parking_fixture.h"

#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace {

using parking_test::liveAircraft;
using parking_test::loadStands;
using parking_test::stand;
using parking_test::staticAircraft;

// The system time counts in steps of 100 ns, ten million to the second. The type is 64 bits wide
// because two hours, 7200 seconds, already make 72,000,000,000 steps.
constexpr int64_t secondIn100ns = 10'000'000;

// With the defaults an entry leaves in the next half-hour and has no departure callsign, which
// gives a name of just a star. Tests that look for a callsign therefore pass true for staying.
ParkingPlanEntry lf_entry(std::string callsign, std::string callsign2 = "",
                          bool staysNextHalfHour = false, int32_t standNumber = 1)
{
    ParkingPlanEntry entry;
    entry.airline = "KLM";
    entry.type = "B738";
    entry.standNumber = standNumber;
    entry.callsign = std::move(callsign);
    entry.callsign2 = std::move(callsign2);
    entry.registration = "PH-BXA";
    entry.staysNextHalfHour = staysNextHalfHour;
    return entry;
}

// Gives each test two liveries, three stands, a current slot and a limit of ten parked aircraft.
// The tests then fill the plan or the aircraft lists themselves and call one function of the
// static creation.
class StaticCreation : public parking_test::ParkingTest {
protected:
    StaticCreation()
    {
        liveryCatalogue = LiveryCatalogue{};
        // Only KLM with B738 and DLH with A320 have a livery here. Entries from lf_entry are KLM
        // B738 and find theirs; a test that needs a missing livery changes airline and type.
        scannedLiveries = gf_parseLiveryList(R"(
            KLM; B738; KLM Boeing 737-800
            DLH; A320; Lufthansa Airbus A320)");
        // Builds the catalogue from scannedLiveries, so the list has to be parsed before and may
        // be cleared only afterwards.
        gf_processScannedLiveries();
        scannedLiveries.clear();
        // A1 and A2 overlap; B1 stands apart, heading east.
        loadStands({stand("A1", 52.30, 4.76), stand("A2", 52.3001, 4.76),
                    stand("B1", 52.31, 4.77)});
        // Stand numbers, not indices: A1 is 1, A2 is 2 and B1 is 3, in loading order.
        g_parkStands[0].overlaps = {2};
        g_parkStands[1].overlaps = {1};
        // Stand headings are in radians. East is chosen because a heading of 0 would read the same
        // in degrees and could not show a missing conversion.
        g_parkStands[2].heading = std::numbers::pi / 2;
        currentSlot = WeekSlot{3, 20};
        INITIAL_LOAD_ONLY.current = false;
        windowState.maxPark = 10;
    }
    ~StaticCreation() override
    {
        // These are globals and outlive the fixture. Left as they are, a queued request or the
        // limit of 10 would reach the next test that runs in the same program.
        g_createQueueStatic.clear();
        g_removalQueue.clear();
        liveryCatalogue = LiveryCatalogue{};
        currentSlot = WeekSlot{};
        windowState.maxPark = 0;
    }

    // A live aircraft parked in the simulator, last reported at its stand that long ago.
    static LiveAircraft& addParkedLive(uint32_t hexid, int32_t standNumber, int64_t secondsAgo)
    {
        // The callsign is built from the hex id, 20006 giving KLM20006, so the log lines expected
        // further down can name the aircraft.
        g_liveAircraft.push_back(liveAircraft(hexid, fmt::format("KLM{}", hexid)));
        LiveAircraft& aircraft = g_liveAircraft.back();
        aircraft.phase = MovementPhase::PARKED;
        aircraft.standId = standNumber;
        aircraft.objectId = hexid + 1;
        // The time is set back from now: the larger secondsAgo, the smaller the time stamp and the
        // longer the aircraft counts as parked.
        aircraft.lastStandReportTime = gf_systemTime100ns() - secondsAgo * secondIn100ns;
        return aircraft;
    }

    static StaticAircraft& addStatic(uint32_t hexid, WeekSlot arrival,
                                     SimObjectState state = SimObjectState::IN_SIM)
    {
        // Stand 3 for each of them: the choice which one goes is tested through the arrival slot,
        // not through the stand.
        g_staticAircraft.push_back(staticAircraft(fmt::format("KLM{}*", hexid), hexid, 3, state));
        g_staticAircraft.back().arrivalSlot = arrival;
        return g_staticAircraft.back();
    }

    static bool removed(const TrafficAircraft& aircraft)
    {
        // A removal shows as a state. The aircraft stays in its list, so the tests can go through
        // the whole list after the call and check those that must remain too.
        return aircraft.simState == SimObjectState::REMOVE_REQUESTED;
    }
};

TEST_F(StaticCreation, NamesAndHexIdsFollowTheCallsignsAndTheCounter)
{
    // The name comes from the arrival callsign when the aircraft stays and from the departure
    // callsign when it leaves, cut of underscores and ended by a single star. Only an entry
    // without arrival callsign is named after airline and counter, 16 giving KLM17*.
    const struct {
        const char* label;
        ParkingPlanEntry entry;
        int32_t counter; // before the creation
        const char* name;
        uint32_t hexid;
    } cases[] = {
        {"no callsign: airline, number and a star", lf_entry(""), 16, "KLM17*", 17},
        {"leaving in the next half-hour: its departure flight", lf_entry("KLM1234", "KLM1235"),
         20, "KLM1235*", 21},
        {"staying: its arrival flight", lf_entry("KLM1234", "KLM1235", true), 20, "KLM1234*",
         21},
        {"trailing underscores dropped", lf_entry("DLH88__", "", true), 1, "DLH88*", 2},
        {"already a static name", lf_entry("KLM9*", "", true), 1, "KLM9*", 2},
        {"no departure callsign", lf_entry("KLM1234"), 1, "*", 2},
        {"the counter wraps after 9999", lf_entry(""), 9999, "KLM0*", 0},
        {"and goes on from 0", lf_entry(""), 0, "KLM1*", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        g_staticAircraft.clear();
        g_createQueueStatic.clear();
        // Set in each round, because the creation raises it. The hex id is the raised value, and
        // after 9999 it continues with 0.
        g_staticNameCounter = c.counter;
        g_parkingPlan = {c.entry};
        gf_createNextStaticAircraft();
        ASSERT_EQ(g_staticAircraft.size(), 1U);
        EXPECT_EQ(g_staticAircraft[0].callsign, c.name);
        EXPECT_EQ(g_staticAircraft[0].hexid, c.hexid);
        // The counter moves on for entries that have a callsign of their own too, as each of them
        // needs a hex id.
        EXPECT_EQ(g_staticNameCounter, static_cast<int32_t>(c.hexid));
        ASSERT_EQ(g_createQueueStatic.size(), 1U);
        EXPECT_EQ(g_createQueueStatic[0].callsign, c.name);
        EXPECT_EQ(g_createQueueStatic[0].hexid, c.hexid);
        EXPECT_TRUE(g_parkingPlan.empty());
    }
}

TEST_F(StaticCreation, TheLastEntryBecomesAnAircraftAtItsStandWithItsRequestQueued)
{
    ParkingPlanEntry first = lf_entry("KLM1", "KLM2", true, 1);
    ParkingPlanEntry last = lf_entry("KLM1234", "KLM1235", false, 3);
    last.fit = 5;
    // The plan is worked off from its end, so the entry for stand 3 is created and the one for
    // stand 1 waits for the next call.
    g_parkingPlan = {first, last};
    currentSlot = WeekSlot{1, 2}; // Monday 01:00
    g_staticNameCounter = 40;

    gf_createNextStaticAircraft();
    ASSERT_EQ(g_parkingPlan.size(), 1U);
    EXPECT_EQ(g_parkingPlan[0].callsign, "KLM1");
    ASSERT_EQ(g_staticAircraft.size(), 1U);
    const StaticAircraft& aircraft = g_staticAircraft[0];
    EXPECT_EQ(aircraft.airline, "KLM");
    EXPECT_EQ(aircraft.type, "B738");
    EXPECT_EQ(aircraft.callsign, "KLM1235*");
    // The coupled callsigns keep both flights as they are in the plan. Only the aircraft's own
    // name gets the star.
    EXPECT_EQ(aircraft.coupledCallsign1, "KLM1234");
    EXPECT_EQ(aircraft.coupledCallsign2, "KLM1235");
    EXPECT_EQ(aircraft.registration, "PH-BXA");
    EXPECT_TRUE(aircraft.origin.empty() && aircraft.destination.empty());
    EXPECT_FALSE(aircraft.couplingSearched);
    EXPECT_EQ(aircraft.category, AircraftCategory::LARGE);
    EXPECT_EQ(aircraft.standId, 3);
    // Compared exactly, since the coordinates are handed on from the stand without arithmetic. The
    // heading goes through a conversion on its way to the request and is compared with a
    // tolerance.
    EXPECT_EQ(aircraft.standPosition.lat, 52.31);
    EXPECT_EQ(aircraft.standPosition.lon, 4.77);
    EXPECT_DOUBLE_EQ(aircraft.standHeading, std::numbers::pi / 2);
    EXPECT_EQ(aircraft.liveryTitle, "KLM Boeing 737-800");
    EXPECT_EQ(aircraft.simState, SimObjectState::CREATE_REQUESTED);
    // Five half-hours before half-hour 2 is -3, so 45 of the day before, and the day before 1 is
    // 7.
    EXPECT_EQ(aircraft.arrivalSlot, (WeekSlot{7, 45})) << "back over midnight into Sunday";

    ASSERT_EQ(g_createQueueStatic.size(), 1U);
    // The aircraft keeps its heading in radians, pi / 2, while the request carries degrees, 90.
    // Both describe the same stand.
    const CreateRequest& request = g_createQueueStatic[0];
    EXPECT_EQ(request.initPosition.latitude, 52.31);
    EXPECT_EQ(request.initPosition.longitude, 4.77);
    EXPECT_EQ(request.initPosition.altitude, 0);
    EXPECT_EQ(request.initPosition.pitch, 0);
    EXPECT_EQ(request.initPosition.bank, 0);
    EXPECT_DOUBLE_EQ(request.initPosition.heading, 90.0);
    EXPECT_EQ(request.initPosition.onGround, 1U);
    EXPECT_EQ(request.initPosition.airspeed, 0U);
    EXPECT_EQ(request.liveryTitle, "KLM Boeing 737-800");
    EXPECT_EQ(request.hexid, 41U);
}

TEST_F(StaticCreation, TheArrivalSlotLiesFitHalfHoursBeforeNow)
{
    // Covers both sides of midnight: 3 - 3 = 0 is still the same Wednesday, while 0 - 1 becomes 47
    // of the day before. Only the first row also crosses from Monday back to Sunday.
    const struct {
        WeekSlot now;
        int32_t fit;
        WeekSlot arrival;
    } cases[] = {
        {{1, 2}, 5, {7, 45}}, {{3, 20}, 3, {3, 17}}, {{3, 3}, 3, {3, 0}}, {{4, 0}, 1, {3, 47}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now.toString());
        g_staticAircraft.clear();
        currentSlot = c.now;
        // An empty callsign is enough here, as the aircraft is then named after the counter and
        // the slot does not depend on the name.
        g_parkingPlan = {lf_entry("")};
        g_parkingPlan[0].fit = c.fit;
        gf_createNextStaticAircraft();
        ASSERT_EQ(g_staticAircraft.size(), 1U);
        EXPECT_EQ(g_staticAircraft[0].arrivalSlot, c.arrival);
    }
}

TEST_F(StaticCreation, ALiveAircraftAtTheStandOrNextToItDropsTheEntry)
{
    // Both the place and the phase count. A live aircraft parked or rolling in on the stand or its
    // neighbour prevents the creation; one that taxies with the same neighbouring stand does not,
    // and neither does one parked on B1, which overlaps nothing.
    const struct {
        const char* label;
        MovementPhase phase;
        int32_t liveStand;
        bool created;
        const char* line;
    } cases[] = {
        {"parked on the stand", MovementPhase::PARKED, 1, false,
         "A1      : no static parking for KLM1234, live aircraft KLM77 standing here"},
        {"entering the overlapping stand", MovementPhase::INTO_STAND, 2, false,
         "A1      : no static parking for KLM1234, live aircraft KLM77 is adjacent at A2, "
         "possibly colliding"},
        {"taxiing next to the stand", MovementPhase::TAXI, 2, true, nullptr},
        {"parked at a stand apart", MovementPhase::PARKED, 3, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Starts the log afresh, so that the counts below belong to this round alone.
        reopenLog();
        g_staticAircraft.clear();
        g_createQueueStatic.clear();
        g_liveAircraft = {liveAircraft(20001, "KLM77")};
        g_liveAircraft[0].phase = c.phase;
        g_liveAircraft[0].standId = c.liveStand;
        g_parkingPlan = {lf_entry("KLM1234", "", true, 1)};
        gf_createNextStaticAircraft();
        // The entry leaves the plan in either case, created or not, so a blocked stand cannot hold
        // up the entries before it.
        EXPECT_TRUE(g_parkingPlan.empty());
        EXPECT_EQ(g_staticAircraft.size(), c.created ? 1U : 0U);
        EXPECT_EQ(g_createQueueStatic.size(), c.created ? 1U : 0U);
        if (c.line != nullptr) {
            EXPECT_EQ(logCount(c.line), 1);
        }
        // Counts the common part of both messages, so a second line with the other reason would be
        // noticed as well.
        EXPECT_EQ(logCount("no static parking"), c.created ? 0 : 1);
    }
}

TEST_F(StaticCreation, AnEntryWithoutLiveryOrStandIsDropped)
{
    ParkingPlanEntry noLivery = lf_entry("EZY12", "", true);
    // Neither this airline nor this type occurs in the two liveries of the fixture, so no livery
    // can stand in for it.
    noLivery.airline = "EZY";
    noLivery.type = "EC35";
    g_parkingPlan = {noLivery};
    gf_createNextStaticAircraft();
    EXPECT_TRUE(g_parkingPlan.empty());
    EXPECT_TRUE(g_staticAircraft.empty());
    EXPECT_TRUE(g_createQueueStatic.empty());

    // This one has a livery, so what drops it is stand 9, which is not among the three loaded.
    g_parkingPlan = {lf_entry("KLM12", "", true, 9)};
    gf_createNextStaticAircraft();
    EXPECT_TRUE(g_parkingPlan.empty());
    EXPECT_TRUE(g_staticAircraft.empty());
    EXPECT_EQ(logCount("stand with id unknown not found"), 1);

    // Without loaded stands the plan waits.
    g_parkStands.clear();
    g_parkingPlan = {lf_entry("KLM12", "", true)};
    // Unlike an unknown stand number, an empty stand list says nothing against the entry, so it
    // must still be there for a later call.
    gf_createNextStaticAircraft();
    EXPECT_EQ(g_parkingPlan.size(), 1U);
}

TEST_F(StaticCreation, ALiveAircraftAppearingAtAStandDropsItsPlannedEntries)
{
    // The entries for stand 1 enclose the one for stand 2, so the removal has to work at both ends
    // of the list. KLM2 stays although A2 overlaps A1: only the exact stand number counts here.
    g_parkingPlan = {lf_entry("KLM1", "", true, 1), lf_entry("KLM2", "", true, 2),
                     lf_entry("KLM3", "", true, 1)};
    gf_dropPlannedAtStand(1);
    ASSERT_EQ(g_parkingPlan.size(), 1U);
    EXPECT_EQ(g_parkingPlan[0].callsign, "KLM2");
}

TEST_F(StaticCreation, MaxParkRemovesTheLongestParkedLiveAndTheEarliestStatic)
{
    // Ten live and three static aircraft face a limit of ten. The live ones alone only reach the
    // limit, so one of them goes only when the arriving aircraft is added as the eleventh. The
    // static ones come on top in each row, and one call removes a single one.
    const struct {
        const char* label;
        bool arriving;
        bool initialLoadOnly;
        bool liveRemoved;
        bool staticRemoved;
    } cases[] = {
        {"a live arrival already counted: at the limit", false, false, false, true},
        {"created standing: one over the limit", true, false, true, true},
        {"INITIAL_LOAD_ONLY keeps the live ones", true, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        reopenLog();
        g_liveAircraft.clear();
        g_staticAircraft.clear();
        INITIAL_LOAD_ONLY.current = c.initialLoadOnly;
        // The seventh, 20006, has stood for two hours, the others for 60 to 69 seconds. It is in
        // the middle of the list, so neither the first nor the last place can pass for the longest
        // parked.
        for (uint32_t i = 0; i < 10; ++i)
            addParkedLive(20000 + i, 1, i == 6 ? 7200 : 60 + i);
        addStatic(5, {3, 10});
        addStatic(6, {3, 4}); // the earliest
        addStatic(7, {3, 18});
        gf_checkMaxPark(c.arriving);
        for (const LiveAircraft& aircraft : g_liveAircraft)
            EXPECT_EQ(removed(aircraft), c.liveRemoved && aircraft.hexid == 20006)
                << aircraft.hexid;
        EXPECT_EQ(logCount("A1: KLM20006 max park exceeded, removed"), c.liveRemoved ? 1 : 0);
        for (const StaticAircraft& aircraft : g_staticAircraft)
            EXPECT_EQ(removed(aircraft), c.staticRemoved && aircraft.hexid == 6)
                << aircraft.hexid;
    }
}

TEST_F(StaticCreation, MaxParkCountsStaticsInTheSimulatorOnly)
{
    windowState.maxPark = 2;
    // One live aircraft and the arriving one make two, just the limit. If the two requested static
    // aircraft counted, it would be exceeded.
    addParkedLive(20001, 1, 60);
    addStatic(5, {3, 4}, SimObjectState::CREATE_REQUESTED);
    addStatic(6, {3, 6}, SimObjectState::CREATE_REQUESTED);
    gf_checkMaxPark(true);
    EXPECT_FALSE(removed(g_staticAircraft[0]) || removed(g_staticAircraft[1]));
    EXPECT_FALSE(removed(g_liveAircraft[0]));

    // Counted now, but the earliest is still on its way in: nothing goes.
    addStatic(7, {3, 8});
    // Slot 4 belongs to an aircraft still being created, so it cannot go, and the later one in the
    // simulator, with slot 8, is not taken in its place.
    gf_checkMaxPark(true);
    for (const StaticAircraft& aircraft : g_staticAircraft)
        EXPECT_FALSE(removed(aircraft)) << aircraft.hexid;
}

TEST_F(StaticCreation, MaxParkTakesSundayBeforeMonday)
{
    windowState.maxPark = 1;
    // Seen from Wednesday, the current day of the fixture, Sunday lies further back than Monday.
    // Ordered by plain day numbers, Monday's half-hour 0 would be the earliest and the wrong one
    // would go. Although three stand against a limit of one, a single call removes one.
    addStatic(5, {1, 1});
    addStatic(6, {7, 46});
    addStatic(7, {1, 0});
    gf_checkMaxPark(false);
    EXPECT_FALSE(removed(g_staticAircraft[0]));
    EXPECT_TRUE(removed(g_staticAircraft[1]));
    EXPECT_FALSE(removed(g_staticAircraft[2]));
}

TEST_F(StaticCreation, TheRenewalRemovesTheLongestParkedLiveAircraft)
{
    // Zero and negative counts remove nothing. Two takes 20002 after an hour and 20000 after ten
    // minutes; five takes the three that are parked and stops there, leaving the taxiing one
    // alone.
    const struct {
        int64_t count;
        std::vector<uint32_t> removedHexids;
    } cases[] = {{0, {}}, {-1, {}}, {2, {20002, 20000}}, {5, {20000, 20001, 20002}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        reopenLog();
        g_liveAircraft.clear();
        addParkedLive(20000, 1, 600);
        addParkedLive(20001, 2, 60);
        addParkedLive(20002, 3, 3600);
        g_liveAircraft.push_back(liveAircraft(20003, "KLM20003"));
        g_liveAircraft.back().phase = MovementPhase::TAXI;
        gf_removeLongestParkedLive(c.count);
        for (const LiveAircraft& aircraft : g_liveAircraft) {
            const bool expected = std::ranges::find(c.removedHexids, aircraft.hexid) !=
                                  c.removedHexids.end();
            EXPECT_EQ(removed(aircraft), expected) << aircraft.hexid;
        }
        // The longest parked goes first, so its line appears in each round that removes something
        // at all.
        EXPECT_EQ(logCount("live parked KLM20002"), c.count > 0 ? 1 : 0);
        EXPECT_EQ(logCount(" removed"), static_cast<int64_t>(c.removedHexids.size()));
    }
    // Outside the loop the log holds only the last round, since each round reopened it. Aircraft
    // 20002 stands on stand 3, which the log names B1.
    EXPECT_EQ(logCount(" at B1 removed"), 1);
}

} // namespace
