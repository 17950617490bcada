// The traffic tick: its rates of removals and creations, the intake of traffic records into live
// aircraft and their positions handed to the outbox, and the containers' start and reset.

#include "engine/object_id_display.h"
#include "engine/traffic_engine.h"
#include "feed/qnh_reader.h"
#include "feed/traffic_queue.h"
#include "foundation/clock.h"
#include "foundation/folders.h"
#include "foundation/window_state.h"
#include "parking/park_airport.h"
#include "settings/settings_keys.h"
#include "tests/engine/engine_fixture.h"

#include <map>
#include <numbers>
#include <mutex>
#include <optional>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace {

using engine_test::EngineTest;
using engine_test::gf_airborneRecord;
using engine_test::gf_createRequest;
using engine_test::gf_groundRecord;
using engine_test::gf_liveAircraft;
using engine_test::gf_outboxCreates;
using engine_test::gf_outboxRemovals;
using engine_test::gf_tickUntil;

// Each helper takes the mutex that guards the shared state it touches. The position list is
// returned as a copy, so the lock is no longer needed once the call is over.
class TrafficTick : public EngineTest {
protected:
    static void setParkAirport(std::optional<double> elevation)
    {
        const std::lock_guard lock(parkAirportMutex);
        // Without an elevation the default-built value stands for no park airport; its empty icao
        // is what the reset test looks for.
        currentParkAirport = elevation ? ParkAirportInUse{"EDDF", 50.03, 8.57, *elevation, "FRA"}
                                       : ParkAirportInUse{};
    }

    // The list the simulator thread sends next.
    static std::vector<PositionRecord> sendingPositions()
    {
        const std::lock_guard lock(simOutbox.guard);
        // Two lists take turns: with filling at 0 this reads list 1, with filling at 1 it reads
        // list 0, so the list still being filled is never looked at.
        return simOutbox.positions[simOutbox.filling ^ 1];
    }
};

// Starting at 1001 puts the first removal at 1010 and the first creation at 1050. The loop runs
// through 1250, a creation tick that finds both creation queues empty, so an entry sent twice
// would show up as well.
TEST_F(TrafficTick, RemovalsGoEveryTenTicksAndCreationsEveryFiftyLiveBeforeStatic)
{
    g_trafficTick = 1001;
    g_removalQueue = {11, 12, 13};
    g_createQueueLive = {gf_createRequest("L1", 20001), gf_createRequest("L2", 20002),
                         gf_createRequest("L3", 20003)};
    g_createQueueStatic = {gf_createRequest("S1*", 7)};

    std::map<int32_t, uint32_t> removedAt;
    std::map<int32_t, std::string> createdAt;
    while (g_trafficTick.load() <= 1250) {
        // Read before the call, because the call moves the clock on: the maps are keyed by the
        // tick that was handled, not by the next one.
        const int32_t tick = g_trafficTick.load();
        // The outbox is not emptied here, so its growth across one call tells whether that tick
        // sent something. Two entries in one tick would leave only the last in the map and fail
        // the comparison.
        const std::size_t removals = gf_outboxRemovals().size();
        const std::size_t creates = gf_outboxCreates().size();
        gf_trafficTick();
        if (gf_outboxRemovals().size() > removals)
            removedAt[tick] = gf_outboxRemovals().back();
        if (gf_outboxCreates().size() > creates)
            createdAt[tick] = gf_outboxCreates().back().callsign;
    }
    EXPECT_EQ(removedAt, (std::map<int32_t, uint32_t>{{1010, 11}, {1020, 12}, {1030, 13}}));
    EXPECT_EQ(createdAt, (std::map<int32_t, std::string>{
                             {1050, "L1"}, {1100, "L2"}, {1150, "L3"}, {1200, "S1*"}}));
}

