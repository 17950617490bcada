// The simulator's reports acted on by the engine: the follow-up of a new object until its start
// (the start events as the simulator stand-in receives them), removed and refused objects, the
// static aircraft's confirmation, the centre-of-gravity and ground data; and the neighbours of
// the live identity: static twins, the object ids shown and written, the automatic radius.

#include "airportdata/loaded_airport.h"
#include "engine/auto_range.h"
#include "engine/failed_liveries.h"
#include "engine/identity_conflicts.h"
#include "engine/object_id_display.h"
#include "engine/traffic_engine.h"
#include "foundation/errors.h"
#include "foundation/folders.h"
#include "foundation/week_slots.h"
#include "foundation/status_line.h"
#include "foundation/window_state.h"
#include "platform/simconnect/simulator_control.h"
#include "settings/settings_keys.h"
#include "simlink/flight_plans.h"
#include "simlink/sim_client.h"
#include "simlink/sim_definitions.h"
#include "simlink/sim_inbox.h"
#include "tests/engine/engine_fixture.h"

#include <array>
#include <filesystem>
#include <functional>
#include <mutex>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace {

using engine_test::EngineTest;
using engine_test::gf_airborneRecord;
using engine_test::gf_groundRecord;
using engine_test::gf_liveAircraft;
using engine_test::gf_outboxEvents;
using engine_test::gf_staticAircraft;

constexpr double radiansPerDegree = std::numbers::pi / 180.0;
// The identity of the default records. A creation report finds its aircraft by it, so a test with
// several aircraft has to give the others different values.
constexpr uint32_t hexid = 0x484000;

// One call is one pass over the inbox and the follow-ups. Follow-ups count passes, not time, so
// tests state exactly how many they run.
void lf_drain(int times)
{
    for (int i = 0; i < times; ++i)
        gf_drainSimEvents();
}

// Adds an aircraft as it is between the request for its object and the simulator's answer:
// CREATE_REQUESTED and still without an object id.
LiveAircraft& lf_requested(TrafficRecord record)
{
    return g_liveAircraft.emplace_back(
        gf_liveAircraft(std::move(record), SimObjectState::CREATE_REQUESTED));
}

// Queues the simulator's answer to a creation request. It names the new object and, by the id, the
// aircraft it was made for; nothing changes until the next drain.
void lf_created(uint32_t objectId, uint32_t id = hexid, double height = 11000)
{
    gf_pushSimEvent({objectId, static_cast<int32_t>(id), 0, InboxKind::LIVE_CREATED, 0, height});
}

class SimEvents : public EngineTest {};

TEST_F(SimEvents, ANewLiveObjectIsFollowedForTwoHundredPassesThenStarted)
{
    lf_requested(gf_airborneRecord());
    lf_created(55);
    lf_drain(1);
    EXPECT_EQ(g_liveAircraft[0].objectId, 55u);
    EXPECT_DOUBLE_EQ(g_liveAircraft[0].heightAboveGround, 11000);
    // The first pass took in the report, and the follow-up lasts 200 passes after that. These 199
    // make 200 in all, one short of the start, which comes with the 201st.
    lf_drain(199);
    EXPECT_EQ(g_liveAircraft[0].simState, SimObjectState::CREATE_REQUESTED);
    lf_drain(1);
    EXPECT_EQ(g_liveAircraft[0].simState, SimObjectState::IN_SIM);
    EXPECT_TRUE(simInbox.followUps.empty());
}

