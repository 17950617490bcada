/*
 * Drives the simulator through the SimConnect calls and checks the records that come back. A
 * typical test opens the client, registers data definitions, sends requests and then dispatches
 * until the awaited records have arrived; calls that only the simulator sees are checked through
 * its own inspection functions. A successful return means that a request was sent, while a refusal
 * arrives later as an exception record tied to the packet id of the call. Reply blocks are read by
 * byte offset, so the order of the variables in a definition is part of what the tests rely on.
 */
#include "tests/simconnect/simulator_client.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>

namespace {

// The client chooses these numbers, and replies carry them back, which is how a test tells one
// answer from another. Some tests add further ids inline, which must not collide with these.
constexpr std::uint32_t DEF_USER_STATE = 403;
constexpr std::uint32_t DEF_AIRCRAFT_NEARBY = 404;
constexpr std::uint32_t DEF_AI_POSITION = 402;
constexpr std::uint32_t DEF_USER_TITLE = 407;
constexpr std::uint32_t REQ_AIRCRAFT_IN_RANGE = 101;
constexpr std::uint32_t REQ_CREATE_AI = 104;
constexpr std::uint32_t REQ_USER_ON_GROUND = 108;
constexpr std::uint32_t REQ_USER_POSITION = 109;
constexpr std::uint32_t EVENT_SIM = 201;
constexpr std::uint32_t EVENT_OBJECT_ADDED = 202;
constexpr std::uint32_t EVENT_OBJECT_REMOVED = 203;
constexpr std::uint32_t EVENT_FRAME = 204;
constexpr std::uint32_t NAV_LIGHTS_SET = 207;

// Holds pointers without owning the text, so it is meant for string literals.
struct Datum {
    const char* name;
    const char* units;
    std::uint32_t type;
};

// Appends in the given order, which fixes the offsets in the reply. A failed ASSERT leaves this
// helper but not the calling test, which carries on with an incomplete definition.
void lf_define(SimConnectHandle handle, std::uint32_t defineId, std::initializer_list<Datum> data)
{
    for (const auto& datum : data)
        ASSERT_EQ(SimConnect_AddToDataDefinition(handle, defineId, datum.name, datum.units,
                                                 datum.type, 0, SIMCONNECT_UNUSED),
                  S_OK);
}

constexpr auto F64 = SIMCONNECT_DATATYPE_FLOAT64;
constexpr auto I64 = SIMCONNECT_DATATYPE_INT64;

// Twelve fields of 8 bytes make a block of 96, and the field at index n starts at n × 8: heading,
// index 4, at 32, and ZULU TIME, index 8, at 64.
void lf_defineUserState(SimConnectHandle handle)
{
    lf_define(handle, DEF_USER_STATE,
              {{"Plane Latitude", "degree", F64},
               {"Plane Longitude", "degree", F64},
               {"Plane Pitch degrees", "radians", F64},
               {"Plane Bank degrees", "radians", F64},
               {"Plane Heading degrees true", "radians", F64},
               {"Plane Altitude", "feet", F64},
               {"Plane Alt Above Ground", "feet", F64},
               {"Ground Velocity", "knots", F64},
               {"ZULU TIME", "Seconds", I64},
               {"ZULU DAY OF YEAR", "Number", I64},
               {"ZULU YEAR", "Number", I64},
               {"LIGHT STATES", "Mask", I64}});
}

// The offsets are 0, 8 and 16 for the numbers and 24 for the tail number, whose fixed 32 bytes
// bring the block to 56.
void lf_defineNearby(SimConnectHandle handle)
{
    lf_define(handle, DEF_AIRCRAFT_NEARBY,
              {{"Plane Alt Above Ground", "feet", F64},
               {"Ground Altitude", "feet", F64},
               {"SIM ON GROUND", "Bool", I64},
               {"ATC ID", "", SIMCONNECT_DATATYPE_STRING32}});
}

// Gives each test a freshly started simulator but leaves the client closed, so a test opens it
// itself. The client outlives TearDown and is destroyed after the simulator has stopped.
class SimulatorTest : public ::testing::Test {
protected:
    void SetUp() override { gf_simulatorStart(gf_testSettings()); }
    void TearDown() override { gf_simulatorStop(); }

