// Removal of aircraft in every state, the withdrawal of queued creations, and the commands the
// engine gives to AI objects.

#include "engine/ai_commands.h"
#include "engine/aircraft_removal.h"
#include "engine/object_id_display.h"
#include "engine/traffic_engine.h"
#include "foundation/window_state.h"
#include "settings/settings_keys.h"
#include "simlink/sim_definitions.h"
#include "tests/engine/engine_fixture.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using engine_test::EngineTest;
using engine_test::gf_airborneRecord;
using engine_test::gf_createRequest;
using engine_test::gf_liveAircraft;
using engine_test::gf_outboxEvents;
using engine_test::gf_outboxRemovals;
using engine_test::gf_staticAircraft;

// The hex id of the aircraft under test. Aircraft that stand beside it get ids from 0x400001 on,
// so the two cannot be confused.
constexpr uint32_t hexid = 0x484000;

// The aircraft lists, the creation queues and the removal queue are globals. The tests fill them
// directly to put an aircraft at a chosen point of its creation, call one removal function and
// look at what is left in each.
class AircraftRemoval : public EngineTest {
protected:
    // The result refers to the element inside g_liveAircraft, so use it before another aircraft is
    // added or a tick erases some.
    static LiveAircraft& addLive(SimObjectState state, uint32_t objectId = 0,
                                 uint32_t liveHexid = hexid, const std::string& callsign = "")
    {
        // Without a callsign argument the record keeps its own, DLH4AB, which is also the callsign
        // of the matching queued request below.
        TrafficRecord record = gf_airborneRecord(liveHexid);
        if (!callsign.empty())
            record.callsign = callsign;
        return g_liveAircraft.emplace_back(gf_liveAircraft(record, state, objectId));
    }

    static std::vector<uint32_t> liveHexids()
    {
        std::vector<uint32_t> hexids;
        for (const LiveAircraft& aircraft : g_liveAircraft)
            hexids.push_back(aircraft.hexid);
        return hexids;
    }

    // Keeps the order of the queue, so a comparison also shows whether the remaining requests kept
    // their places.
    static std::vector<std::string> queuedCallsigns(const std::deque<CreateRequest>& queue)
    {
        std::vector<std::string> callsigns;
        for (const CreateRequest& request : queue)
            callsigns.push_back(request.callsign);
        return callsigns;
    }
};