TEST_F(SimEvents, AnAircraftGoneDuringItsFollowUpIsNeverStartedNorIsItsSuccessor)
{
    lf_requested(gf_airborneRecord());
    lf_created(55);
    lf_drain(10);
    gf_pushSimEvent({55, 0, 0, InboxKind::OBJECT_REMOVED, 0, 0});
    lf_drain(1);
    ASSERT_TRUE(g_liveAircraft.empty());
    // The successor has the same hexid as the aircraft that went. A follow-up that looked only at
    // the hexid would start it on behalf of object 55.
    LiveAircraft& successor = lf_requested(gf_airborneRecord());
    // More than the rest of the first follow-up, which had run for about ten passes. It has to end
    // without starting anything.
    lf_drain(200);
    EXPECT_EQ(successor.simState, SimObjectState::CREATE_REQUESTED);
    EXPECT_TRUE(simInbox.followUps.empty());

    lf_created(56);
    // One pass for the report of object 56 and 200 for its follow-up.
    lf_drain(201);
    EXPECT_EQ(successor.simState, SimObjectState::IN_SIM) << "its own object starts it";
}

TEST_F(SimEvents, OneToBeRemovedWhenCreatedIsStartedAndAtOnceQueuedForRemoval)
{
    // The wish to remove it came before there was an object to remove. It is kept in this flag and
    // carried out only when the follow-up is over, as object 55 then has an id for the queue.
    lf_requested(gf_airborneRecord()).removeWhenCreated = true;
    lf_created(55);
    lf_drain(201);
    EXPECT_EQ(g_liveAircraft[0].simState, SimObjectState::REMOVE_REQUESTED);
    EXPECT_EQ(g_removalQueue, std::deque<uint32_t>{55});
}

TEST_F(SimEvents, AForeignOrUnknownReportChangesNothing)
{
    lf_requested(gf_airborneRecord());
    // No aircraft has this hexid, and no aircraft has object 61 either. Neither report may leave a
    // follow-up behind or give its object to the aircraft that is waiting.
    lf_created(60, 0x999999);
    gf_pushSimEvent({61, 0, 0, InboxKind::OBJECT_REMOVED, 0, 0});
    lf_drain(1);
    EXPECT_EQ(g_liveAircraft.size(), 1u);
    EXPECT_EQ(g_liveAircraft[0].objectId, 0u);
    EXPECT_TRUE(simInbox.followUps.empty());
}

TEST_F(SimEvents, ARemovedObjectEndsItsRecordExceptARecreationAndDeletesItsFlightPlan)
{
    ASSERT_TRUE(gf_createFlightPlanFolder());
    // With this setting off the plan is written to a file that stays until the object is removed,
    // which gives the test a file to look for.
    MSFS_2020.current = false;
    lf_requested(gf_airborneRecord());
    lf_created(55);
    lf_drain(1);
    const auto plan = flightPlanFolder / gf_flightPlanFileName(55);
    ASSERT_TRUE(g_liveAircraft[0].planWritten) << "written, not handed over, for MSFS 2024";
    ASSERT_TRUE(std::filesystem::exists(plan));

    // In state RECREATE the removal of object 66 is part of exchanging the object, not the end of
    // the aircraft. Its record must survive the same report that erases the record of object 55.
    LiveAircraft& again = g_liveAircraft.emplace_back(
        gf_liveAircraft(gf_airborneRecord(0x484001), SimObjectState::RECREATE, 66));
    gf_pushSimEvent({66, 0, 0, InboxKind::OBJECT_REMOVED, 0, 0});
    gf_pushSimEvent({55, 0, 0, InboxKind::OBJECT_REMOVED, 0, 0});
    lf_drain(1);
    ASSERT_EQ(g_liveAircraft.size(), 1u);
    EXPECT_EQ(again.hexid, 0x484001u);
    // Back to NONE and without an object id, so the aircraft can be requested anew. The throttle
    // index is reset as well, because the new object has not been sent any throttle yet.
    EXPECT_EQ(g_liveAircraft[0].simState, SimObjectState::NONE);
    EXPECT_EQ(g_liveAircraft[0].objectId, 0u);
    EXPECT_TRUE(g_liveAircraft[0].recreated);
    EXPECT_EQ(g_liveAircraft[0].throttleIndex, noThrottleSent);
    EXPECT_FALSE(std::filesystem::exists(plan));
    gf_removeFlightPlanFolder();
}

