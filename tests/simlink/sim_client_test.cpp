// The simulator thread against the in-process simulator stand-in.

#include "simlink/received_data.h"
#include "simlink/sim_client.h"
#include "simlink/sim_definitions.h"
#include "simlink/sim_outbox.h"
#include "simlink/user_aircraft.h"

#include "foundation/log.h"
#include "foundation/status_line.h"
#include "foundation/wait_scale.h"
#include "foundation/window_state.h"
#include "platform/simconnect/simulator_control.h"
#include "settings/settings_keys.h"
#include "shell/exit_restart.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>

namespace {

using namespace std::chrono_literals;
using testing_support::readLines;
using testing_support::waitFor;

SimulatorSettings lf_settings(std::string_view family = "2020")
{
    SimulatorSettings settings;
    settings.family = family;
    settings.secondMs = 50;
    settings.frameRate = 100;
    settings.groundAltitude = -11;
    settings.user.latitude = 52.3086;
    settings.user.longitude = 4.7639;
    settings.user.altitude = -11;
    settings.userTitle = "Airbus A320 Neo Asobo";
    settings.userModel = "A20N";
    return settings;
}

// The simulator thread may change the status texts while a test polls them, so this and the two
// functions below copy the text while statusMutex is held.
std::string lf_simText()
{
    const std::lock_guard lock(windowState.statusMutex);
    return windowState.simText;
}

std::string lf_error()
{
    const std::lock_guard lock(windowState.statusMutex);
    return windowState.error;
}

std::string lf_message()
{
    const std::lock_guard lock(windowState.statusMutex);
    return windowState.message;
}

int lf_countCalls(std::string_view name)
{
    const auto calls = gf_simulatorCalls();
    return static_cast<int>(std::ranges::count_if(
        calls, [name](const CallRecord& call) { return call.name == name; }));
}

class SimClientTest : public ::testing::Test {
protected:
    // The restarts these tests cause count down at a twentieth of the real seconds.
    void SetUp() override
    {
        gf_setWaitScale(0.05);
        gf_openLog();
    }
    void TearDown() override
    {
        gf_stopSimThread();
        gf_joinExitWorker();
        gf_simulatorStop();
        gf_closeLog();
    }

    // Reads the file anew on each call, which is what lets waitFor poll for a line that is yet to
    // be written.
    std::vector<std::string> log() const { return readLines(folders.work() / "Log.txt"); }
    // Counts whole lines that are exactly equal, including leading and trailing spaces, as in
    // "connected ".
    int logCount(std::string_view line) const
    {
        const auto lines = log();
        return static_cast<int>(std::ranges::count(lines, line));
    }

    // Starts the stand-in and the thread and waits for the identification.
    void connect(const SimulatorSettings& settings)
    {
        gf_simulatorStart(settings);
        gf_startSimThread();
        // Suits only cases that end in a successful identification; after an error simText stays
        // empty and this would time out. A failed ASSERT leaves only this function, and the
        // calling test goes on.
        ASSERT_TRUE(waitFor([] { return !lf_simText().empty(); }));
    }

    void requestUserPosition() const
    {
        // The request is sent from the test's thread but on the connection of the simulator
        // thread, so it is that thread which receives the reply and stores it for
        // gf_latestUserState. The period ONCE gives a single reply per call.
        ASSERT_EQ(SimConnect_RequestDataOnSimObject(simHandle.load(), REQ_USER_POSITION,
                                                    DEF_USER_STATE, SIMCONNECT_OBJECT_ID_USER,
                                                    SIMCONNECT_PERIOD_ONCE),
                  S_OK);
    }

