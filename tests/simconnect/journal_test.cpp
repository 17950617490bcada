// The stand-in's journal as a whole-program test reads it: a short scripted run in which the
// client creates, lights, moves and controls an aircraft while the script places a foreign one,
// refuses a creation, removes the client's aircraft once it exists and pauses on a test's
// signal; then everything is read back through the journal reader.

#include "platform/simconnect/journal_reader.h"
#include "tests/simconnect/simulator_client.h"

#include <chrono>
#include <numbers>

namespace {

using namespace std::chrono_literals;
using testing_support::TempFolder;
using testing_support::readLines;
using testing_support::writeFile;

constexpr std::uint32_t DEF_AI_CONTROLS = 401;
constexpr std::uint32_t DEF_AI_POSITION = 402;
constexpr std::uint32_t EVENT_SIM = 201;
constexpr std::uint32_t EVENT_OBJECT_ADDED = 202;
constexpr std::uint32_t EVENT_OBJECT_REMOVED = 203;
constexpr auto F64 = SIMCONNECT_DATATYPE_FLOAT64;

// The "at" values count simulator seconds of 50 ms, so "at": 40 takes 40 × 50 ms = 2 s of real
// time. Where an entry has a "when", its count starts once that condition holds, here when ABC1
// exists. The relative journal path ends up beside the scenario file, where the tests read it.
const char* const kScenario = R"({
  "secondMs": 50, "frameRate": 50, "groundAltitude": -11,
  "user": {"lat": 52.3086, "lon": 4.7639, "altitude": -11, "heading": 240, "onGround": true,
           "title": "Airbus A320 Neo Asobo", "model": "A20N"},
  "script": [
    {"at": 1, "placeAircraft": {"title": "Foreign AI", "tail": "N123", "lat": 52.30,
                                "lon": 4.77, "heading": 90, "onGround": true}},
    {"at": 1, "refuseNext": 1},
    {"when": {"tail": "ABC1"}, "at": 40, "removeObject": "ABC1"},
    {"when": {"file": "pause.signal"}, "flightRunning": false}],
  "journal": "journal.jsonl"
})";

// Reads the system clock because the result is compared with the "wall" values in the journal; a
// steady clock has no epoch to share with them. The double keeps fractions of a second.
double lf_wallNow()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

class SimulatorJournal : public ::testing::Test {
protected:
    // The scenario must be on disk before the simulator starts, and the simulator must run before
    // the client opens. Subscriptions, event ids and definitions then go through the open handle.
    void SetUp() override
    {
        writeFile(folder.path() / "scenario.json", kScenario);
        gf_simulatorStartScenario(folder.path() / "scenario.json");
        client.open();
        for (const auto& [event, name] :
             {std::pair{EVENT_SIM, "Sim"}, {EVENT_OBJECT_ADDED, "ObjectAdded"},
              {EVENT_OBJECT_REMOVED, "ObjectRemoved"}})
            ASSERT_EQ(SimConnect_SubscribeToSystemEvent(client.handle, event, name), S_OK);
        // An event's id is 210 plus its position in the array, so GEAR_SET at position 2 becomes
        // 212. send() repeats this sum, so the two must change together.
        for (std::uint32_t id = 0; id < clientEvents.size(); ++id)
            ASSERT_EQ(SimConnect_MapClientEventToSimEvent(client.handle, 210 + id,
                                                          clientEvents[id]),
                      S_OK);
        // The order of the names is the layout of the data block: eight doubles, 64 bytes,
        // matching the pose array that the test sends.
        define(DEF_AI_POSITION, {"Plane Latitude", "Plane Longitude", "Plane Pitch degrees",
                                 "Plane Bank degrees", "Plane Heading degrees true",
                                 "Plane Altitude", "Vertical Speed", "Airspeed True"});
        define(DEF_AI_CONTROLS, {"SPOILERS HANDLE POSITION",
                                 "GENERAL ENG THROTTLE LEVER POSITION:1",
                                 "GENERAL ENG THROTTLE LEVER POSITION:2"});
    }
    // Also runs after a test that has already stopped the simulator itself. The folder and the
    // client still exist at this point, since members are destroyed after TearDown.
    void TearDown() override { gf_simulatorStop(); }

    void define(std::uint32_t defineId, std::initializer_list<const char*> variables)
    {
        for (const char* variable : variables) {
            const std::string_view name = variable;
            // The search is case-sensitive and matches pitch, bank and heading, which are
            // therefore sent in radians, while the journal gives them back in degrees.
            const char* units = name.find("degrees") != name.npos ? "radians" : "";
            ASSERT_EQ(SimConnect_AddToDataDefinition(client.handle, defineId, variable, units, F64,
                                                     0, SIMCONNECT_UNUSED),
                      S_OK);
        }
    }

    // The event must be one of clientEvents. A name that is not found gives position 6 and so id
    // 216, which SetUp never maps.
    HRESULT send(std::uint32_t objectId, std::string_view event, std::uint32_t data)
    {
        const auto found = std::ranges::find_if(
            clientEvents, [&](const char* name) { return event == name; });
        const auto id = static_cast<std::uint32_t>(210 + (found - clientEvents.begin()));
        return SimConnect_TransmitClientEvent(client.handle, objectId, id, data, 301, 0);
    }