// A report whose handling fails is not handled again; the reports behind it are.
TEST_F(SimEvents, AFailingReportLeavesTheInboxAndTheOnesBehindItWait)
{
    ASSERT_TRUE(gf_createFlightPlanFolder());
    LiveAircraft& removed = g_liveAircraft.emplace_back(
        gf_liveAircraft(gf_airborneRecord(0x484001), SimObjectState::REMOVE_REQUESTED, 55));
    // Makes the removal try to delete the plan, which is the step that fails here.
    removed.planWritten = true;
    // A folder with something in it where the flight-plan file should be: it cannot be deleted.
    std::filesystem::create_directories(flightPlanFolder / gf_flightPlanFileName(55) / "x");
    lf_requested(gf_airborneRecord());
    gf_pushSimEvent({55, 0, 0, InboxKind::OBJECT_REMOVED, 0, 0});
    lf_created(56);
    EXPECT_THROW(gf_drainSimEvents(), std::filesystem::filesystem_error);
    // The exception ended the first pass, so the creation report behind the failing one was not
    // handled and still waits.
    EXPECT_EQ(g_liveAircraft[1].objectId, 0u);
    // The failing report was taken out of the inbox although its handling threw. If it had stayed,
    // this pass would throw again and the creation of object 56 would never be handled.
    EXPECT_NO_THROW(gf_drainSimEvents());
    EXPECT_EQ(g_liveAircraft[1].objectId, 56u);
    // The directory made above is not empty, so the whole tree has to be deleted.
    std::filesystem::remove_all(flightPlanFolder);
}

TEST_F(SimEvents, TheStaticCentreOfGravityAndTheGroundDataCorrectTheLiveAircraft)
{
    LiveAircraft& aircraft = g_liveAircraft.emplace_back(
        gf_liveAircraft(gf_groundRecord(), SimObjectState::IN_SIM, 55));
    aircraft.staticCgHeight = 8;
    // A report with an implausible height is dropped as a whole: its pitch of 3 degrees is not
    // taken over either, and a log line tells of it.
    gf_pushSimEvent({55, 0, 0, InboxKind::STATIC_CG, 0.5, 3 * radiansPerDegree});
    lf_drain(1);
    EXPECT_DOUBLE_EQ(aircraft.staticCgHeight, 8) << "0.5 ft is no centre of gravity";
    EXPECT_DOUBLE_EQ(aircraft.staticPitch, 0.7 * radiansPerDegree);
    EXPECT_EQ(logLinesWith("static CG 0.5ft wrong?").size(), 1u);

    gf_pushSimEvent({55, 0, 0, InboxKind::STATIC_CG, 9.5, 1 * radiansPerDegree});
    aircraft.onGround = true;
    // The ground data give 364 for the ground and 9.5 for the height above it. For an aircraft on
    // the ground the pose is put at their sum, 373.5.
    gf_pushSimEvent({55, 1, 0, InboxKind::AIRCRAFT_NEARBY, 364, 9.5});
    lf_drain(1);
    EXPECT_DOUBLE_EQ(aircraft.staticCgHeight, 9.5);
    EXPECT_DOUBLE_EQ(aircraft.staticPitch, 1 * radiansPerDegree);
    EXPECT_DOUBLE_EQ(aircraft.heightAboveGround, 9.5);
    EXPECT_DOUBLE_EQ(aircraft.pose.altitude, 373.5);
}

