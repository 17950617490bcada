#include "simlink/sim_definitions.h"

#include "platform/simconnect/simulator_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

// The calls of one name, in their order.
std::vector<CallRecord> lf_callsNamed(const std::vector<CallRecord>& calls, std::string_view name)
{
    std::vector<CallRecord> found;
    std::ranges::copy_if(calls, std::back_inserter(found),
                         [name](const CallRecord& call) { return call.name == name; });
    return found;
}

std::vector<std::uint32_t> lf_firstNumbers(const std::vector<CallRecord>& calls, std::size_t index = 0)
{
    std::vector<std::uint32_t> numbers;
    for (const auto& call : calls)
        numbers.push_back(static_cast<std::uint32_t>(call.numbers.at(index)));
    return numbers;
}

// The names of the calls with each run of equal names folded into one entry with its length.
std::vector<std::pair<std::string, int>> lf_runs(const std::vector<CallRecord>& calls)
{
    // Only neighbours are folded: the calls A A B A give A 2, B 1, A 1. That is why
    // SimConnect_AddToDataDefinition can appear twice in the expected sequence, with 29 and with 3
    // calls.
    std::vector<std::pair<std::string, int>> runs;
    for (const auto& call : calls) {
        // A new run starts at 0 because the increment below counts its first call too.
        if (runs.empty() || runs.back().first != call.name)
            runs.emplace_back(call.name, 0);
        ++runs.back().second;
    }
    return runs;
}

class SetupSequence : public ::testing::Test {
protected:
    void SetUp() override
    {
        gf_simulatorStart(SimulatorSettings{});
        ASSERT_EQ(SimConnect_Open(&handle, "Morvane", nullptr, 0, nullptr, 0), S_OK);
        gf_setupSimConnect(handle);
        const auto all = gf_simulatorCalls();
        // Right only if the record begins with the open made just above.
        calls.assign(all.begin() + 1, all.end()); // without the open
    }
    void TearDown() override { gf_simulatorStop(); }

    SimConnectHandle handle = 0;
    std::vector<CallRecord> calls;
};

TEST_F(SetupSequence, MakesItsCallsInTheFixedOrderAllAccepted)
{
    const std::vector<std::pair<std::string, int>> expected{
        {"SimConnect_SubscribeToSystemEvent", 5},
        {"SimConnect_AddToDataDefinition", 29},
        {"SimConnect_MapClientEventToSimEvent", 17},
        {"SimConnect_AddToDataDefinition", 3},
        {"SimConnect_AddClientEventToNotificationGroup", 16},
        {"SimConnect_SetNotificationGroupPriority", 1},
    };
    EXPECT_EQ(lf_runs(calls), expected);
    for (const auto& call : calls)
        EXPECT_EQ(call.result, S_OK) << call.name << " " << call.numbers.at(0);

    const auto subscribed = lf_callsNamed(calls, "SimConnect_SubscribeToSystemEvent");
    // The order is that of the calls, not of the ids: FlightLoaded with 205 is subscribed before
    // Frame with 204.
    EXPECT_EQ(lf_firstNumbers(subscribed), (std::vector<std::uint32_t>{201, 202, 203, 205, 204}));
    std::vector<std::string> names;
    for (const auto& call : subscribed)
        names.push_back(call.texts.at(0));
    EXPECT_EQ(names, (std::vector<std::string>{"Sim", "ObjectAdded", "ObjectRemoved",
                                               "FlightLoaded", "Frame"}));

    const auto mapped = lf_callsNamed(calls, "SimConnect_MapClientEventToSimEvent");
    EXPECT_EQ(lf_firstNumbers(mapped), (std::vector<std::uint32_t>{219, 220, 221, 222, 217, 218,
                                                                   207, 206, 210, 208, 209, 212,
                                                                   211, 213, 214, 215, 216}));
    // Positions in the list above: index 1 is event 220 and index 14 is event 214, which ties
    // these ids to their simulator events.
    EXPECT_EQ(mapped.at(1).texts.at(0), "ENGINE_AUTO_START");
    EXPECT_EQ(mapped.at(14).texts.at(0), "FREEZE_LATITUDE_LONGITUDE_SET");

    const auto grouped = lf_callsNamed(calls, "SimConnect_AddClientEventToNotificationGroup");
    // Argument 0 is the group, so the event id is argument 1. Of the 17 mapped events 16 are
    // listed; 220, ENGINE_AUTO_START, is mapped but not in the group.
    EXPECT_EQ(lf_firstNumbers(grouped, 1), (std::vector<std::uint32_t>{207, 206, 210, 208, 209,
                                                                      212, 211, 213, 217, 218,
                                                                      219, 221, 222, 214, 215,
                                                                      216}));
    for (const auto& call : grouped) {
        EXPECT_EQ(call.numbers.at(0), GROUP_AI);
        EXPECT_EQ(call.numbers.at(2), 1.0) << "maskable";
    }
    // The very last call sets the priority 1 for group 301, after the events have been added to
    // it.
    EXPECT_EQ(calls.back().numbers, (std::vector<double>{301, 1}));
}