    // Counts the additions received since the client opened, the script's own aircraft included,
    // so callers wait for a running total and not for a new event.
    std::size_t added() const
    {
        return client.events(EVENT_OBJECT_ADDED, SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE).size();
    }

    // Reordering the names is harmless, because both the mapping and send() derive the id from the
    // position.
    const std::array<const char*, 6> clientEvents{
        "NAV_LIGHTS_SET", "BEACON_LIGHTS_SET", "GEAR_SET",
        "FLAPS_SET",      "ENGINE_AUTO_START", "ALL_LIGHTS_TOGGLE"};
    TempFolder folder;
    SimulatorClient client;
};

TEST_F(SimulatorJournal, RecordsTheWorldAndWhatTheSimulatorDidByItself)
{
    // SetUp has already started the simulator, so the journal may hold lines older than this
    // moment; the check of the raw lines below therefore allows one second.
    const double wallAtStart = lf_wallNow();
    // The script has placed the foreign aircraft and will refuse the next creation.
    ASSERT_TRUE(client.dispatchUntil([&] { return added() == 1; }));
    // The start is on the ground: the altitude of -11 is the scenario's ground altitude, the
    // heading is 90 and the 1 sets the on-ground flag.
    const SIMCONNECT_DATA_INITPOSITION init{52.3090, 4.7640, -11, 0, 0, 90, 1, 0};
    // A refusal does not show in the return value. The call succeeds because the request was sent,
    // and the journal tells its fate later.
    ASSERT_EQ(SimConnect_AICreateNonATCAircraft(client.handle, "Good Livery", "ABC0", init, 104),
              S_OK);
    ASSERT_EQ(SimConnect_AICreateNonATCAircraft(client.handle, "Good Livery", "ABC1", init, 104),
              S_OK);
    // Two additions are the foreign aircraft and ABC1; the refused ABC0 adds none. The newest
    // event therefore carries the id of ABC1.
    ASSERT_TRUE(client.dispatchUntil([&] { return added() == 2; }));
    const std::uint32_t id =
        client.events(EVENT_OBJECT_ADDED, SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE)
            .back()
            .as<SIMCONNECT_RECV_EVENT_OBJECT_ADDREMOVE>()
            .data;

    // FLAPS_SET runs from 0 to 16383, so 8192 is 50.003 percent, which is within the 0.01 allowed
    // around 50 below.
    for (const auto& [event, data] : {std::pair{"NAV_LIGHTS_SET", 1u}, {"BEACON_LIGHTS_SET", 1u},
                                      {"GEAR_SET", 0u}, {"FLAPS_SET", 8192u},
                                      {"ENGINE_AUTO_START", 0u}})
        ASSERT_EQ(send(id, event, data), S_OK) << event;
    // Values stand in the order of DEF_AI_POSITION. The heading of pi / 2 radians must come back
    // as 90 degrees.
    const double pose[8] = {52.31, 4.77, -0.1, 0.2, std::numbers::pi / 2, 1500, 12, 160};
    ASSERT_EQ(SimConnect_SetDataOnSimObject(client.handle, DEF_AI_POSITION, id, 0, 0, sizeof pose,
                                            pose),
              S_OK);
    const double controls[3] = {100, 80, 75};
    ASSERT_EQ(SimConnect_SetDataOnSimObject(client.handle, DEF_AI_CONTROLS, id, 0, 0,
                                            sizeof controls, controls),
              S_OK);
    // The script removes the aircraft two seconds after it appeared; then the test signals the
    // pause.
    ASSERT_TRUE(client.dispatchUntil(
        [&] {
            // The removal needs about 2 s of real time, hence the explicit limit of 10 s for this
            // wait.
            return !client.events(EVENT_OBJECT_REMOVED, SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE)
                        .empty();
        },
        10s));
    // The script waits for the file to exist, so it needs no content.
    writeFile(folder.path() / "pause.signal", "");
    // The first "Sim" event tells the state on subscribing, the second tells of the pause.
    ASSERT_TRUE(client.dispatchUntil([&] { return client.events(EVENT_SIM).size() == 2; }));
    // Stopping comes before reading because the foreign aircraft gets its removal entry only when
    // the simulator stops. The end time is taken afterwards, so that it bounds the closing entries
    // too.
    gf_simulatorStop();
    const double wallAtEnd = lf_wallNow();

    const Journal journal = gf_readJournal(folder.path() / "journal.jsonl");
    // The user's aircraft is kept apart in journal.user, and ABC0 never became an object. Both
    // creation requests still count in creates.
    ASSERT_EQ(journal.objects.size(), 2u);
    const JournalObject* foreign = journal.byTail("N123");
    ASSERT_TRUE(foreign);
    EXPECT_TRUE(foreign->placed);
    EXPECT_EQ(foreign->title, "Foreign AI");
    ASSERT_TRUE(foreign->removedAt) << "it went with the simulator";
    ASSERT_EQ(journal.refused.size(), 1u);
    EXPECT_EQ(journal.refused[0].at("tail"), "ABC0");
    EXPECT_EQ(journal.creates.size(), 2u);

    const JournalObject* created = journal.byTail("ABC1");
    ASSERT_TRUE(created);
    EXPECT_FALSE(created->placed);
    // Both optionals are checked here because the comparisons below dereference them.
    ASSERT_TRUE(created->createdAt && created->removedAt);
    // Simulator seconds, not real ones. It is a lower bound, as the removal cannot come before its
    // time but may come a little after.
    EXPECT_GE(*created->removedAt - *created->createdAt, 40);
    EXPECT_GE(*created->createdWall, wallAtStart);
    EXPECT_LE(*created->removedWall, wallAtEnd);
    EXPECT_GT(*foreign->removedAt, *created->removedAt);
    ASSERT_FALSE(created->track.empty());
    // The last pose before the removal. The 40 simulator seconds leave time for a sample taken
    // after the events and both data writes.
    const JournalPose& last = created->track.back();
    EXPECT_DOUBLE_EQ(last.latitude, 52.31);
    // -0.1 rad is about -5.73 degrees and the bank of 0.2 rad about 11.46.
    EXPECT_NEAR(last.pitch, -0.1 * 180 / std::numbers::pi, 1e-9);
    EXPECT_NEAR(last.bank, 0.2 * 180 / std::numbers::pi, 1e-9);
    EXPECT_NEAR(last.heading, 90, 1e-9);
    EXPECT_EQ(last.verticalSpeed, 12);
    EXPECT_EQ(last.groundSpeed, 160) << "no wind: the ground speed is the true airspeed";
    EXPECT_FALSE(last.onGround);
    EXPECT_FALSE(last.gearDown);
    EXPECT_NEAR(last.flaps, 50, 0.01);
    EXPECT_EQ(last.lights, (std::vector<std::string>{"nav", "beacon"}));
    EXPECT_TRUE(last.engines);
    EXPECT_EQ(last.spoilers, 100);
    EXPECT_EQ(last.throttle1, 80);
    EXPECT_EQ(last.throttle2, 75);
    std::vector<std::string> calls;
    for (const auto& call : created->calls)
        calls.push_back(call.at("type"));
    // One entry for each event sent in the loop above. The pose write is counted neither here nor
    // under "controls".
    EXPECT_EQ(std::ranges::count(calls, "event"), 5);
    EXPECT_EQ(std::ranges::count(calls, "controls"), 1);

    ASSERT_FALSE(journal.user.empty());
    EXPECT_DOUBLE_EQ(journal.user.back().latitude, 52.3086);
    EXPECT_TRUE(journal.user.back().onGround);
    for (const auto& line : readLines(folder.path() / "journal.jsonl")) {
        const double wall = nlohmann::json::parse(line).at("wall");
        EXPECT_GE(wall, wallAtStart - 1);
        EXPECT_LE(wall, wallAtEnd);
    }
}