TEST_F(SimEvents, ABlockedCallsignIsErasedBeforeCreationAndRemovedFromTheSimulator)
{
    g_liveAircraft.push_back(gf_liveAircraft(gf_airborneRecord(0x484001)));
    g_liveAircraft.push_back(gf_liveAircraft(gf_airborneRecord(0x484002), SimObjectState::IN_SIM,
                                             55));
    // The report names the aircraft by hexid and carries object id 0, so it also reaches one that
    // has no object yet.
    gf_pushSimEvent({0, 0x484001, 0, InboxKind::BLOCKED_CALLSIGN, 0, 0});
    gf_pushSimEvent({0, 0x484002, 0, InboxKind::BLOCKED_CALLSIGN, 0, 0});
    lf_drain(1);
    // Without an object there is nothing to ask of the simulator, so the record is only marked and
    // is still in the list after the pass. The other one has object 55 and goes through a removal
    // request.
    EXPECT_TRUE(g_liveAircraft[0].eraseMark);
    EXPECT_EQ(g_liveAircraft[1].simState, SimObjectState::REMOVE_REQUESTED);
    EXPECT_EQ(logLinesWith("will be removed from buffer while blocked").size(), 1u);
    EXPECT_EQ(logLinesWith("removed from simulator immediately while blocked").size(), 1u);
}

// Twenty refused liveries: the user is told once, every refused aircraft goes, and the traffic
// tick goes on with the reports behind them.
TEST_F(SimEvents, TheTwentiethRefusedLiveryIsReportedOnceAndTheTrafficGoesOn)
{
    // Titles 0 to 19 are refused, one failure for each of 20 different liveries. The last belongs
    // to an aircraft whose creation is reported behind the failures.
    static std::array<std::string, 21> titles;
    for (uint32_t i = 0; i < titles.size(); ++i) {
        titles[i] = fmt::format("Livery {}", i);
        LiveAircraft& aircraft = lf_requested(gf_airborneRecord(hexid + i));
        aircraft.liveryTitle = titles[i];
        if (i < 20)
            gf_pushSimEvent({0, static_cast<int32_t>(hexid + i), 0, InboxKind::CREATE_FAILED, 0,
                             0});
    }
    lf_created(77, hexid + 20);
    // One tick handles all 21 reports. The twentieth failure raises the error, which must not
    // leave the tick or keep the creation of object 77 from being handled.
    EXPECT_NO_THROW(gf_trafficTick());
    ASSERT_EQ(g_liveAircraft.size(), 1u);
    EXPECT_EQ(g_liveAircraft[0].objectId, 77u) << "the report after them was handled";
    EXPECT_TRUE(g_failedTitles.contains("Livery 19"));
    EXPECT_EQ(g_failedTypeAirlines.front(), "A320 ");
    {
        // The error text is shared with the window and is read under its mutex.
        const std::lock_guard lock(windowState.statusMutex);
        EXPECT_EQ(windowState.error, "81: there are too many liveries that could not be created "
                                     "by MSFS!, see Log.txt");
        EXPECT_TRUE(simInbox.records.empty());
    }
    EXPECT_EQ(logLinesWith("===> Error 81, there are too many liveries").size(), 1u);

    // A further refusal after the error was shown removes its aircraft without raising the error a
    // second time.
    gf_pushSimEvent({0, static_cast<int32_t>(hexid + 20), 0, InboxKind::CREATE_FAILED, 0, 0});
    EXPECT_NO_THROW(gf_drainSimEvents()) << "told once";
    EXPECT_TRUE(g_liveAircraft.empty());
}