TEST_F(AircraftRemoval, AnAircraftInEachStateLeavesTheWayItCan)
{
    // What a removal does depends on how far the creation has got. A request not yet built or
    // still queued is withdrawn and the aircraft marked for erasure. A request already with the
    // simulator cannot be called back, so the aircraft is flagged to be removed once it exists. An
    // object in the simulator goes to the removal queue by its id.
    const struct {
        const char* name;
        SimObjectState state;
        uint32_t objectId;
        bool waitsToBeBuilt; // its hex id is in g_toCreateHexids
        bool requestQueued;  // its request is in g_createQueueLive
        // A withdrawn aircraft keeps the state CREATE_REQUESTED; the erase mark alone tells that
        // it is going.
        SimObjectState after;
        bool erased;
        bool removeWhenCreated;
        std::deque<uint32_t> removals;
        // With object id 0 there is nothing to ask the simulator for: the state still changes,
        // nothing is queued and one warning is logged.
        std::size_t warnings;
    } cases[] = {
        {"without object", SimObjectState::NONE, 0, false, false, SimObjectState::NONE, true,
         false, {}, 0},
        {"request still to be built", SimObjectState::CREATE_REQUESTED, 0, true, false,
         SimObjectState::CREATE_REQUESTED, true, false, {}, 0},
        {"request queued", SimObjectState::CREATE_REQUESTED, 0, false, true,
         SimObjectState::CREATE_REQUESTED, true, false, {}, 0},
        {"request gone to the simulator", SimObjectState::CREATE_REQUESTED, 0, false, false,
         SimObjectState::CREATE_REQUESTED, false, true, {}, 0},
        {"in the simulator", SimObjectState::IN_SIM, 7, false, false,
         SimObjectState::REMOVE_REQUESTED, false, false, {7}, 0},
        {"in the simulator without object id", SimObjectState::IN_SIM, 0, false, false,
         SimObjectState::REMOVE_REQUESTED, false, false, {}, 1},
        {"being created anew", SimObjectState::RECREATE, 7, false, false,
         SimObjectState::REMOVE_REQUESTED, false, false, {}, 0},
        {"already being removed", SimObjectState::REMOVE_REQUESTED, 7, false, false,
         SimObjectState::REMOVE_REQUESTED, false, false, {}, 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // All cases run in one test, so each pass resets the globals. The request for 0x400001 and
        // the waiting id 0x400002 belong to others and have to survive the removal.
        g_liveAircraft.clear();
        g_removalQueue.clear();
        g_createQueueLive = {gf_createRequest("OTHER1", 0x400001)};
        g_toCreateHexids = {0x400002};
        LiveAircraft& aircraft = addLive(test.state, test.objectId);
        if (test.waitsToBeBuilt)
            g_toCreateHexids.push_back(hexid);
        if (test.requestQueued)
            g_createQueueLive.push_back(gf_createRequest("DLH4AB", hexid));
        // The log grows over the cases, so the warnings of one case are counted as a difference.
        const std::size_t warningsBefore = logLinesWith("with objectId=0 ?").size();

        gf_removeAircraft(aircraft);
        EXPECT_EQ(aircraft.simState, test.after);
        // The removal sets a mark and leaves the erasing to the tick, so the reference stays valid
        // for the second call below.
        EXPECT_EQ(aircraft.eraseMark, test.erased);
        EXPECT_EQ(aircraft.removeWhenCreated, test.removeWhenCreated);
        EXPECT_EQ(g_removalQueue, test.removals);
        EXPECT_EQ(logLinesWith("with objectId=0 ?").size() - warningsBefore, test.warnings);
        // The other aircraft's creations stay as they were.
        EXPECT_EQ(g_toCreateHexids, std::vector<uint32_t>{0x400002});
        EXPECT_EQ(queuedCallsigns(g_createQueueLive), std::vector<std::string>{"OTHER1"});

        // A second removal changes nothing more.
        gf_removeAircraft(aircraft);
        // Queuing is tied to the change to REMOVE_REQUESTED: for object 7 the queue still holds a
        // single 7 after the second call.
        EXPECT_EQ(g_removalQueue, test.removals);

        // A withdrawn aircraft goes at the end of the tick and never gets a request.
        gf_trafficTick();
        // The tick may have erased the element, so the reference is not used from here on.
        // Aircraft that wait for the simulator are still in the list.
        EXPECT_EQ(g_liveAircraft.empty(), test.erased);
    }
}

TEST_F(AircraftRemoval, RemovingTheAircraftWhoseIdIsShownClearsTheAnswerAndTheField)
{
    LiveAircraft& aircraft = addLive(SimObjectState::IN_SIM, 7);
    // The shown id matches the aircraft's object id, 7, so the removal has to reset three things
    // together: the id, the answer text and the callsign field.
    g_shownObjectId = 7;
    windowState.objectIdAnswer = "= 7";
    CALLSIGN_2_OBJECTID.assign("DLH4AB");
    gf_removeAircraft(aircraft);
    EXPECT_EQ(g_shownObjectId, 0u);
    EXPECT_EQ(windowState.objectIdAnswer, "");
    EXPECT_EQ(CALLSIGN_2_OBJECTID.get(), "");

    // Here object 8 is removed while 9 is shown, so the display stays untouched.
    LiveAircraft& other = addLive(SimObjectState::IN_SIM, 8, 0x400001);
    g_shownObjectId = 9;
    CALLSIGN_2_OBJECTID.assign("XYZ");
    gf_removeAircraft(other);
    EXPECT_EQ(g_shownObjectId, 9u);
    EXPECT_EQ(CALLSIGN_2_OBJECTID.get(), "XYZ");
}

TEST_F(AircraftRemoval, CancellingALiveCallsignErasesEachQueuedAircraftAndKeepsTheOthersInOrder)
{
    addLive(SimObjectState::CREATE_REQUESTED, 0, 0x400001, "AAA1");
    addLive(SimObjectState::CREATE_REQUESTED, 0, 0x400002, "BBB2");
    addLive(SimObjectState::CREATE_REQUESTED, 0, 0x400003, "AAA1");
    addLive(SimObjectState::CREATE_REQUESTED, 0, 0x400004, "CCC3");
    // Two aircraft share the callsign AAA1, and both have a queued request. One cancel has to find
    // both, with another request lying between them.
    g_createQueueLive = {gf_createRequest("AAA1", 0x400001), gf_createRequest("BBB2", 0x400002),
                         gf_createRequest("AAA1", 0x400003), gf_createRequest("CCC3", 0x400004)};
    // The callsign given is the text of an aircraft that the cancel erases.
    EXPECT_TRUE(gf_cancelLiveCreate(g_liveAircraft[0].callsign));
    EXPECT_EQ(queuedCallsigns(g_createQueueLive), (std::vector<std::string>{"BBB2", "CCC3"}));
    // The cancel erases the aircraft at once; no tick is needed before this check.
    std::vector<uint32_t> left = liveHexids();
    // Sorted because the order of the remaining aircraft does not matter, unlike the order of the
    // queue.
    std::ranges::sort(left);
    EXPECT_EQ(left, (std::vector<uint32_t>{0x400002, 0x400004}));
    // Nothing with this callsign is queued any more, which the call reports with false.
    EXPECT_FALSE(gf_cancelLiveCreate("AAA1"));
}

TEST_F(AircraftRemoval, FlushStaticRemovesWithdrawsAndMarksEachStaticAircraftOnce)
{
    // S1, S3 and S4 have a queued request, S2 and S5 are in the simulator, and S6 has a request
    // that has left the queue. S3 and S4 are neighbours, so erasing one must not make the loop
    // skip the other.
    g_staticAircraft.push_back(gf_staticAircraft("S1*", 1, SimObjectState::CREATE_REQUESTED));
    g_staticAircraft.push_back(gf_staticAircraft("S2*", 2, SimObjectState::IN_SIM, 12));
    g_staticAircraft.push_back(gf_staticAircraft("S3*", 3, SimObjectState::CREATE_REQUESTED));
    g_staticAircraft.push_back(gf_staticAircraft("S4*", 4, SimObjectState::CREATE_REQUESTED));
    g_staticAircraft.push_back(gf_staticAircraft("S5*", 5, SimObjectState::IN_SIM, 15));
    g_staticAircraft.push_back(gf_staticAircraft("S6*", 6, SimObjectState::CREATE_REQUESTED));
    g_createQueueStatic = {gf_createRequest("S1*", 1), gf_createRequest("S3*", 3),
                           gf_createRequest("S4*", 4)};
    gf_removeAllStatic();
    EXPECT_TRUE(g_createQueueStatic.empty());
    // Each object id appears once, in the order of the aircraft list.
    EXPECT_EQ(g_removalQueue, (std::deque<uint32_t>{12, 15}));
    // Of six aircraft the three with a queued request are erased at once; S2, S5 and S6 stay until
    // the simulator has dealt with them.
    ASSERT_EQ(g_staticAircraft.size(), 3u);
    for (const StaticAircraft& aircraft : g_staticAircraft) {
        SCOPED_TRACE(aircraft.callsign);
        if (aircraft.callsign == "S6*") {
            // S6 has no object yet, so its removal can follow only when the creation is complete.
            EXPECT_TRUE(aircraft.removeWhenCreated);
        } else {
            EXPECT_EQ(aircraft.simState, SimObjectState::REMOVE_REQUESTED);
        }
    }
}

TEST_F(AircraftRemoval, RealTrafficGoneRemovesEveryLiveAircraft)
{
    addLive(SimObjectState::NONE, 0, 0x400001, "AAA1");
    addLive(SimObjectState::CREATE_REQUESTED, 0, 0x400002, "BBB2");
    addLive(SimObjectState::CREATE_REQUESTED, 0, 0x400003, "CCC3");
    addLive(SimObjectState::IN_SIM, 14, 0x400004, "DDD4");
    // Only BBB2 is still queued. CCC3 is in the same state but its request is gone, so the two
    // leave in different ways.
    g_createQueueLive = {gf_createRequest("BBB2", 0x400002)};
    g_staticAircraft.push_back(gf_staticAircraft("S1*", 1, SimObjectState::IN_SIM, 21));
    gf_removeAllLive();
    EXPECT_EQ(g_removalQueue, std::deque<uint32_t>{14});
    EXPECT_TRUE(g_createQueueLive.empty());
    // Index 2 is still CCC3, because the call above only marks aircraft and the tick erases them.
    EXPECT_TRUE(g_liveAircraft[2].removeWhenCreated);
    EXPECT_EQ(g_staticAircraft[0].simState, SimObjectState::IN_SIM);
    gf_trafficTick();
    // The tick erases AAA1, which had no object, and BBB2, whose request was withdrawn. CCC3 and
    // DDD4 have to wait for the simulator.
    EXPECT_EQ(liveHexids(), (std::vector<uint32_t>{0x400003, 0x400004}));

    gf_removeEngineAircraft();
    // Removing the live aircraft left the static one alone; this call takes it as well.
    EXPECT_EQ(g_staticAircraft[0].simState, SimObjectState::REMOVE_REQUESTED);
}

TEST_F(AircraftRemoval, ABlockedCallsignRemovesTheFirstSuchAircraftInTheSimulator)
{
    // First in the list but without an object, so the search passes over it and takes object 12.
    // Object 13 stays, since one call removes one aircraft.
    addLive(SimObjectState::CREATE_REQUESTED, 0, 0x400001, "BLOCK1");
    addLive(SimObjectState::IN_SIM, 12, 0x400002, "BLOCK1");
    addLive(SimObjectState::IN_SIM, 13, 0x400003, "BLOCK1");
    gf_removeLiveWithCallsign("BLOCK1");
    gf_removeLiveWithCallsign("");
    EXPECT_EQ(g_removalQueue, std::deque<uint32_t>{12});
}

TEST_F(AircraftRemoval, NothingStandsOnAReservedStandWhileNoStandsAreLoaded)
{
    // A parked live aircraft and a static one are both in the simulator, so the empty removal
    // queue is due to the missing stands and not to a lack of aircraft.
    addLive(SimObjectState::IN_SIM, 12).phase = MovementPhase::PARKED;
    g_staticAircraft.push_back(gf_staticAircraft("S1*", 1, SimObjectState::IN_SIM, 21));
    gf_clearReservedStand();
    EXPECT_TRUE(g_removalQueue.empty());
}

// The commands work on a single aircraft that is in no list; what they send is read back from the
// outbox.
class AiCommands : public EngineTest {
protected:
    void SetUp() override
    {
        // The override replaces the set-up of the base fixture, so it has to be called here.
        EngineTest::SetUp();
        aircraft.objectId = 7;
    }
    // Gives the events of one kind in the order sent. It does not empty the outbox, so events of
    // earlier calls in the same test are included.
    static std::vector<ClientEventRecord> eventsOf(uint32_t event)
    {
        std::vector<ClientEventRecord> found;
        std::ranges::copy_if(gf_outboxEvents(), std::back_inserter(found),
                             [event](const ClientEventRecord& e) { return e.event == event; });
        return found;
    }
    TrafficAircraft aircraft;
};

TEST_F(AiCommands, FlapsAndThrottleAreSentOnlyWhenTheyChangeTheGearEveryTime)
{
    gf_setFlaps(aircraft, 1);
    gf_setFlaps(aircraft, 1);
    gf_setFlaps(aircraft, 3);
    gf_setGear(aircraft, true);
    gf_setGear(aircraft, true);
    // Set by hand so that the throttle calls start from a known position.
    aircraft.throttleIndex = 0;
    gf_setThrottle(aircraft, 5);
    EXPECT_EQ(aircraft.throttleIndex, 5);
    gf_setThrottle(aircraft, 0);
    gf_setThrottle(aircraft, 4);
    gf_setThrottle(aircraft, 4);
    const auto data = [](const std::vector<ClientEventRecord>& events) {
        std::vector<uint32_t> values;
        for (const ClientEventRecord& event : events)
            values.push_back(event.data);
        return values;
    };
    // Flaps index 1 sends 3072 and index 3 sends 16383; the repeated 1 sends nothing, because the
    // aircraft remembers its last index.
    EXPECT_EQ(data(eventsOf(FLAPS_SET)), (std::vector<uint32_t>{3072, 16383}));
    // No gear position is remembered, so the same command is sent twice.
    EXPECT_EQ(data(eventsOf(GEAR_SET)), (std::vector<uint32_t>{1, 1}));
    // The index changes three times, from 0 to 5, back to 0 and on to 4, but just two events go
    // out. The index 5 is recorded all the same, as checked above.
    EXPECT_EQ(data(eventsOf(THROTTLE_SET)), (std::vector<uint32_t>{0, 16383}));
    EXPECT_EQ(aircraft.flapsIndex, 3);
    // Flaps index 5 lies outside its table. For the throttle 5 is the highest index accepted, so 6
    // and -1 throw.
    EXPECT_THROW(gf_setFlaps(aircraft, 5), std::out_of_range);
    EXPECT_THROW(gf_setThrottle(aircraft, 6), std::out_of_range);
    EXPECT_THROW(gf_setThrottle(aircraft, -1), std::out_of_range);
}

TEST_F(AiCommands, AHelicopterGetsNeitherFlapsNorGear)
{
    // The category alone decides this: flaps and gear calls send nothing for a rotorcraft, while
    // the throttle works as for other aircraft.
    aircraft.category = AircraftCategory::ROTORCRAFT;
    gf_setFlaps(aircraft, 2);
    gf_setGear(aircraft, false);
    gf_setThrottle(aircraft, 4);
    EXPECT_TRUE(eventsOf(FLAPS_SET).empty());
    EXPECT_TRUE(eventsOf(GEAR_SET).empty());
    EXPECT_EQ(eventsOf(THROTTLE_SET).size(), 1u);
}

TEST_F(AiCommands, AParkedAircraftIsShutDownWithItsParkedLights)
{
    // The settings are shared by the whole process. RANDOM is off while exact light values are
    // compared, and the end of the test turns it on again.
    RANDOM.current = false;
    // Throttle and flaps start away from 0, so that the shutdown has a change to send for both.
    aircraft.throttleIndex = 3;
    aircraft.flapsIndex = 2;
    gf_setParkedLights(aircraft);
    // The order counts: throttle and flaps go to 0 first, then the engines are shut down, then the
    // lights are set.
    const std::vector<ClientEventRecord> expected{
        {7, THROTTLE_SET, 0},        {7, FLAPS_SET, 0},         {7, ENGINE_AUTO_SHUTDOWN, 0},
        {7, NAV_LIGHTS_SET, 1},      {7, BEACON_LIGHTS_SET, 0}, {7, LANDING_LIGHTS_SET, 0},
        {7, TAXI_LIGHTS_SET, 0},     {7, STROBES_SET, 0},       {7, LOGO_LIGHTS_SET, 1},
        {7, CABIN_LIGHTS_SET, 1}};
    const std::vector<ClientEventRecord> events = gf_outboxEvents();
    // The loop indexes both lists by the same number, so the test stops here if their sizes
    // differ.
    ASSERT_EQ(events.size(), expected.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].event, expected[i].event);
        EXPECT_EQ(events[i].data, expected[i].data);
    }

    // Without this the throttle event of the first call would still be found by the last check.
    engine_test::gf_clearOutbox();
    NAV_LIGHTS_WHILE_PARKED.current = false;
    // On a cargo stand the cabin lights stay off; the nav lights follow their setting.
    aircraft.cargoStand = true;
    gf_setParkedLights(aircraft);
    EXPECT_EQ(eventsOf(NAV_LIGHTS_SET).back().data, 0u);
    EXPECT_EQ(eventsOf(CABIN_LIGHTS_SET).back().data, 0u);
    // The first call left the throttle at 0, so the second has no change to send.
    EXPECT_TRUE(eventsOf(THROTTLE_SET).empty());
    NAV_LIGHTS_WHILE_PARKED.current = true;
    RANDOM.current = true;
}

