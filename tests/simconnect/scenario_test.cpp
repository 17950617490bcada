/*
 * Runs the simulator from scenario files and checks what a client sees, what the journal keeps and
 * how a faulty scenario is reported. The main test writes a scenario, starts the simulator, opens
 * a client, lets the script run until it pauses the flight, then stops the simulator and compares
 * the order of the journal's entries. The fault tests load broken scenarios, once through the
 * start call and once through the environment variable that SimConnect_Open consults. Tests of the
 * first two kinds share one process-wide simulator, so a run has to be stopped before the next
 * begins.
 */
#include "tests/simconnect/simulator_client.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

namespace {

using testing_support::TempFolder;
using testing_support::readLines;
using testing_support::writeFile;

constexpr std::uint32_t EVENT_SIM = 201;
constexpr std::uint32_t EVENT_FLIGHT_LOADED = 205;

// The script is deliberately out of order: the entries at 2 and 3 come after the one at 5 but must
// act before it. The "user" entry gives only a latitude and leaves the rest of the pose alone.
const char* const kScenario = R"({
  "family": "2024",
  "version": [1, 2, 3, 4],
  "secondMs": 50,
  "frameRate": 50,
  "groundAltitude": -11,
  "user": {"lat": 52.3086, "lon": 4.7639, "altitude": -11, "heading": 240, "onGround": true,
           "groundSpeed": 0, "title": "Airbus A320 Neo Asobo", "model": "A20N"},
  "refuseTitles": ["Bad Livery"],
  "script": [{"at": 5, "flightRunning": false}, {"at": 2, "user": {"lat": 52.4}},
             {"at": 3, "flightFile": "flights/next.FLT"}],
  "journal": "journal.jsonl"
})";

TEST(SimulatorScenario, RunsItsScriptAndKeepsAJournal)
{
    TempFolder folder;
    writeFile(folder.path() / "scenario.json", kScenario);
    gf_simulatorStartScenario(folder.path() / "scenario.json");
    SimulatorClient client;
    client.open();
    ASSERT_EQ(SimConnect_SubscribeToSystemEvent(client.handle, EVENT_SIM, "Sim"), S_OK);
    ASSERT_EQ(SimConnect_SubscribeToSystemEvent(client.handle, EVENT_FLIGHT_LOADED, "FlightLoaded"),
              S_OK);
    const SIMCONNECT_DATA_INITPOSITION init{52.3090, 4.7640, -11, 0, 0, 90, 1, 0};
    ASSERT_EQ(SimConnect_AICreateNonATCAircraft(client.handle, "Good Livery", "ABC1", init, 104),
              S_OK);
    ASSERT_EQ(SimConnect_AICreateNonATCAircraft(client.handle, "Bad Livery", "ABC2", init, 104),
              S_OK);

    // The pause at 5 is the last step in time, so once its event is here the new latitude and the
    // flight file have been handled too.
    ASSERT_TRUE(client.dispatchUntil([&] { return client.events(EVENT_SIM).size() == 2; }));
    EXPECT_STREQ(client.records.front().as<SIMCONNECT_RECV_OPEN>().applicationName, "SunRise");
    EXPECT_EQ(client.events(EVENT_SIM)[1].as<SIMCONNECT_RECV_EVENT>().data, 0u);
    EXPECT_GE(gf_simulatorSeconds(), 5);
    EXPECT_DOUBLE_EQ(gf_simulatorObject(SIMCONNECT_OBJECT_ID_USER)->pose.latitude, 52.4);
    const auto loaded = client.events(EVENT_FLIGHT_LOADED, SIMCONNECT_RECV_ID_EVENT_FILENAME);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_STREQ(loaded[0].as<SIMCONNECT_RECV_EVENT_FILENAME>().fileName, "flights/next.FLT");

    // The user and ABC1. The refused ABC2 is not an object, so index 1 is the created aircraft.
    const auto objects = gf_simulatorObjects();
    ASSERT_EQ(objects.size(), 2u);
    // The removal is sent just before the stop, yet the journal must still show both the request
    // and its outcome ahead of "stopped".
    ASSERT_EQ(SimConnect_AIRemoveObject(client.handle, objects[1].id, 105), S_OK);
    gf_simulatorStop();

    std::vector<std::string> types;
    bool snapshotWithAircraft = false;
    for (const auto& line : readLines(folder.path() / "journal.jsonl")) {
        const auto entry = nlohmann::json::parse(line);
        const std::string type = entry.at("type");
        // The number of snapshots depends on timing, so they stay out of the compared sequence and
        // are searched for the aircraft instead.
        if (type != "snapshot") {
            types.push_back(type);
            continue;
        }
        for (const auto& object : entry.at("objects"))
            snapshotWithAircraft =
                snapshotWithAircraft ||
                (object.at("tail") == "ABC1" && object.at("id") == objects[1].id &&
                 object.at("lat") == 52.3090 && object.at("onGround") == true);
    }
    // Both requests stand before either outcome: a call is journaled when it is made, its result
    // when the simulator gets to it.
    EXPECT_EQ(types, (std::vector<std::string>{"create", "create", "refused", "created", "remove",
                                               "removed", "stopped"}));
    EXPECT_TRUE(snapshotWithAircraft);
}