TEST_F(SimEvents, AStaticObjectIsConfirmedOnlyForItsOwnAircraft)
{
    // Static aircraft are found by their number, here 7. The number is used again once a plan is
    // withdrawn, so it does not tell by itself which object belongs to which aircraft.
    g_staticAircraft.push_back(gf_staticAircraft("KLM1*", 7, SimObjectState::CREATE_REQUESTED));
    gf_pushSimEvent({55, 7, 0, InboxKind::STATIC_CREATED, 0, 0});
    lf_drain(1);
    // Withdrawn and planned anew under the same number before its follow-up ends.
    g_staticAircraft[0] = gf_staticAircraft("KLM2*", 7, SimObjectState::CREATE_REQUESTED);
    gf_pushSimEvent({56, 7, 0, InboxKind::STATIC_CREATED, 0, 0});
    // The follow-up of object 55 began one pass earlier and ends within these 200, but it must not
    // confirm KLM2*, which has the same number. That of object 56 has used its first pass for the
    // report and needs one more.
    lf_drain(200);
    EXPECT_EQ(g_staticAircraft[0].simState, SimObjectState::CREATE_REQUESTED);
    EXPECT_EQ(simInbox.followUps.size(), 1u) << "the stale entry ended";
    lf_drain(1);
    EXPECT_EQ(g_staticAircraft[0].simState, SimObjectState::IN_SIM);
    EXPECT_EQ(g_staticAircraft[0].objectId, 56u);
    EXPECT_TRUE(simInbox.followUps.empty());
    EXPECT_FALSE(gf_outboxEvents().empty()) << "the parked configuration";
}

// The start of a live aircraft as the simulator stand-in receives it.
class StartEvents : public EngineTest {
protected:
    // The order matters: the simulator must run before a connection can be opened, and the
    // definitions are set up on that connection before simHandle makes it the engine's own.
    // Requests are let through last, when all of this is in place.
    void SetUp() override
    {
        EngineTest::SetUp();
        SimulatorSettings settings;
        settings.secondMs = 50;
        gf_simulatorStart(settings);
        SimConnectHandle handle = 0;
        ASSERT_EQ(SimConnect_Open(&handle, "Morvane", nullptr, 0, nullptr, 0), S_OK);
        gf_setupSimConnect(handle);
        simHandle = handle;
        simRequestsStopped = false;
    }

    // The reverse of SetUp: requests are stopped before the simulator goes away, so nothing is
    // sent to a connection that has ended. The base is torn down last.
    void TearDown() override
    {
        simRequestsStopped = true;
        gf_simulatorStop();
        simHandle = 0;
        EngineTest::TearDown();
    }

    // The object's client events after its creation was reported, its follow-up passed and the
    // outbox sent.
    static std::vector<std::string> startEvents(
        TrafficRecord record, double height,
        const std::function<void(LiveAircraft&)>& arrange = [](LiveAircraft&) {})
    {
        // The object is placed in the simulator first, because the creation report needs its id
        // and the events sent later are collected on it.
        SimulatedObject object;
        object.title = "AI";
        object.atcId = record.callsign;
        const uint32_t objectId = gf_simulatorPlaceObject(object);
        // Read before the record is moved into the aircraft; afterwards its content can no longer
        // be relied on.
        const double altitude = record.sample.altitude;
        LiveAircraft& requested = lf_requested(std::move(record));
        requested.pose.altitude = altitude;
        // Runs before the creation is reported, so a phase or stand set here is already known when
        // the start events are chosen.
        arrange(requested);
        lf_created(objectId, hexid, height);
        // One pass for the report and 200 for the follow-up, the last of which queues the start
        // events. They reach the simulator only with the flush after it.
        lf_drain(201);
        gf_flushOutbox();
        const std::optional<SimulatedObject> created = gf_simulatorObject(objectId);
        std::vector<std::string> events;
        // An object that no longer exists gives an empty list, which fails the caller's comparison
        // instead of reading a missing value.
        if (!created)
            return events;
        for (const ObjectEvent& event : created->events)
            events.push_back(fmt::format("{} {}", event.name, event.data));
        return events;
    }
};