// Two reports of one aircraft: the second is the first with another speed, heading and time, and
// taken tells whether it must join the stream. The extrapolating flag comes last with a default,
// so only the row that needs it names it.
struct IntakeCase {
    const char* name;
    bool airborne;
    double firstSpeed, firstHeading;
    double secondSpeed, secondHeading;
    double seconds; // report time after the first
    bool taken;
    bool extrapolating = false;
};

// Pairs of rows bracket the limits. A report 1.0 s newer comes too soon, while 1.1 s is enough at
// 100 kt. An unchanged course is dropped after 2.5 s and taken after 3.5 s at 300 kt; at 10 kt
// these are 3 and 5 s, when standing 14 and 16 s. A turn of 3 degrees at 10 kt or 1.5 at 300 kt,
// or a running extrapolation, lets the report in sooner. Speed jumps such as 3 to 85 kt are
// refused.
TEST_F(TrafficTick, ARecordOfAKnownAircraftIsDroppedWhenItTellsNothingNew)
{
    const IntakeCase cases[] = {
        {"the same report time", true, 100, 90, 100, 90, 0.0, false},
        {"an earlier report", true, 100, 90, 100, 90, -5.0, false},
        {"a second later", true, 100, 90, 100, 90, 1.0, false},
        {"1.1 s later", true, 100, 90, 100, 90, 1.1, true},
        {"100 kt then 1000 kt", true, 100, 90, 1000, 180, 5.0, false},
        {"3 kt then 85 kt", false, 3, 90, 85, 180, 5.0, false},
        {"3 kt then 79 kt", false, 3, 90, 79, 180, 5.0, true},
        {"85 kt then standing", false, 85, 90, 0, 180, 5.0, false},
        {"straight on at 10 kt for 3 s", false, 10, 90, 10, 90, 3.0, false},
        {"straight on at 10 kt for 5 s", false, 10, 90, 10, 90, 5.0, true},
        {"turning at 10 kt for 3 s", false, 10, 90, 10, 93, 3.0, true},
        {"extrapolating at 10 kt for 3 s", false, 10, 90, 10, 90, 3.0, true, true},
        {"standing for 14 s", false, 0, 90, 0, 90, 14.0, false},
        {"standing for 16 s", false, 0, 90, 0, 90, 16.0, true},
        {"straight on at 300 kt for 2.5 s", true, 300, 90, 300, 90, 2.5, false},
        {"straight on at 300 kt for 3.5 s", true, 300, 90, 300, 90, 3.5, true},
        {"turning at 300 kt for 2.5 s", true, 300, 90, 300, 91.5, 2.5, true},
    };
    for (const IntakeCase& test : cases) {
        SCOPED_TRACE(test.name);
        // An empty list makes the first record of each case open a new aircraft instead of being
        // measured against the one of the case before.
        g_liveAircraft.clear();
        TrafficRecord first = test.airborne ? gf_airborneRecord() : gf_groundRecord();
        first.sample.groundSpeed = test.firstSpeed;
        first.sample.heading = test.firstHeading;
        // Copied after the edits, so that the row's values and the small step in longitude alone
        // set the two reports apart.
        TrafficRecord second = first;
        // A little farther on: a report at the very same place says the aircraft stands still.
        second.sample.lon += 0.001;
        second.sample.groundSpeed = test.secondSpeed;
        second.sample.heading = test.secondHeading;
        second.timestamp = first.timestamp + test.seconds;
        queue(first);
        gf_trafficTick();
        ASSERT_EQ(g_liveAircraft.size(), 1u);
        // Written between the two ticks, after the first has made the aircraft and before the
        // second judges the new report.
        g_liveAircraft[0].extrapolationCount = test.extrapolating ? 3 : 0;
        queue(second);
        gf_trafficTick();
        ASSERT_EQ(g_liveAircraft.size(), 1u);
        EXPECT_EQ(g_liveAircraft[0].stream.size(), test.taken ? 2u : 1u);
        // A dropped report must leave the time alone too, so that the next one is measured against
        // the last report taken. For the report 5 s earlier this means that the time does not run
        // back.
        EXPECT_DOUBLE_EQ(g_liveAircraft[0].lastTimestamp,
                         test.taken ? second.timestamp : first.timestamp);
    }
}