TEST(SimulatorScenario, FaultsAreNamed)
{
    TempFolder folder;
    // Pairs a faulty scenario with the text its error must contain. The last one is cut off in
    // mid-JSON and must also arrive as a std::runtime_error, which the JSON library's own parse
    // error is not.
    const struct {
        const char* text;
        const char* fault;
    } cases[] = {
        {R"({"secondMs": 50, "sceond": 1})", "unknown key \"sceond\""},
        {R"({"family": "2022"})", "family"},
        {R"({"secondMs": 0})", "secondMs"},
        {R"({"script": [{"at": 1, "user": {"latitude": 1}}]})", "unknown key \"latitude\""},
        {R"({"user": )", "scenario"},
    };
    for (const auto& c : cases) {
        writeFile(folder.path() / "bad.json", c.text);
        try {
            gf_simulatorStartScenario(folder.path() / "bad.json");
            ADD_FAILURE() << c.text;
        } catch (const std::runtime_error& error) {
            EXPECT_NE(std::string(error.what()).find(c.fault), std::string::npos) << error.what();
        }
        // A failed start must leave nothing running, or the next case would meet a live simulator.
        EXPECT_FALSE(gf_simulatorRunning());
    }
}

// MORVANE_SIMULATOR is read at the simulator's first use, so each case runs in a process of
// its own.
TEST(SimulatorScenarioDeathTest, EnvironmentNamesTheScenario)
{
    // In this style the child runs the test binary afresh up to the tested statement, so it starts
    // without a simulator and creates its own folder and files.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TempFolder folder;
    writeFile(folder.path() / "good.json", R"({"secondMs": 50})");
    writeFile(folder.path() / "bad.json", R"({"secondMs": 50, "extra": 1})");
    const auto openWith = [&](const char* scenario) {
        setenv("MORVANE_SIMULATOR", (folder.path() / scenario).c_str(), 1);
        SimConnectHandle handle = 0;
        const bool opened = SimConnect_Open(&handle, "Morvane", nullptr, 0, nullptr, 0) == S_OK;
        // std::exit does not destroy local objects, so the folder's destructor would not run in
        // the child. The removal must follow the open, which reads the scenario.
        std::filesystem::remove_all(folder.path());
        std::exit(opened ? 0 : 1);
    };
    EXPECT_EXIT(openWith("good.json"), testing::ExitedWithCode(0), "");
    // A bad scenario makes the open fail instead of ending the process; the pattern is matched
    // against the standard error output.
    EXPECT_EXIT(openWith("bad.json"), testing::ExitedWithCode(1), "MORVANE_SIMULATOR: .*extra");
}

} // namespace