TEST_F(StartEvents, AnAirborneAircraftAndAHelicopter)
{
    const std::vector<std::string> airliner =
        startEvents(gf_airborneRecord(), 11600); // at 12,000 ft
    EXPECT_EQ(airliner, (std::vector<std::string>{
                            "ALL_LIGHTS_TOGGLE 0", "ALL_LIGHTS_TOGGLE 0", "ENGINE_AUTO_START 0",
                            "SPOILERS_SET 0", "NAV_LIGHTS_SET 1", "BEACON_LIGHTS_SET 1",
                            "LANDING_LIGHTS_SET 0", "TAXI_LIGHTS_SET 0", "STROBES_SET 1",
                            "LOGO_LIGHTS_SET 0", "CABIN_LIGHTS_SET 1"}));

    // Both records have the same hexid, so the airliner must go before the report for the
    // helicopter comes.
    g_liveAircraft.clear();
    TrafficRecord helicopter = gf_airborneRecord();
    helicopter.type = "EC35";
    helicopter.callsign = "CHX12";
    helicopter.sample.altitude = 1500;
    // At 1500 ft with 1136 ft above ground the helicopter starts low, with landing and logo lights
    // on and the cabin dark. It gets no spoiler event, unlike the airliner.
    EXPECT_EQ(startEvents(helicopter, 1136),
              (std::vector<std::string>{"ALL_LIGHTS_TOGGLE 0", "ALL_LIGHTS_TOGGLE 0",
                                        "ENGINE_AUTO_START 0", "NAV_LIGHTS_SET 1",
                                        "BEACON_LIGHTS_SET 1", "LANDING_LIGHTS_SET 1",
                                        "TAXI_LIGHTS_SET 0", "STROBES_SET 1", "LOGO_LIGHTS_SET 1",
                                        "CABIN_LIGHTS_SET 0"}));
}

TEST_F(StartEvents, AParkedAndATaxiingStartOnTheGround)
{
    // Gets number 1, which the parked aircraft names as its stand. The log line can give the name
    // A1 only through this match.
    ParkPos& stand = g_parkStands.emplace_back("A1", std::vector<ParkOption>{},
                                               StandPosition{50.0333, 8.5706, 0}, 20.0, false,
                                               false, false);
    stand.number = 1;
    LOG.current = true;
    for (const bool navWhileParked : {true, false}) {
        SCOPED_TRACE(navWhileParked);
        g_liveAircraft.clear();
        NAV_LIGHTS_WHILE_PARKED.current = navWhileParked;
        const std::string nav = navWhileParked ? "NAV_LIGHTS_SET 1" : "NAV_LIGHTS_SET 0";
        // The log keeps growing over both rounds, so the lines are counted before the start and
        // exactly one more is expected after it.
        const std::size_t parksLines = logLinesWith("A1      : DLH4AB   parks ").size();
        // The setting changes the navigation lights alone. A parked aircraft gets the engine
        // shutdown in place of the start, and its beacon, taxi lights and strobes are off.
        EXPECT_EQ(startEvents(gf_groundRecord(), 0,
                              [](LiveAircraft& parked) {
                                  parked.phase = MovementPhase::PARKED;
                                  parked.standId = 1;
                              }),
                  (std::vector<std::string>{
                      "ALL_LIGHTS_TOGGLE 0", "ALL_LIGHTS_TOGGLE 0", "GEAR_SET 1",
                      "SPOILERS_SET 0", "ENGINE_AUTO_SHUTDOWN 0", nav, "BEACON_LIGHTS_SET 0",
                      "LANDING_LIGHTS_SET 0", "TAXI_LIGHTS_SET 0", "STROBES_SET 0",
                      "LOGO_LIGHTS_SET 1", "CABIN_LIGHTS_SET 1", "THROTTLE_SET 0",
                      "FLAPS_SET 0"}));
        EXPECT_EQ(logLinesWith("A1      : DLH4AB   parks ").size(), parksLines + 1);
        ASSERT_EQ(g_liveAircraft.size(), 1u);
        EXPECT_EQ(g_liveAircraft[0].arrivalSlot, gf_nowSlot());
        EXPECT_TRUE(g_liveAircraft[0].onGround);
    }

    g_liveAircraft.clear();
    // Taxiing differs from parked by running engines, beacon and taxi lights, and flaps that are
    // already set. The gear event comes in both, but not for the airborne starts.
    EXPECT_EQ(startEvents(gf_groundRecord(), 0,
                          [](LiveAircraft& taxiing) { taxiing.phase = MovementPhase::TAXI; }),
              (std::vector<std::string>{
                  "ALL_LIGHTS_TOGGLE 0", "ALL_LIGHTS_TOGGLE 0", "GEAR_SET 1", "SPOILERS_SET 0",
                  "ENGINE_AUTO_START 0", "NAV_LIGHTS_SET 1", "BEACON_LIGHTS_SET 1",
                  "LANDING_LIGHTS_SET 0", "TAXI_LIGHTS_SET 1", "STROBES_SET 0",
                  "LOGO_LIGHTS_SET 1", "CABIN_LIGHTS_SET 1", "THROTTLE_SET 0",
                  "FLAPS_SET 3072"})); // flaps 1 of 4
    // Stands and settings are global and would otherwise be carried into the tests that follow.
    g_parkStands.clear();
    NAV_LIGHTS_WHILE_PARKED.current = NAV_LIGHTS_WHILE_PARKED.defaultValue;
}