    // Moves the user aircraft north by that many nautical miles and waits for its position reply.
    void moveUserNorth(double nm)
    {
        // A minute of latitude is one nautical mile, so 9.9 miles are 0.165 degrees. The pose is
        // kept between calls, so each move starts where the last one ended.
        pose.latitude += nm / 60.0;
        gf_simulatorMoveUser(pose);
        requestUserPosition();
        const double expected = pose.latitude;
        // The comparison is exact, so it relies on the latitude coming through as the same double.
        ASSERT_TRUE(waitFor([expected] { return gf_latestUserState().latitude == expected; }));
    }

    void expectRestartFor(std::string_view warning) const
    {
        // Only the exit flag is waited for. The checks after it read once, so the reason, the
        // stand request and the warning have to be in place before exitRequested is set.
        ASSERT_TRUE(waitFor([] { return exitRequested.load(); }));
        EXPECT_EQ(exitReason.load(), ExitReason::RESTART);
        EXPECT_TRUE(userStandRequested.load());
        EXPECT_EQ(logCount(warning), 1);
    }

    testing_support::ProgramFolders folders;
    AircraftPose pose = lf_settings().user;
};

TEST_F(SimClientTest, IdentifiesMsfs2020SetsUpAndClosesTheConnectionWhenStopped)
{
    auto settings = lf_settings();
    // This spelling, with hyphen and exclamation mark, is still taken for MSFS 2020, while "Kitty
    // Hawk 2" in the next test is refused.
    settings.applicationName = "Kitty-Hawk!";
    connect(settings);

    EXPECT_EQ(lf_simText(), "MSFS 2020 (1.37.19.0)");
    EXPECT_TRUE(windowState.simConnected.load());
    EXPECT_EQ(logCount("MSFS 2020 (1.37.19.0) connected "), 1);
    EXPECT_EQ(logCount("Waiting for MSFS 2020 ..."), 1);
    EXPECT_EQ(lf_message(), "") << "the waiting message is cleared";
    // A copy taken before the stop. The count of 14 further calls below holds only as long as
    // nothing else calls the simulator in between.
    const auto calls = gf_simulatorCalls();
    ASSERT_GE(calls.size(), 2U);
    EXPECT_EQ(calls[0].name, "SimConnect_Open");
    EXPECT_EQ(calls[0].texts, std::vector<std::string>{"Morvane"});
    EXPECT_EQ(calls[1].name, "SimConnect_SubscribeToSystemEvent");
    EXPECT_EQ(workerCount.load(), 1);

    gf_stopSimThread();
    EXPECT_EQ(workerCount.load(), 0);
    EXPECT_EQ(lf_countCalls("SimConnect_Close"), 1);
    EXPECT_EQ(lf_countCalls("SimConnect_ClearDataDefinition"), 8);
    EXPECT_EQ(calls.size() + 14, gf_simulatorCalls().size()) << "8 clears, 5 unsubscribes, close";
    EXPECT_EQ(gf_simulatorCalls().back().result, S_OK);
    EXPECT_EQ(simHandle.load(), 0U);
    EXPECT_FALSE(windowState.simConnected.load());
    EXPECT_FALSE(exitRequested.load());
}

TEST_F(SimClientTest, IdentificationByFamilyAndSetting)
{
    struct Case {
        std::string family;
        std::optional<std::string> applicationName;
        bool msfs2020;
        std::string simText; // empty: the error below
        std::string error;
    };
    // The MSFS_2020 setting has to agree with the simulator found: off for 2024, on for 2020. A
    // mismatch gives error 71, and an unknown name gives error 77 even though the setting fits the
    // family.
    const std::vector<Case> cases{
        {"2024", std::nullopt, false, "MSFS 2024", ""},
        {"2024", std::nullopt, true, "",
         "71: MSFS 2024 is running ..., switch Sim or toggle the Install path checkbox of Morvane"},
        {"2020", std::nullopt, false, "",
         "71: MSFS 2020 is running ..., switch Sim or toggle the Install path checkbox of Morvane"},
        {"2020", "Kitty Hawk 2", true, "",
         "77: \"Kitty Hawk 2\" not being MSFS 2020 or MSFS 2024 connects ... ? "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family + " " + c.applicationName.value_or("") + (c.msfs2020 ? " on" : " off"));
        gf_resetStatus();
        {
            const std::lock_guard lock(windowState.statusMutex);
            // The wait below ends as soon as either text is filled, so one left from the previous
            // case would end it before this case was identified.
            windowState.simText.clear();
        }
        MSFS_2020.current = c.msfs2020;
        auto settings = lf_settings(c.family);
        settings.applicationName = c.applicationName;
        gf_simulatorStart(settings);
        const int closes = lf_countCalls("SimConnect_Close");
        gf_startSimThread();
        ASSERT_TRUE(waitFor([] { return !lf_simText().empty() || !lf_error().empty(); }));
        EXPECT_EQ(lf_simText(), c.simText);
        EXPECT_EQ(lf_error(), c.error);
        if (!c.error.empty()) {
            // The thread ends on its own, leaving the connection and the program open.
            ASSERT_TRUE(waitFor([] { return workerCount.load() == 0; }));
            EXPECT_EQ(lf_countCalls("SimConnect_Close"), closes);
            EXPECT_TRUE(windowState.simConnected.load());
            EXPECT_FALSE(exitRequested.load());
        }
        // After an error the thread has already ended by itself with its connection open, so this
        // call still has work to do: it closes that connection.
        gf_stopSimThread();
        EXPECT_EQ(lf_countCalls("SimConnect_Close"), closes + 1) << "closed when stopped";
    }
}

TEST_F(SimClientTest, WaitsOnceASecondForTheSimulatorAndEndsOnAnExit)
{
    // With no simulator running each attempt to open fails, which keeps the thread in its waiting
    // loop.
    gf_simulatorStop();
    // The stand-in keeps the calls of earlier tests of the process.
    const int opens = lf_countCalls("SimConnect_Open");
    const int closes = lf_countCalls("SimConnect_Close");
    gf_startSimThread();
    // Two further attempts prove that the thread tries again; the log must still hold the waiting
    // line only once.
    ASSERT_TRUE(waitFor([opens] { return lf_countCalls("SimConnect_Open") >= opens + 2; }, 5s));
    EXPECT_EQ(lf_message(), "Waiting for MSFS 2020 ...");
    EXPECT_EQ(logCount("Waiting for MSFS 2020 ..."), 1);
    EXPECT_FALSE(windowState.simConnected.load());

    const auto asked = std::chrono::steady_clock::now();
    gf_requestExit(ExitReason::USER_CLOSED_SIM, 0);
    ASSERT_TRUE(waitFor([] { return workerCount.load() == 0; }, 5s));
    // The exit's fixed waits are 1.5 s.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 3s);
    EXPECT_EQ(lf_countCalls("SimConnect_Close"), closes) << "never connected";
    // The exit worker has to be finished before the flags below are reset, or it could still be
    // working with them.
    gf_joinExitWorker();
    // The final exit ended the program; the next test starts as a new process would.
    exitRequested = false;
    restarting = false;
}

TEST_F(SimClientTest, SecondTickComesAtTheSimulatorsPaceAndGroundInfoNeedsAPosition)
{
    connect(lf_settings());
    // Asked for before any position is known, so the replies drive secondTick while
    // groundInfoReceived has to stay false.
    ASSERT_EQ(SimConnect_RequestDataOnSimObject(simHandle.load(), REQ_USER_ON_GROUND,
                                                DEF_USER_ON_GROUND, SIMCONNECT_OBJECT_ID_USER,
                                                SIMCONNECT_PERIOD_SECOND),
              S_OK);
    // The exchange takes the tick away, so each later wait needs a new one. This first tick only
    // marks the start of the measurement.
    ASSERT_TRUE(waitFor([] { return secondTick.exchange(false); }));
    const double first = gf_simulatorSeconds();
    for (int tick = 0; tick < 10; ++tick)
        ASSERT_TRUE(waitFor([] { return secondTick.exchange(false); }, 1s)) << tick;
    // Ten ticks after the first should span about ten simulator seconds, roughly 500 ms of real
    // time with secondMs at 50. The bounds of 9 and 12 leave room for late polling.
    const double elapsed = gf_simulatorSeconds() - first;
    EXPECT_GE(elapsed, 9.0);
    EXPECT_LE(elapsed, 12.0);
    EXPECT_FALSE(groundInfoReceived.load()) << "no valid user position yet";

    requestUserPosition();
    // The ground replies keep coming each second, so the first one after the stored position sets
    // the flag.
    ASSERT_TRUE(waitFor([] { return groundInfoReceived.load(); }));
    EXPECT_TRUE(userOnGround.load());
    const UserAircraftState user = gf_latestUserState();
    EXPECT_DOUBLE_EQ(user.latitude, 52.3086);
    EXPECT_EQ(user.altitude, 0) << "a negative altitude is stored as 0";
    EXPECT_GT(userObjectId.load(), 0U);
}

TEST_F(SimClientTest, AJumpOfMoreThanTenMilesIsATeleportAndRestarts)
{
    connect(lf_settings());
    requestUserPosition();
    // A jump is the distance between two positions, so a valid first one has to be stored before
    // the user is moved.
    ASSERT_TRUE(waitFor([] { return gf_validUserPosition(gf_latestUserState().latitude,
                                                         gf_latestUserState().longitude); }));
    moveUserNorth(9.9);
    EXPECT_EQ(logCount("Teleport"), 0);
    EXPECT_FALSE(exitRequested.load());

    // The step is 10.5 miles from the last position, just over the limit, as 9.9 was just under
    // it. The checks that follow do not wait: moveUserNorth returns once the new position is
    // stored, so the teleport must have been logged and the exit requested by then.
    moveUserNorth(10.5);
    EXPECT_EQ(logCount("Teleport"), 1);
    EXPECT_TRUE(exitRequested.load());
    EXPECT_EQ(exitReason.load(), ExitReason::RESTART);
}

TEST_F(SimClientTest, SimEventFollowsTheFlightAndAQuitOnlyStopsIt)
{
    connect(lf_settings());
    ASSERT_TRUE(waitFor([] { return flightRunning.load(); }));
    gf_simulatorSetFlightRunning(false);
    ASSERT_TRUE(waitFor([] { return !flightRunning.load(); }));
    EXPECT_FALSE(windowState.simStateShown.load());
    gf_simulatorSetFlightRunning(true);
    ASSERT_TRUE(waitFor([] { return flightRunning.load() && windowState.simStateShown.load(); }));

    gf_simulatorStop();
    ASSERT_TRUE(waitFor([] { return !flightRunning.load(); }));
    EXPECT_EQ(workerCount.load(), 1) << "the thread keeps dispatching";
    EXPECT_FALSE(exitRequested.load());
}

TEST_F(SimClientTest, ALoadedFlightRestarts)
{
    connect(lf_settings());
    gf_simulatorLoadFlight();
    expectRestartFor("===> Flight loaded");
}

TEST_F(SimClientTest, ANewFlightFileRestarts)
{
    connect(lf_settings());
    gf_simulatorLoadFlightFile("flights/other.FLT");
    expectRestartFor("===> New file loaded");
}

TEST_F(SimClientTest, TheTitleIsCutTo48BytesWithoutSplittingACharacter)
{
    const std::string head(47, 'A'); // "é" then straddles the 48th byte
    // 47 + 2 + 11 bytes make 60. The two bytes of "é" are the 48th and 49th, so a plain cut at 48
    // would keep half of it; the expected text is therefore the 47 letters alone.
    const std::string title = head + "\xC3\xA9" + "Neo Livery!";
    ASSERT_EQ(title.size(), 60U);
    auto settings = lf_settings();
    settings.userTitle = title;
    connect(settings);
    gf_requestUserTitleAndModel();
    ASSERT_TRUE(waitFor([] {
        const std::lock_guard lock(windowState.statusMutex);
        return !windowState.userAircraftText.empty();
    }));
    {
        const std::lock_guard lock(windowState.statusMutex);
        EXPECT_EQ(windowState.userAircraftText, head);
    }
    const std::string logged = "          SimConnect: User aircraft title: " + head;
    EXPECT_EQ(logCount(logged), 1);

    // The same title again writes nothing; the position reply comes after it.
    gf_requestUserTitleAndModel();
    requestUserPosition();
    // No position was asked for earlier in this test, so a latitude other than 0 means that the
    // reply has arrived.
    ASSERT_TRUE(waitFor([] { return gf_latestUserState().latitude != 0; }));
    EXPECT_EQ(logCount(logged), 1);
}

TEST_F(SimClientTest, AnEmptySimulatorNameLeavesTheConnectionUnidentified)
{
    auto settings = lf_settings();
    settings.applicationName = "";
    gf_simulatorStart(settings);
    gf_startSimThread();
    // The log line is the sign to wait for, because this case fills neither simText nor the error;
    // connect() would time out here.
    ASSERT_TRUE(waitFor([this] { return logCount("! Simulator name empty?") == 1; }));
    EXPECT_FALSE(windowState.simConnected.load());
    EXPECT_EQ(lf_simText(), "");
    EXPECT_EQ(workerCount.load(), 1) << "the thread goes on dispatching";
}

TEST_F(SimClientTest, ExceptionRecordsByTheirNumber)
{
    connect(lf_settings());
    struct Case {
        uint32_t exception;
        std::string logged;
    };
    // The numbers 19 and 24 are logged without the "===>" mark that the general error carries.
    const std::vector<Case> cases{
        {SIMCONNECT_EXCEPTION_TOO_MANY_OBJECTS, "SimConnect: too many objects (max 1000)"},
        {SIMCONNECT_EXCEPTION_LOAD_FLIGHTPLAN_FAILED,
         "===> Simconnect Exception: load flight plan failed"},
        {19, "SIMCON EXCEP 19"},
        {24, "SIMCON EXCEP 24"},
        {SIMCONNECT_EXCEPTION_ERROR, "===> SIMCON EXCEP 1"},
    };
    for (const auto& c : cases) {
        gf_simulatorDeliverException(c.exception);
        EXPECT_TRUE(waitFor([&] { return logCount(c.logged) == 1; })) << c.exception;
    }
    // An unknown id is only warned about once the user position is valid.
    gf_simulatorDeliverException(SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID);
    // Besides making the position valid, this reply marks the point by which the exception
    // delivered before it has been handled, so the count of 0 is not merely early.
    requestUserPosition();
    ASSERT_TRUE(waitFor([] { return gf_latestUserState().latitude != 0; }));
    EXPECT_EQ(logCount("===> SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID"), 0);
    gf_simulatorDeliverException(SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID);
    EXPECT_TRUE(
        waitFor([this] { return logCount("===> SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID") == 1; }));

    // A version mismatch is a user error that ends the thread.
    gf_simulatorDeliverException(SIMCONNECT_EXCEPTION_VERSION_MISMATCH, 0, 4);
    // As with the identification errors, the thread ends by itself and leaves the connection open,
    // hence no close in the count below. The 4 passed as the last argument comes back as dwindex
    // in the error text.
    ASSERT_TRUE(waitFor([] { return workerCount.load() == 0; }));
    EXPECT_EQ(lf_error(), "95: Simconnect Version Mismatch, dwindex: 4 ");
    EXPECT_FALSE(exitRequested.load());
    EXPECT_EQ(lf_countCalls("SimConnect_Close"), 0);
}

} // namespace