TEST_F(TrafficTick, ARecordOfAnAircraftOnItsWayOutIsConsumedAndDropped)
{
    for (const auto state : {SimObjectState::RECREATE, SimObjectState::REMOVE_REQUESTED}) {
        SCOPED_TRACE(static_cast<int>(state));
        g_liveAircraft.clear();
        g_liveAircraft.push_back(gf_liveAircraft(gf_airborneRecord(), state, 7));
        TrafficRecord later = gf_airborneRecord();
        later.timestamp += 10;
        queue(later);
        gf_trafficTick();
        // One aircraft means that the record opened no second one beside it; one sample means that
        // it did not extend the stream of the old one.
        ASSERT_EQ(g_liveAircraft.size(), 1u);
        EXPECT_EQ(g_liveAircraft[0].stream.size(), 1u);
    }
}

TEST_F(TrafficTick, TwoRecordsAreTakenEachTick)
{
    for (uint32_t hexid : {0x400001u, 0x400002u, 0x400003u}) {
        TrafficRecord record = gf_airborneRecord(hexid);
        // The callsigns must differ, here DLH5, DLH6 and DLH7: records with one callsign and type
        // under several hexids could be taken for a single known flight and make no further
        // aircraft.
        record.callsign = fmt::format("DLH{}", hexid % 10);
        queue(record);
    }
    gf_trafficTick();
    EXPECT_EQ(g_liveAircraft.size(), 2u);
    // The third record is not lost: it waits in the queue for the next tick.
    EXPECT_EQ(g_trafficQueue.size(), 1u);
    gf_trafficTick();
    EXPECT_EQ(g_liveAircraft.size(), 3u);
    EXPECT_TRUE(g_trafficQueue.empty());
}