TEST_F(SimulatorJournal, AllLightsToggleSwitchesEachLight)
{
    ASSERT_TRUE(client.dispatchUntil([&] { return added() == 1; }));
    // The script's aircraft is the newest object, so it stands last, after the user's.
    const std::uint32_t id = gf_simulatorObjects().back().id;
    ASSERT_EQ(send(id, "NAV_LIGHTS_SET", 1), S_OK);
    // Nav is on and the others are off before the toggle, so nav must go out and the others come
    // on. A plain "all on" would leave the nav bit in the mask.
    ASSERT_EQ(send(id, "ALL_LIGHTS_TOGGLE", 0), S_OK);
    const auto object = gf_simulatorObject(id);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->lightStates, lightBits::beacon | lightBits::landing | lightBits::taxi |
                                       lightBits::strobe | lightBits::logo | lightBits::cabin);
}

// The second line breaks off inside a string and has no newline, as when the writer is halfway
// through. The reader must drop it without an error and keep the first.
TEST(SimulatorJournalReader, LeavesALineStillBeingWritten)
{
    TempFolder folder;
    writeFile(folder.path() / "journal.jsonl",
              "{\"t\": 1, \"type\": \"snapshot\", \"user\": {\"lat\": 52.3, \"lon\": 4.7}}\n"
              "{\"t\": 2, \"type\": \"snap");
    const Journal journal = gf_readJournal(folder.path() / "journal.jsonl");
    EXPECT_EQ(journal.user.size(), 1u);
}

// Here the bad line ends with a newline, so it counts as finished and must raise an error that
// gives its number, counted from 1.
TEST(SimulatorJournalReader, NamesABadLine)
{
    TempFolder folder;
    writeFile(folder.path() / "journal.jsonl", "{\"t\": 1, \"type\": \"snapshot\"}\nnot json\n");
    try {
        gf_readJournal(folder.path() / "journal.jsonl");
        ADD_FAILURE() << "a bad line was read";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("line 2"), std::string::npos) << error.what();
    }
}

} // namespace