    SimulatorClient client;
};

// Does without the fixture because the first open must find no simulator, and because each case
// starts one with its own settings.
TEST(SimulatorOpen, FailsWhileDownAndAnswersWithTheFamilyAndVersion)
{
    SimConnectHandle handle = 0;
    EXPECT_NE(SimConnect_Open(&handle, "Morvane", nullptr, 0, nullptr, 0), S_OK);
    EXPECT_EQ(handle, 0u);

    struct Case {
        const char* family;
        const char* name;
        std::array<std::uint32_t, 4> version;
    };
    // The first element names its type so that the braced list can be deduced as a list of Case.
    for (const Case& c : {Case{"2020", "KittyHawk", {1, 37, 19, 0}},
                          Case{"2024", "SunRise", {1, 2, 3, 4}}}) {
        SimulatorSettings settings = gf_testSettings();
        settings.family = c.family;
        settings.version = c.version;
        gf_simulatorStart(settings);
        // The count of 1 uses up the failure on the next open. The same client must then be able
        // to connect at its second try.
        gf_simulatorFailNext("SimConnect_Open", 1);
        SimulatorClient client;
        EXPECT_NE(SimConnect_Open(&client.handle, "Morvane", nullptr, 0, nullptr, 0), S_OK);
        client.open();
        // The open record must be the first one received, so the condition needs no filter by
        // kind.
        ASSERT_TRUE(client.dispatchUntil([&] { return !client.records.empty(); }));
        const auto open = client.records.front().as<SIMCONNECT_RECV_OPEN>();
        EXPECT_EQ(open.id, SIMCONNECT_RECV_ID_OPEN);
        EXPECT_STREQ(open.applicationName, c.name);
        EXPECT_EQ((std::array{open.applicationVersionMajor, open.applicationVersionMinor,
                              open.applicationBuildMajor, open.applicationBuildMinor}),
                  c.version);
        // The open is the latest call on record, as dispatching has added none after it.
        EXPECT_EQ(gf_simulatorCalls().back().texts, std::vector<std::string>{"Morvane"});

        // The client is still connected here. It must be able to fetch the quit record after the
        // simulator has gone; from then on requests fail, but closing the handle still succeeds.
        gf_simulatorStop();
        ASSERT_TRUE(client.dispatchUntil(
            [&] { return !client.ofKind(SIMCONNECT_RECV_ID_QUIT).empty(); }));
        EXPECT_EQ(SimConnect_SubscribeToSystemEvent(client.handle, EVENT_SIM, "Sim"), E_FAIL);
        EXPECT_EQ(SimConnect_Close(client.handle), S_OK);
    }
}

// Sends an unknown variable and three requests in a row, then checks the sizes, offsets and values
// of the answers.
TEST_F(SimulatorTest, DataBlocksFollowTheDefinitions)
{
    client.open();
    lf_defineUserState(client.handle);
    lf_defineNearby(client.handle);
    lf_define(client.handle, DEF_USER_TITLE, {{"TITLE", "", SIMCONNECT_DATATYPE_STRINGV}});
    // The unknown name goes into a definition of its own, 499, so that the error cannot disturb
    // the blocks checked below. The call itself still returns S_OK.
    ASSERT_EQ(SimConnect_AddToDataDefinition(client.handle, 499, "PLANE WINGS", "feet"), S_OK);
    // Must be read before the next call takes a new packet id, since the exception is matched to
    // its call by this number.
    const std::uint32_t unknownPacket = client.lastPacketId();
    ASSERT_EQ(SimConnect_RequestDataOnSimObject(client.handle, REQ_USER_POSITION, DEF_USER_STATE,
                                                SIMCONNECT_OBJECT_ID_USER, SIMCONNECT_PERIOD_ONCE),
              S_OK);
    ASSERT_EQ(SimConnect_RequestDataOnSimObject(client.handle, 106, DEF_USER_TITLE,
                                                SIMCONNECT_OBJECT_ID_USER, SIMCONNECT_PERIOD_ONCE),
              S_OK);
    ASSERT_EQ(SimConnect_RequestDataOnSimObjectType(client.handle, REQ_AIRCRAFT_IN_RANGE,
                                                    DEF_AIRCRAFT_NEARBY, 1000,
                                                    SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT),
              S_OK);
    // The by-type request was sent last, so the test takes its answer as the sign that the earlier
    // ones have been served.
    ASSERT_TRUE(client.dispatchUntil(
        [&] { return !client.ofKind(SIMCONNECT_RECV_ID_SIMOBJECT_DATA_BYTYPE).empty(); }));

    const auto exceptions = client.ofKind(SIMCONNECT_RECV_ID_EXCEPTION);
    ASSERT_EQ(exceptions.size(), 1u);
    EXPECT_EQ(exceptions[0].as<SIMCONNECT_RECV_EXCEPTION>().exception,
              SIMCONNECT_EXCEPTION_NAME_UNRECOGNIZED);
    EXPECT_EQ(exceptions[0].as<SIMCONNECT_RECV_EXCEPTION>().sendId, unknownPacket);

    const auto position = client.replies(REQ_USER_POSITION);
    ASSERT_EQ(position.size(), 1u);
    const auto header = position[0].as<SIMCONNECT_RECV_SIMOBJECT_DATA>();
    // The record's size counts the header and the data: 12 fields × 8 bytes = 96.
    EXPECT_EQ(header.size, sizeof header + 96);
    EXPECT_EQ(header.defineId, DEF_USER_STATE);
    EXPECT_EQ(header.defineCount, 12u);
    // The request names the user by a constant, but the reply carries the id 1, which the by-type
    // answers use as well.
    EXPECT_EQ(header.objectId, 1u);
    EXPECT_DOUBLE_EQ(position[0].field<double>(0), 52.3086);
    EXPECT_DOUBLE_EQ(position[0].field<double>(8), 4.7639);
    // 240 degrees is about 4.18879 rad, the unit asked for in the definition.
    EXPECT_NEAR(position[0].field<double>(32), 240 * std::numbers::pi / 180, 1e-12);
    EXPECT_DOUBLE_EQ(position[0].field<double>(40), -11);
    // The height above ground is the altitude less the ground altitude: -11 - (-11) = 0.
    EXPECT_DOUBLE_EQ(position[0].field<double>(48), 0);
    EXPECT_DOUBLE_EQ(position[0].field<double>(56), 3);
    const auto zuluTime = position[0].field<std::int64_t>(64);
    // Date and time follow a running clock, so only their ranges can be checked: seconds of the
    // day stay below 86400, and the day of the year starts at 1 and reaches 366 in leap years.
    EXPECT_GE(zuluTime, 0);
    EXPECT_LT(zuluTime, 86400);
    EXPECT_GE(position[0].field<std::int64_t>(72), 1);
    EXPECT_LE(position[0].field<std::int64_t>(72), 366);
    EXPECT_GE(position[0].field<std::int64_t>(80), 2024);

    const auto title = client.replies(106);
    ASSERT_EQ(title.size(), 1u);
    // A variable-length string takes just its characters and the terminator: 21 + 1 = 22 bytes.
    EXPECT_EQ(title[0].as<SIMCONNECT_RECV_SIMOBJECT_DATA>().dataSize(),
              std::string("Airbus A320 Neo Asobo").size() + 1);
    EXPECT_EQ(title[0].text(0), "Airbus A320 Neo Asobo");

    const auto nearby =
        client.replies(REQ_AIRCRAFT_IN_RANGE, SIMCONNECT_RECV_ID_SIMOBJECT_DATA_BYTYPE);
    // The user's aircraft is itself within the radius, so it answers the by-type request even when
    // no other aircraft exists.
    ASSERT_EQ(nearby.size(), 1u);
    EXPECT_EQ(nearby[0].as<SIMCONNECT_RECV_SIMOBJECT_DATA>().dataSize(), 56u);
    EXPECT_DOUBLE_EQ(nearby[0].field<double>(8), -11);
    EXPECT_EQ(nearby[0].field<std::int64_t>(16), 1);
}

TEST_F(SimulatorTest, OnceAndSecondPeriodsFollowTheSimulatorClock)
{
    client.open();
    lf_define(client.handle, 409, {{"SIM ON GROUND", "Bool", I64}});
    ASSERT_EQ(SimConnect_SubscribeToSystemEvent(client.handle, EVENT_SIM, "Sim"), S_OK);
    ASSERT_EQ(SimConnect_SubscribeToSystemEvent(client.handle, EVENT_FRAME, "Frame"), S_OK);
    // Three requests share definition 409 and differ in request id and period, so that ending one
    // of them can be shown not to touch another.
    ASSERT_EQ(SimConnect_RequestDataOnSimObject(client.handle, 1, 409, SIMCONNECT_OBJECT_ID_USER,
                                                SIMCONNECT_PERIOD_ONCE),
              S_OK);
    ASSERT_EQ(SimConnect_RequestDataOnSimObject(client.handle, REQ_USER_ON_GROUND, 409,
                                                SIMCONNECT_OBJECT_ID_USER,
                                                SIMCONNECT_PERIOD_SECOND),
              S_OK);
    ASSERT_EQ(SimConnect_RequestDataOnSimObject(client.handle, 2, 409, SIMCONNECT_OBJECT_ID_USER,
                                                SIMCONNECT_PERIOD_SECOND),
              S_OK);

    std::vector<double> seconds;
    // The time is taken as the record arrives; read after the wait, the clock would already have
    // moved on. The callback refers to a local vector, so the client may dispatch only while this
    // test body runs.
    client.onRecord = [&](const Received& record) {
        if (record.id() == SIMCONNECT_RECV_ID_SIMOBJECT_DATA &&
            record.as<SIMCONNECT_RECV_SIMOBJECT_DATA>().requestId == REQ_USER_ON_GROUND)
            seconds.push_back(gf_simulatorSeconds());
    };
    ASSERT_TRUE(client.dispatchUntil([&] { return seconds.size() >= 4; }));
    EXPECT_EQ(client.replies(1).size(), 1u);
    // The gaps are measured at the time of dispatch and not of sending, so each may be off by up
    // to half a simulator second.
    for (std::size_t i = 1; i < seconds.size(); ++i)
        EXPECT_NEAR(seconds[i] - seconds[i - 1], 1.0, 0.5) << i;
    // Subscribing to "Sim" brings the current state once, 1 for a running flight, and nothing more
    // while that state lasts.
    const auto sim = client.events(EVENT_SIM);
    ASSERT_EQ(sim.size(), 1u);
    EXPECT_EQ(sim[0].as<SIMCONNECT_RECV_EVENT>().data, 1u);
    const auto frames = client.events(EVENT_FRAME, SIMCONNECT_RECV_ID_EVENT_FRAME);
    ASSERT_FALSE(frames.empty());
    EXPECT_FLOAT_EQ(frames[0].as<SIMCONNECT_RECV_EVENT_FRAME>().frameRate, 100);

    // NEVER ends one request; the other one goes on.
    ASSERT_EQ(SimConnect_RequestDataOnSimObject(client.handle, REQ_USER_ON_GROUND, 409,
                                                SIMCONNECT_OBJECT_ID_USER,
                                                SIMCONNECT_PERIOD_NEVER),
              S_OK);
    // Takes in what was queued before the request ended, so that the count below is final. Without
    // it a late reply would look like a request that goes on.
    client.dispatch();
    const std::size_t ended = client.replies(REQ_USER_ON_GROUND).size();
    const std::size_t other = client.replies(2).size();
    // Three more replies to the other request prove that enough time has passed for the ended one
    // to have shown itself.
    ASSERT_TRUE(client.dispatchUntil([&] { return client.replies(2).size() >= other + 3; }));
    EXPECT_EQ(client.replies(REQ_USER_ON_GROUND).size(), ended);

    // A paused flight: "Sim" 0, then neither frames nor periodic data.
    gf_simulatorSetFlightRunning(false);
    ASSERT_TRUE(client.dispatchUntil([&] { return client.events(EVENT_SIM).size() == 2; }));
    EXPECT_EQ(client.events(EVENT_SIM)[1].as<SIMCONNECT_RECV_EVENT>().data, 0u);
    // Counted after the pause event has arrived, so that the event itself is not taken for traffic
    // during the pause.
    const std::size_t pausedAt = client.records.size();
    const std::size_t repliesAtPause = client.replies(2).size();
    const double pausedSeconds = gf_simulatorSeconds();
    // The simulator's clock runs on while the flight is paused. In 3 seconds a live periodic
    // request would have answered about three times.
    ASSERT_TRUE(client.dispatchUntil([&] { return gf_simulatorSeconds() > pausedSeconds + 3; }));
    EXPECT_EQ(client.records.size(), pausedAt);
    gf_simulatorSetFlightRunning(true);
    // The periodic request survives the pause and resumes without being sent again.
    ASSERT_TRUE(client.dispatchUntil([&] { return client.replies(2).size() > repliesAtPause; }));
}

TEST_F(SimulatorTest, CreatedAircraftAppearsWithItsTailNumberAndGoesWhenRemoved)
{
    client.open();
    lf_defineNearby(client.handle);
    lf_define(client.handle, DEF_AI_POSITION,
              {{"Plane Latitude", "degree", F64},
               {"Plane Longitude", "degree", F64},
               {"Plane Pitch degrees", "radians", F64},
               {"Plane Bank degrees", "radians", F64},
               {"Plane Heading degrees true", "radians", F64},
               {"Plane Altitude", "feet", F64},
               {"Vertical Speed", "feet per second", F64},
               {"Airspeed True", "knots", F64}});
    ASSERT_EQ(SimConnect_SubscribeToSystemEvent(client.handle, EVENT_OBJECT_ADDED, "ObjectAdded"),
              S_OK);
    ASSERT_EQ(
        SimConnect_SubscribeToSystemEvent(client.handle, EVENT_OBJECT_REMOVED, "ObjectRemoved"),
        S_OK);
    ASSERT_EQ(SimConnect_MapClientEventToSimEvent(client.handle, NAV_LIGHTS_SET, "NAV_LIGHTS_SET"),
              S_OK);
    // Lies 53.5 - 52.3086 = 1.19 degrees north of the user, roughly 132 km, well outside the
    // radius asked for below.
    SimulatedObject farAway;
    farAway.title = "far away";
    farAway.atcId = "FAR1";
    farAway.pose.latitude = 53.5;
    farAway.pose.longitude = 4.7639;
    // Placed after the subscription, so it brings an ObjectAdded event of its own and the test has
    // to wait for two.
    gf_simulatorPlaceObject(farAway);

    const SIMCONNECT_DATA_INITPOSITION init{52.3090, 4.7640, -11, 0, 0, 90, 1, 0};
    ASSERT_EQ(SimConnect_AICreateNonATCAircraft(client.handle, "Boeing 737-800 KLM", "KLM123",
                                                init, REQ_CREATE_AI),
              S_OK);
    ASSERT_TRUE(client.dispatchUntil([&] {
        return client.events(EVENT_OBJECT_ADDED, SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE)
                   .size() == 2;
    }));
    // The far aircraft was placed first, so the newest event belongs to the created one.
    const auto added = client.events(EVENT_OBJECT_ADDED, SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE)
                           .back()
                           .as<SIMCONNECT_RECV_EVENT_OBJECT_ADDREMOVE>();
    EXPECT_EQ(added.objectType, SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT);
    const std::uint32_t objectId = added.data;
    EXPECT_GT(objectId, 1u);
    // There is one such record although two aircraft appeared: only the aircraft that the client
    // asked for is answered with its request id, and the id must agree with the ObjectAdded event.
    const auto assigned = client.ofKind(SIMCONNECT_RECV_ID_ASSIGNED_OBJECT_ID);
    ASSERT_EQ(assigned.size(), 1u);
    EXPECT_EQ(assigned[0].as<SIMCONNECT_RECV_ASSIGNED_OBJECT_ID>().requestId, REQ_CREATE_AI);
    EXPECT_EQ(assigned[0].as<SIMCONNECT_RECV_ASSIGNED_OBJECT_ID>().objectId, objectId);

    // The by-type answer: the user and the new aircraft, not the one 130 km away.
    ASSERT_EQ(SimConnect_RequestDataOnSimObjectType(client.handle, REQ_AIRCRAFT_IN_RANGE,
                                                    DEF_AIRCRAFT_NEARBY, 20 * 1852,
                                                    SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT),
              S_OK);
    // The radius is in metres: 20 × 1852 = 37040. The answer comes as one record per aircraft, so
    // the wait is for two.
    ASSERT_TRUE(client.dispatchUntil([&] {
        return client.replies(REQ_AIRCRAFT_IN_RANGE, SIMCONNECT_RECV_ID_SIMOBJECT_DATA_BYTYPE)
                   .size() == 2;
    }));
    const auto nearby =
        client.replies(REQ_AIRCRAFT_IN_RANGE, SIMCONNECT_RECV_ID_SIMOBJECT_DATA_BYTYPE);
    EXPECT_EQ(nearby[0].as<SIMCONNECT_RECV_SIMOBJECT_DATA>().objectId, 1u);
    const auto created = nearby[1].as<SIMCONNECT_RECV_SIMOBJECT_DATA>();
    EXPECT_EQ(created.objectId, objectId);
    // Entries count from 1, so the second of two records reads 2 out of 2.
    EXPECT_EQ(created.entryNumber, 2u);
    EXPECT_EQ(created.outOf, 2u);
    EXPECT_EQ(nearby[1].text(24), "KLM123");
    EXPECT_EQ(nearby[1].field<std::int64_t>(16), 1);

    // Pose and events are kept per object.
    const double pose[8] = {52.31, 4.77, 0.05, 0, std::numbers::pi / 2, 1500, 10, 160};
    ASSERT_EQ(SimConnect_SetDataOnSimObject(client.handle, DEF_AI_POSITION, objectId, 0, 0,
                                            sizeof pose, pose),
              S_OK);
    ASSERT_EQ(SimConnect_TransmitClientEvent(client.handle, objectId, NAV_LIGHTS_SET, 1, 301, 0),
              S_OK);
    // Read without dispatching first: the data write and the event must have taken effect once
    // their calls have returned.
    const auto object = gf_simulatorObject(objectId);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->atcId, "KLM123");
    EXPECT_DOUBLE_EQ(object->pose.latitude, 52.31);
    EXPECT_DOUBLE_EQ(object->pose.heading, 90);
    EXPECT_DOUBLE_EQ(object->pose.altitude, 1500);
    // The definition has no on-ground field, so the simulator must itself give up the on-ground
    // state set at creation once the pose puts the aircraft at 1500 feet.
    EXPECT_FALSE(object->pose.onGround);
    EXPECT_EQ(object->events, (std::vector<ObjectEvent>{{"NAV_LIGHTS_SET", 1}}));