// One pairing of a live and a static aircraft. The logged text is part of the line that gives the
// reason, or null where no twin is expected and no line is looked for.
struct TwinCase {
    const char* name;
    std::string liveCallsign, liveCoupled2, liveRegistration;
    SimObjectState staticState;
    bool twin;
    const char* logged;
};

TEST_F(SimEvents, AStaticAircraftStandsForANewLiveOne)
{
    // The static aircraft has the callsigns KLM1234 and KLM1235. Each match gets a line with its
    // own wording, so the text also shows which comparison found the twin. An object that is only
    // requested does not stand for a live aircraft yet, even if the callsign is the same.
    const std::vector<TwinCase> cases{
        {"the same registration", "DLH4AB", "", "D-AIPA", SimObjectState::IN_SIM, true,
         "has same regcode D-AIPA"},
        {"the first coupled callsign", "KLM1234", "", "", SimObjectState::IN_SIM, true,
         "has same callsign"},
        {"the second coupled callsign", "KLM1235", "", "", SimObjectState::IN_SIM, true,
         "has coupled callsign"},
        {"the live aircraft's second callsign", "KLM9", "KLM1235", "", SimObjectState::IN_SIM,
         true, "has coupled callsign"},
        {"a ghost of the callsign", "KLM1234_", "", "", SimObjectState::IN_SIM, true,
         "has coupled callsign"},
        {"not yet in the simulator", "KLM1234", "", "", SimObjectState::CREATE_REQUESTED, false,
         nullptr},
        {"empty registrations", "DLH4AB", "", "", SimObjectState::IN_SIM, false, nullptr},
    };
    for (const TwinCase& c : cases) {
        SCOPED_TRACE(c.name);
        StaticAircraft parked = gf_staticAircraft("KLM1*", 7, c.staticState, 55);
        parked.coupledCallsign1 = "KLM1234";
        parked.coupledCallsign2 = "KLM1235";
        // Empty on both sides when the live one has none: two missing registrations are equal as
        // strings but must not count as the same aircraft.
        parked.registration = c.liveRegistration.empty() ? "" : "D-AIPA";
        LiveAircraft live = gf_liveAircraft(gf_airborneRecord());
        live.callsign = c.liveCallsign;
        live.coupledCallsign1 = c.liveCallsign;
        live.coupledCallsign2 = c.liveCoupled2;
        live.registration = c.liveRegistration;
        // The context also takes the callsign without its last character. For the ghost KLM1234_
        // this gives KLM1234, the static aircraft's first coupled callsign.
        const NewLiveContext context{live, live.callsign.substr(0, live.callsign.size() - 1),
                                     false};
        // Several cases expect the same text, so the lines already in the log are counted first
        // and the call must add exactly one.
        const std::size_t before = c.logged ? logLinesWith(c.logged).size() : 0;
        EXPECT_EQ(gf_isStaticTwinOfLive(context, parked), c.twin);
        if (c.logged) {
            EXPECT_EQ(logLinesWith(c.logged).size(), before + 1);
        }
    }
}