TEST_F(SetupSequence, DefinesEachDefinitionsVariablesInOrder)
{
    const auto added = lf_callsNamed(calls, "SimConnect_AddToDataDefinition");
    std::vector<std::uint32_t> definitions = lf_firstNumbers(added);
    // unique drops only neighbouring repeats and erase cuts off the rest. A definition filled in
    // two separate places would be listed twice and fail, so this also proves that each one is
    // completed before the next begins.
    definitions.erase(std::ranges::unique(definitions).begin(), definitions.end());
    EXPECT_EQ(definitions, (std::vector<std::uint32_t>{407, 408, 409, 402, 403, 405, 404, 401}));

    // Describes each variable as name, unit and data type number, as in "Plane Altitude|feet|4";
    // one without a unit, such as TITLE, leaves the middle part blank.
    const auto variablesOf = [&](std::uint32_t definition) {
        std::vector<std::string> described;
        for (const auto& call : added)
            if (call.numbers.at(0) == definition) {
                EXPECT_EQ(call.numbers.at(2), 0.0) << "epsilon";
                EXPECT_EQ(call.numbers.at(3), SIMCONNECT_UNUSED);
                described.push_back(call.texts.at(0) + "|" + call.texts.at(1) + "|" +
                                    std::to_string(static_cast<int>(call.numbers.at(1))));
            }
        return described;
    };
    // SimConnect packs the values of a reply in the order in which the variables were added, so
    // the order and the types have to match the structure that the reply is read into.
    EXPECT_EQ(variablesOf(DEF_USER_STATE),
              (std::vector<std::string>{
                  "Plane Latitude|degree|4", "Plane Longitude|degree|4",
                  "Plane Pitch degrees|radians|4", "Plane Bank degrees|radians|4",
                  "Plane Heading degrees true|radians|4", "Plane Altitude|feet|4",
                  "Plane Alt Above Ground|feet|4", "Ground Velocity|knots|4",
                  "ZULU TIME|Seconds|2", "ZULU DAY OF YEAR|Number|2", "ZULU YEAR|Number|2",
                  "LIGHT STATES|Mask|2"}));
    EXPECT_EQ(variablesOf(DEF_AI_POSITION).at(6), "Vertical Speed|feet per second|4");
    EXPECT_EQ(variablesOf(DEF_AI_POSITION).at(7), "Airspeed True|knots|4");
    EXPECT_EQ(variablesOf(DEF_AIRCRAFT_NEARBY),
              (std::vector<std::string>{"Plane Alt Above Ground|feet|4", "Ground Altitude|feet|4",
                                        "SIM ON GROUND|Bool|2", "ATC ID||6"}));
    EXPECT_EQ(variablesOf(DEF_USER_TITLE), (std::vector<std::string>{"TITLE||11"}));
    EXPECT_EQ(variablesOf(DEF_USER_MODEL), (std::vector<std::string>{"ATC MODEL||6"}));
    EXPECT_EQ(variablesOf(DEF_AI_CONTROLS).at(2), "GENERAL ENG THROTTLE LEVER POSITION:2|percent|4");
}

TEST_F(SetupSequence, TeardownClearsEveryDefinitionAndUnsubscribesEveryEvent)
{
    const std::size_t before = gf_simulatorCalls().size();
    gf_teardownSimConnect(handle);
    const auto all = gf_simulatorCalls();
    // Skips what was recorded before the teardown, so only its own calls are compared.
    const std::vector<CallRecord> teardown(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    // The order differs from the set-up: 401 is cleared before 404 and 405, and the events below
    // go by ascending id. What has to agree is the set, with all eight definitions and all five
    // events undone.
    EXPECT_EQ(lf_firstNumbers(lf_callsNamed(teardown, "SimConnect_ClearDataDefinition")),
              (std::vector<std::uint32_t>{407, 408, 409, 402, 403, 401, 404, 405}));
    EXPECT_EQ(lf_firstNumbers(lf_callsNamed(teardown, "SimConnect_UnsubscribeFromSystemEvent")),
              (std::vector<std::uint32_t>{201, 202, 203, 204, 205}));
    for (const auto& call : teardown)
        EXPECT_EQ(call.result, S_OK) << call.name;
}

} // namespace