    ASSERT_EQ(SimConnect_AIRemoveObject(client.handle, objectId, 105), S_OK);
    ASSERT_TRUE(client.dispatchUntil([&] {
        return !client.events(EVENT_OBJECT_REMOVED, SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE)
                    .empty();
    }));
    // The add/remove record begins with the fields of a plain event, so the object id can be read
    // through the base type.
    EXPECT_EQ(client.events(EVENT_OBJECT_REMOVED, SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE)[0]
                  .as<SIMCONNECT_RECV_EVENT>()
                  .data,
              objectId);
    EXPECT_FALSE(gf_simulatorObject(objectId));
    // Covers the whole test: none of the calls above may have been rejected behind an S_OK.
    EXPECT_TRUE(client.ofKind(SIMCONNECT_RECV_ID_EXCEPTION).empty());
}

// Brings together three sources of trouble: a refused title, an object id that does not exist, and
// failures injected by the test.
TEST_F(SimulatorTest, RefusedAndFailedCalls)
{
    client.open();
    gf_simulatorRefuseTitle("Refused Livery");
    const SIMCONNECT_DATA_INITPOSITION init{52.3090, 4.7640, -11, 0, 0, 90, 1, 0};
    ASSERT_EQ(SimConnect_AICreateNonATCAircraft(client.handle, "Refused Livery", "AB1", init,
                                                REQ_CREATE_AI),
              S_OK);
    // Each packet id is fetched right after its call, as the next sent call replaces it.
    const std::uint32_t refusedPacket = client.lastPacketId();
    ASSERT_EQ(SimConnect_AISetAircraftFlightPlan(client.handle, 1234, "missing.pln", 110), S_OK);
    const std::uint32_t unknownPacket = client.lastPacketId();

    // An injected failure: the call is not sent and takes no packet id.
    gf_simulatorFailNext("SimConnect_AIRemoveObject", 1);
    EXPECT_EQ(SimConnect_AIRemoveObject(client.handle, 12, 105), E_FAIL);
    EXPECT_EQ(client.lastPacketId(), unknownPacket);
    const auto calls = gf_simulatorCalls();
    // Searches from the end to find the latest call of that name. The local copy of the list keeps
    // the iterators valid.
    const auto removal = std::ranges::find(calls.rbegin(), calls.rend(),
                                           "SimConnect_AIRemoveObject", &CallRecord::name);
    ASSERT_NE(removal, calls.rend());
    EXPECT_EQ(removal->numbers, (std::vector<double>{12, 105}));
    EXPECT_EQ(removal->result, E_FAIL);
    // A packet id of 0 marks a call that was never sent, though the call is still recorded with
    // its arguments and result.
    EXPECT_EQ(removal->packetId, 0u);
    // Belongs to no call, hence send id 0. The index of 7 must come through unchanged.
    gf_simulatorDeliverException(SIMCONNECT_EXCEPTION_VERSION_MISMATCH, 0, 7);

    ASSERT_TRUE(client.dispatchUntil(
        [&] { return client.ofKind(SIMCONNECT_RECV_ID_EXCEPTION).size() == 3; }));
    const auto exceptions = client.ofKind(SIMCONNECT_RECV_ID_EXCEPTION);
    struct Expected {
        std::uint32_t exception, sendId, index;
    };
    const Expected expected[] = {
        {SIMCONNECT_EXCEPTION_CREATE_OBJECT_FAILED, refusedPacket, 1},
        {SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, unknownPacket, 1},
        {SIMCONNECT_EXCEPTION_VERSION_MISMATCH, 0, 7},
    };
    // Records are compared by position, so this also checks that exceptions arrive in the order in
    // which they were caused.
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto record = exceptions[i].as<SIMCONNECT_RECV_EXCEPTION>();
        EXPECT_EQ(record.exception, expected[i].exception) << i;
        EXPECT_EQ(record.sendId, expected[i].sendId) << i;
        EXPECT_EQ(record.index, expected[i].index) << i;
    }
    // Just the user: neither the refused creation nor the flight plan for an unknown id left an
    // object behind.
    EXPECT_EQ(gf_simulatorObjects().size(), 1u);
}