TEST_F(SimEvents, TheObjectIdsOfTheLiveAircraftAreShownAndWritten)
{
    LiveAircraft& air = g_liveAircraft.emplace_back(
        gf_liveAircraft(gf_airborneRecord(), SimObjectState::IN_SIM, 55));
    air.airline = "DLH";
    LiveAircraft& ground = g_liveAircraft.emplace_back(
        gf_liveAircraft(gf_groundRecord(0x484001), SimObjectState::IN_SIM, 56));
    ground.callsign = "BAW1";
    ground.airline = "BAW";
    ground.onGround = true;
    ground.phase = MovementPhase::PARKED;
    // No stand with number 3 is set up here, which is why the file says "unknown" for the parking
    // position.
    ground.standId = 3;
    // Requested but not created, so it has no object id to show. It must be missing from the file
    // and be treated as unknown when asked for.
    g_liveAircraft.push_back(gf_liveAircraft(gf_airborneRecord(0x484002),
                                             SimObjectState::CREATE_REQUESTED));
    g_liveAircraft.back().callsign = "KLM1";

    gf_writeCallsign2ObjectId();
    EXPECT_EQ(testing_support::readFile(paths::callsign2ObjectId),
              "Air DLH4AB    DLH A320: 55 \r\nGnd BAW1      BAW A320: 56 Parked at unknown\r\n");

    CALLSIGN_2_OBJECTID.assign("DLH4AB");
    gf_showObjectIdOfCallsign();
    EXPECT_EQ(g_shownObjectId, 55u);
    {
        const std::lock_guard lock(windowState.statusMutex);
        EXPECT_EQ(windowState.objectIdAnswer, "= 55");
    }
    CALLSIGN_2_OBJECTID.assign("KLM1");
    // Clears the error state between the two questions, so the second starts from a clean one.
    gf_clearError();
    gf_showObjectIdOfCallsign();
    {
        const std::lock_guard lock(windowState.statusMutex);
        // The answer to the first question, "= 55", must not remain beside a callsign that was not
        // found.
        EXPECT_EQ(windowState.objectIdAnswer, "");
    }
    EXPECT_EQ(logLinesWith("callsign \"KLM1\" is unknown").size(), 1u)
        << "not yet in the simulator";
}

TEST(AutoRange, FromTheUserAircraftAndTheFirstParkAirport)
{
    AUTO_RANGE_ABOVE_HEIGHT.current = 46000;
    AIRPORT_HEIGHT.current = 18000;
    struct Case {
        bool onGround;
        double altitude, parkAirportNm;
        int32_t range;
    };
    // On the ground the range is 10 whatever the altitude; above 46,000 ft it is 100 and above
    // 18,000 ft it is 40. Lower down the values fit the distance to the park airport plus 3,
    // rounded and kept between 10 and 40: 5 gives 8 and is raised to 10, 20.4 gives 23, 20.5 gives
    // 24, 37 gives just 40, and 10,000 is cut to 40.
    for (const Case& c : std::vector<Case>{{true, 30000, 5, 10},
                                           {false, 46001, 5, 100},
                                           {false, 20000, 5, 40},
                                           {false, 5000, 5, 10},
                                           {false, 5000, 20.4, 23},
                                           {false, 5000, 20.5, 24},
                                           {false, 5000, 37, 40},
                                           {false, 5000, 10000, 40}}) {
        SCOPED_TRACE(fmt::format("{} {} ft, {} NM", c.onGround, c.altitude, c.parkAirportNm));
        EXPECT_EQ(gf_autoRangeNm(c.onGround, c.altitude, c.parkAirportNm), c.range);
    }
}

} // namespace