// An unknown or empty type is replaced through the registration: XXXX with D-AIPA becomes A320,
// but with N123AB nothing is found and no aircraft is made. The switch of the category can bar the
// aircraft next. With a park airport at 1000 ft, 1100 ft is too low and 1200 ft passes, while
// altitude 0 counts as on the ground and passes although it lies below the field.
TEST_F(TrafficTick, ANewRecordMakesALiveAircraftOnlyWhenItsTypeCategoryAndAltitudeAllowIt)
{
    const struct {
        const char* name;
        const char* type;
        const char* registration;
        double altitude;
        std::optional<double> parkElevation;
        // Turned off for this case alone; nullptr leaves all switches as they are.
        CheckboxParameter* switchedOff;
        const char* madeType; // nullptr: no aircraft is made
    } cases[] = {
        {"a valid type", "A320", "D-AIPA", 12000, {}, nullptr, "A320"},
        {"an unknown type of a registered aircraft", "XXXX", "D-AIPA", 12000, {}, nullptr,
         "A320"},
        {"no type, a registered aircraft", "", "D-AIPA", 12000, {}, nullptr, "A320"},
        {"an unknown type, no registration record", "XXXX", "N123AB", 12000, {}, nullptr,
         nullptr},
        {"a light aircraft", "C172", "D-EFGH", 12000, {}, nullptr, "C172"},
        {"a light aircraft without LIGHT_AIRCRAFT", "C172", "D-EFGH", 12000, {},
         &LIGHT_AIRCRAFT, nullptr},
        {"a helicopter without HELICOPTERS", "EC35", "", 12000, {}, &HELICOPTERS, nullptr},
        {"a fighter without HIGH_PERF_AIRCRAFT", "F16", "", 12000, {}, &HIGH_PERF_AIRCRAFT,
         nullptr},
        {"a business jet whatever is off", "LJ35", "", 12000, {}, &LIGHT_AIRCRAFT, "LJ35"},
        {"100 ft above the park airport", "A320", "", 1100, 1000.0, nullptr, nullptr},
        {"200 ft above the park airport", "A320", "", 1200, 1000.0, nullptr, "A320"},
        {"1100 ft without a park airport", "A320", "", 1100, {}, nullptr, "A320"},
        {"on the ground at the park airport", "A320", "", 0, 1000.0, nullptr, "A320"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        g_liveAircraft.clear();
        // Set in each case, also to none, or the airport of the case before would go on judging
        // the altitudes.
        setParkAirport(test.parkElevation);
        if (test.switchedOff)
            test.switchedOff->current = false;
        TrafficRecord record = gf_airborneRecord();
        record.type = test.type;
        record.registration = test.registration;
        record.sample.altitude = test.altitude;
        queue(record);
        gf_trafficTick();
        // Restored before the checks, because the switch is global and both the continue and a
        // failing ASSERT below leave the case early.
        if (test.switchedOff)
            test.switchedOff->current = true;
        if (!test.madeType) {
            EXPECT_TRUE(g_liveAircraft.empty());
            continue;
        }
        ASSERT_EQ(g_liveAircraft.size(), 1u);
        const LiveAircraft& made = g_liveAircraft[0];
        EXPECT_EQ(made.type, test.madeType);
        EXPECT_EQ(made.hexid, record.hexid);
        EXPECT_EQ(made.coupledCallsign1, "DLH4AB");
        // The record alone gives no simulator object; the creation is a later step with states of
        // its own.
        EXPECT_EQ(made.simState, SimObjectState::NONE);
        // The turn rate starts from the ground value even for an airborne record.
        EXPECT_DOUBLE_EQ(made.turnRate, made.groundTurnRate);
    }
}

// The second record has the callsign and type of the first and no registration, so it counts as
// the same flight despite its hexid. The third has another type, B744 against A320, and becomes an
// aircraft of its own. One tick is enough for both, since it takes two records.
TEST_F(TrafficTick, AnotherHexidOfAKnownFlightMakesNoAircraft)
{
    queue(gf_airborneRecord(0x400001));
    gf_trafficTick();
    TrafficRecord other = gf_airborneRecord(0x400002);
    other.registration = "";
    queue(other);
    other.type = "B744";
    other.hexid = 0x400003;
    queue(other);
    gf_trafficTick();
    ASSERT_EQ(g_liveAircraft.size(), 2u);
    EXPECT_EQ(g_liveAircraft[1].hexid, 0x400003u);
}

TEST_F(TrafficTick, ALiveAircraftIsMadeFromARecordAndItsPositionGoesOutEveryTick)
{
    queue(gf_airborneRecord());
    gf_trafficTick();
    ASSERT_EQ(g_liveAircraft.size(), 1u);
    // The reference stays valid over the later ticks because they neither add nor remove an
    // aircraft.
    LiveAircraft& aircraft = g_liveAircraft[0];
    EXPECT_EQ(aircraft.category, AircraftCategory::LARGE);
    EXPECT_DOUBLE_EQ(aircraft.maxClimbPerTick, 0.6);
    EXPECT_DOUBLE_EQ(aircraft.standEntrySpeed, 4.0);
    EXPECT_EQ(logLinesWith("new live aircraft").size(), 1u);
    // The check before counts the message in any form, this one pins the padding of its columns;
    // together they allow a single line.
    EXPECT_EQ(logLinesWith("DLH4AB   D-AIPA   FRA->LHR     A320 new live aircraft ").size(), 1u);
    // An aircraft without an object in the simulator sends no position.
    EXPECT_TRUE(sendingPositions().empty());

    // As the creation leaves it once its object has been started.
    aircraft.simState = SimObjectState::IN_SIM;
    aircraft.objectId = 7;
    aircraft.pose.latitude = 50.1;
    aircraft.pose.heading = 1.5;
    // Ticks without a new report still send the position. The size stays at 1 because each tick's
    // list starts afresh. The heading goes out as it stands, 1.5, whereas a creation request turns
    // it into degrees.
    for (int i = 0; i < 3; ++i) {
        gf_trafficTick();
        const std::vector<PositionRecord> positions = sendingPositions();
        ASSERT_EQ(positions.size(), 1u);
        EXPECT_EQ(positions[0].objectId, 7u);
        EXPECT_DOUBLE_EQ(positions[0].latitude, 50.1);
        EXPECT_DOUBLE_EQ(positions[0].heading, 1.5);
    }
}

// With the switch on, a new name needs a new object: object 7 is queued for removal and the
// aircraft waits to be created again. With it off, object 7 lives on under the new callsign and
// the report joins the stream as usual.
TEST_F(TrafficTick, ACallsignChangeInTheSimulatorCreatesTheAircraftAnewOnlyWithGuidChanges)
{
    for (const bool guidChanges : {true, false}) {
        SCOPED_TRACE(guidChanges);
        GUID_CHANGES.current = guidChanges;
        g_liveAircraft.clear();
        g_removalQueue.clear();
        g_liveAircraft.push_back(gf_liveAircraft(gf_airborneRecord(), SimObjectState::IN_SIM, 7));
        g_liveAircraft[0].phase = MovementPhase::AIRBORNE;
        g_liveAircraft[0].pose.heading = 1.25;
        // The display follows this aircraft by callsign and by object id. When the object is given
        // up, the id must fall to 0 while the callsign moves on to the new name.
        g_shownObjectId = 7;
        CALLSIGN_2_OBJECTID.assign("DLH4AB");
        TrafficRecord renamed = gf_airborneRecord();
        renamed.callsign = "DLH5CD";
        // Moved on and 10 s newer, so that the intake has no cause to drop the report as telling
        // nothing new.
        renamed.sample.lon += 0.01;
        renamed.timestamp += 10;
        queue(renamed);
        gf_trafficTick();
        const LiveAircraft& aircraft = g_liveAircraft[0];
        EXPECT_EQ(aircraft.callsign, "DLH5CD");
        EXPECT_EQ(aircraft.coupledCallsign1, "DLH5CD");
        if (guidChanges) {
            EXPECT_EQ(aircraft.simState, SimObjectState::RECREATE);
            EXPECT_EQ(g_removalQueue, std::deque<uint32_t>{7});
            // The heading of the present pose is put aside for the new object.
            EXPECT_TRUE(aircraft.recreateHeadingSet);
            EXPECT_DOUBLE_EQ(aircraft.recreateHeading, 1.25);
            // The report's sample is not kept; the new object starts at the present pose.
            ASSERT_EQ(aircraft.stream.size(), 2u);
            EXPECT_EQ(aircraft.stream[0].dueTick, g_trafficTick.load());
            EXPECT_EQ(g_shownObjectId, 0u);
            EXPECT_EQ(CALLSIGN_2_OBJECTID.get(), "DLH5CD");
        } else {
            EXPECT_EQ(aircraft.simState, SimObjectState::IN_SIM);
            EXPECT_TRUE(g_removalQueue.empty());
            // The first sample and the one of the report, which is kept here.
            EXPECT_EQ(aircraft.stream.size(), 2u);
            EXPECT_EQ(g_shownObjectId, 7u);
        }
    }
    // The last pass left the global switch off, and later tests would find it so.
    GUID_CHANGES.current = true;
}

TEST_F(TrafficTick, TheRequestOfTheLastDecidedAircraftIsBuiltFromItsPose)
{
    // From 1001 neither of the two ticks reaches 1050, where a creation would take the request out
    // of the queue before the checks.
    g_trafficTick = 1001;
    for (uint32_t hexid : {0x400001u, 0x400002u}) {
        LiveAircraft aircraft =
            gf_liveAircraft(gf_airborneRecord(hexid), SimObjectState::CREATE_REQUESTED);
        // The third value is the pitch and the fifth the heading, both in radians.
        aircraft.pose = {50.1, 8.6, -0.05, 0.1, std::numbers::pi, 9000, -10, 250};
        aircraft.liveryTitle = "Airbus A320 Lufthansa";
        g_liveAircraft.push_back(std::move(aircraft));
    }
    g_liveAircraft[0].eraseMark = true;
    // Both wait for a request. The tick takes the last entry, so 0x400002 comes first, and the
    // marked 0x400001 is left for the tick after.
    g_toCreateHexids = {0x400001, 0x400002};
    gf_trafficTick();
    ASSERT_EQ(g_createQueueLive.size(), 1u);
    const CreateRequest& request = g_createQueueLive.front();
    EXPECT_EQ(request.hexid, 0x400002u);
    EXPECT_EQ(request.callsign, "DLH4AB");
    EXPECT_EQ(request.liveryTitle, "Airbus A320 Lufthansa");
    EXPECT_DOUBLE_EQ(request.initPosition.latitude, 50.1);
    EXPECT_DOUBLE_EQ(request.initPosition.altitude, 9000);
    // The request holds degrees: pi becomes 180, and the pitch of -0.05 about -2.865. The
    // tolerance covers the rounding of the conversion.
    EXPECT_NEAR(request.initPosition.heading, 180.0, 1e-9);
    EXPECT_NEAR(request.initPosition.pitch, -0.05 * 57.29577951308232, 1e-9);
    EXPECT_EQ(request.initPosition.onGround, 0u);
    // The marked aircraft went at the end of the tick and gets no request.
    gf_trafficTick();
    EXPECT_EQ(g_createQueueLive.size(), 1u);
    ASSERT_EQ(g_liveAircraft.size(), 1u);
    EXPECT_EQ(g_liveAircraft[0].hexid, 0x400002u);
}

TEST_F(TrafficTick, TheResetEmptiesTheRunsContainersButKeepsTheClock)
{
    queue(gf_airborneRecord(0x400001));
    gf_trafficTick();
    // No tick follows, so this record stays queued while the first has become an aircraft: both
    // containers hold something for the reset to clear.
    queue(gf_airborneRecord(0x400002));
    g_removalQueue = {5};
    g_toCreateHexids = {1};
    g_createQueueLive = {gf_createRequest("L1", 20001)};
    g_blockedCallsigns = {"DLH4AB_"};
    g_newLiveCheckList = {0x400001};
    windowState.liveCountShown = 3;
    // Any value but 1013 would do: it shows whether the reset puts the default back.
    currentQnh = 990;
    setParkAirport(364.0);
    testing_support::writeFile(paths::callsign2ObjectId, "old");

    const int32_t clock = g_trafficTick.load();
    gf_resetTraffic();
    EXPECT_TRUE(g_liveAircraft.empty());
    EXPECT_TRUE(g_trafficQueue.empty());
    EXPECT_TRUE(g_removalQueue.empty());
    EXPECT_TRUE(g_toCreateHexids.empty());
    EXPECT_TRUE(g_createQueueLive.empty());
    EXPECT_TRUE(g_blockedCallsigns.empty());
    // The check list is the exception: its entry outlives the reset.
    EXPECT_EQ(g_newLiveCheckList.size(), 1u);
    EXPECT_EQ(windowState.liveCountShown.load(), 0);
    EXPECT_EQ(currentQnh.load(), 1013);
    EXPECT_TRUE(currentParkAirport.icao.empty());
    EXPECT_FALSE(std::filesystem::exists(paths::callsign2ObjectId));
    EXPECT_EQ(g_trafficTick.load(), clock);

    // Written again because the reset has deleted it; otherwise the deletion at the start could
    // not be seen.
    testing_support::writeFile(paths::callsign2ObjectId, "old");
    gf_startTraffic();
    EXPECT_FALSE(std::filesystem::exists(paths::callsign2ObjectId));
    // With this room reserved, adding aircraft moves none of the others in memory until 512 are
    // held.
    EXPECT_GE(g_liveAircraft.capacity(), 512u);
}

} // namespace