// The simulator thread dispatches and flushes inside the frame handler while another thread
// sends requests: no deadlock, and what the callback's calls cause comes at later dispatches.
TEST_F(SimulatorTest, CallsFromInsideTheCallbackAndFromOtherThreads)
{
    client.open();
    lf_defineUserState(client.handle);
    ASSERT_EQ(SimConnect_SubscribeToSystemEvent(client.handle, EVENT_FRAME, "Frame"), S_OK);
    int frames = 0;
    // Without the filter, the replies to the request made here would trigger further requests, and
    // the traffic would feed itself.
    client.onRecord = [&](const Received& record) {
        if (record.id() != SIMCONNECT_RECV_ID_EVENT_FRAME)
            return;
        ++frames;
        EXPECT_EQ(SimConnect_RequestDataOnSimObject(client.handle, REQ_USER_POSITION,
                                                    DEF_USER_STATE, SIMCONNECT_OBJECT_ID_USER,
                                                    SIMCONNECT_PERIOD_ONCE),
                  S_OK);
    };
    // These two are shared with the second thread and so are atomic, while frames is touched only
    // by the callback and the wait condition.
    std::atomic<bool> stop = false;
    std::atomic<int> sent = 0;
    std::thread other([&] {
        while (!stop) {
            // Counts only accepted requests, so that the total can be compared exactly with the
            // replies at the end.
            if (SimConnect_RequestDataOnSimObject(client.handle, 7, DEF_USER_STATE,
                                                  SIMCONNECT_OBJECT_ID_USER,
                                                  SIMCONNECT_PERIOD_ONCE) == S_OK)
                ++sent;
            std::this_thread::yield();
        }
    });
    // The result is stored and asserted after the join: an ASSERT that returned here would destroy
    // a joinable thread and terminate the process. With 20 frames 19 replies are enough, because
    // the answer to a request made in the callback comes at a later dispatch.
    const bool enough = client.dispatchUntil(
        [&] { return frames >= 20 && client.replies(REQ_USER_POSITION).size() >= 19; });
    stop = true;
    other.join();
    ASSERT_TRUE(enough);
    EXPECT_GT(sent, 0);
    // Fetches the replies still queued when the wait ended. The thread has been joined by now, so
    // sent no longer changes.
    client.dispatch();
    // One reply for each accepted request: repeating a request under the same id before its answer
    // has come must not merge or drop any.
    EXPECT_EQ(client.replies(7).size(), static_cast<std::size_t>(sent.load()));
}

} // namespace