TEST_F(AiCommands, TheNavLightsSettingReachesTheParkedAircraftInTheSimulator)
{
    g_staticAircraft.push_back(gf_staticAircraft("S1*", 1, SimObjectState::IN_SIM, 21));
    g_staticAircraft.push_back(gf_staticAircraft("S2*", 2, SimObjectState::CREATE_REQUESTED));
    // One aircraft is used for two entries: push_back copies it, so changing phase and object id
    // afterwards leaves the parked entry 31 as it was.
    LiveAircraft live = gf_liveAircraft(gf_airborneRecord(), SimObjectState::IN_SIM, 31);
    live.phase = MovementPhase::PARKED;
    g_liveAircraft.push_back(live);
    live.phase = MovementPhase::TAXI;
    live.objectId = 32;
    g_liveAircraft.push_back(live);
    NAV_LIGHTS_WHILE_PARKED.current = false;
    gf_setParkedNavLights();
    std::vector<uint32_t> lit;
    for (const ClientEventRecord& event : eventsOf(NAV_LIGHTS_SET)) {
        EXPECT_EQ(event.data, 0u);
        lit.push_back(event.objectId);
    }
    // The static aircraft 21 comes first, then the parked live one, 31. The second static aircraft
    // has no object yet, and 32 is taxiing, so neither gets an event.
    EXPECT_EQ(lit, (std::vector<uint32_t>{21, 31}));
    NAV_LIGHTS_WHILE_PARKED.current = true;
}

} // namespace
