// The whole program in this process with the headless window and the simulator stand-in: a
// saved liveries scan and the replayed reports of one airborne aircraft become, 30 s behind the
// first report, an AI object with the matched livery and the callsign as its tail number, which
// is followed for about 2 s (its lights toggled twice) before it is started; the status panel
// counts it, and its callsign typed into the object-id field shows its object id.

#include "liveries/saved_scan_maker.h"
#include "platform/net/udp_socket.h"
#include "platform/simconnect/journal_reader.h"
#include "platform/ui/headless_testing.h"
#include "settings/settings_keys.h"
#include "shell/process_start.h"
#include "tests/support/own_process.h"
#include "tests/support/test_support.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using testing_support::ProgramFolders;
using testing_support::readFile;
using testing_support::waitFor;

// The scan text built in SetUp gives this title to DLH and A320, the airline and type of the
// replayed flight, and a different one to KLM, so finding it on the created object proves the
// livery was matched.
constexpr std::string_view title = "Lufthansa Airbus A320-200";

// Seconds of the system clock, since the result is subtracted from the wall times in the journal;
// a steady clock has an epoch of its own and would not compare.
double lf_wallNow()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Report k of an A320 flying west-south-west at 12,000 ft near Frankfurt, 5 s after report k-1.
std::string lf_report(int k)
{
    // Position and report time advance together: report 0 is at 50.0333, 8.5706 and report 2 at
    // 50.0277, 8.5518, 10 s later. One step is about 740 m in 5 s, near 290 knots on a course of
    // about 245 degrees, which agrees with the other values in the line.
    return fmt::format("qa,4840226,{:.4f},{:.4f},12000,-1200,1000,245.5,290,DLH4AB,A320,D-AIPA,"
                       "FRA,LHR,{:.2f},X,0,adsb_icao,11975,0,300,0.78,0,5,0,244,0,0,A3,0,0,0,0,0,"
                       "0,0,0,0,0,0,0,0,0,0",
                       50.0333 - 0.0028 * k, 8.5706 - 0.0094 * k, 1736241302.25 + 5.0 * k);
}

class LiveCreation : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("MORVANE_UI", "headless", 1);
        unsetenv("MORVANE_DOWNLOAD_BASE");
        testing_support::copyReadyWorkingFolder(folders.work());
        testing_support::installFakeSimulator(folders);
        const auto settings = folders.roaming() / "Morvane" / "parameters.xml";
        std::filesystem::create_directories(settings.parent_path());
        // With the scan switched off the program takes its liveries from the saved scan made below
        // instead of searching the fake installation.
        testing_support::writeFile(settings, R"(<?xml version="1.0"?>
<parameters>
  <parameter name="SCAN_LIVERIES" value="false" />
  <parameter name="SCAN_AIRPORTS" value="false" />
</parameters>
)");
        testing_support::writeFile(folders.root() / "liveries.txt",
                                   fmt::format("DLH; A320; {}\nKLM; B738; KLM Boeing 737-800\n",
                                               title));
        gf_makeSavedScan(folders.root() / "liveries.txt",
                         folders.work() / "output" / "LiveriesScanned.xml");
        const auto scenario = folders.root() / "scenario.json";
        // The journal path is pasted into the JSON as it is, so it must hold no quote or
        // backslash.
        testing_support::writeFile(scenario, R"({
  "family": "2020", "version": [1, 37, 19, 0], "secondMs": 1000, "frameRate": 30,
  "groundAltitude": 364,
  "user": {"lat": 50.0379, "lon": 8.5622, "altitude": 364, "heading": 250, "onGround": true,
           "groundSpeed": 0, "title": "Airbus A320 Neo Asobo", "model": "A20N"},
  "journal": ")" + journal().string() + R"("
})");
        setenv("MORVANE_SIMULATOR", scenario.c_str(), 1);
    }

    // A failed ASSERT leaves the test with the program still running. The future is invalid if the
    // program never started or if closeProgram has already fetched its result, so nothing is
    // closed twice.
    void TearDown() override
    {
        if (program.valid())
            closeProgram();
    }

    int closeProgram()
    {
        ui::testing::gf_pressClose();
        // A future from std::async blocks in its destructor until its thread ends, so returning
        // after the timeout would hang the test run. _Exit ends the process without running
        // destructors.
        if (program.wait_for(60s) != std::future_status::ready) {
            std::fputs("the program did not end after the close button\n", stderr);
            std::_Exit(EXIT_FAILURE);
        }
        return program.get();
    }

    std::filesystem::path journal() const { return folders.root() / "journal.jsonl"; }

    std::string log() const { return readFile(folders.work() / "Log.txt"); }

    // Sends the next report every half second until the condition holds.
    bool reportUntil(const std::function<bool()>& condition, std::chrono::seconds timeout)
    {
        // The condition is tested at every poll but a report goes out at most every 0.5 s. The
        // count lives in the fixture, so a later call goes on with the next position instead of
        // jumping back to report 0.
        return waitFor(
            [&] {
                const double now = lf_wallNow();
                if (now - lastSent >= 0.5) {
                    sender.sendTo(net::loopbackAddress, 49005, lf_report(reports++));
                    lastSent = now;
                }
                return condition();
            },
            timeout);
    }

    // Declared before the future and therefore destroyed after it, so the folders outlast the
    // program's thread.
    ProgramFolders folders;
    std::future<int> program;
    net::UdpSocket sender;
    int reports = 0;
    // Zero makes the first poll send at once.
    double lastSent = 0;
};

TEST_F(LiveCreation, AnAirborneAircraftAppearsWithItsLiveryThirtySecondsLaterAndIsStarted)
{
    // When this returns false the body is skipped and the future stays invalid, so TearDown has
    // nothing to close.
    if (!testing_support::inProcessOfItsOwn())
        return;
    ASSERT_EQ(sender.open(), 0);
    // The explicit launch policy forces a thread; a deferred start would not run before get(), and
    // the wait below would time out.
    program = std::async(std::launch::async, gf_processStart);
    ASSERT_TRUE(ui::testing::gf_waitUntilRunning(20s));
    const auto made = [&] { return log().find(" new live aircraft ") != std::string::npos; };
    ASSERT_TRUE(reportUntil(made, 60s)) << log();
    const double firstTaken = lf_wallNow();

    const auto started = [&] {
        // The journal is read afresh at each poll and kept in a local for as long as the object
        // found in it is used. No object has the tail number until it is created.
        const Journal seen = gf_readJournal(journal());
        const JournalObject* object = seen.byTail("DLH4AB");
        return object != nullptr &&
               std::ranges::any_of(object->calls, [](const nlohmann::json& call) {
                   return call.value("event", "") == "ENGINE_AUTO_START";
               });
    };
    ASSERT_TRUE(reportUntil(started, 60s)) << log();

    const Journal seen = gf_readJournal(journal());
    const JournalObject* object = seen.byTail("DLH4AB");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->title, title);
    ASSERT_TRUE(object->createdWall);
    // The delay runs in wall time. Report times advance ten times faster, so 30 s of them are over
    // at report 6, about 3 s after the first, which the lower bound would reject.
    EXPECT_GT(*object->createdWall - firstTaken, 26.0);
    EXPECT_LT(*object->createdWall - firstTaken, 36.0);

    std::vector<double> toggles;
    double startedWall = 0;
    for (const nlohmann::json& call : object->calls) {
        const std::string event = call.value("event", "");
        if (event == "ALL_LIGHTS_TOGGLE")
            toggles.push_back(call.value("wall", 0.0));
        // Zero stands for not seen yet, so the first engine start counts.
        if (event == "ENGINE_AUTO_START" && startedWall == 0)
            startedWall = call.value("wall", 0.0);
    }
    ASSERT_EQ(toggles.size(), 2u);
    EXPECT_LT(*object->createdWall, toggles[0]);
    EXPECT_LT(toggles[1], startedWall);
    // 200 passes of the 10 ms main loop.
    EXPECT_GT(startedWall - *object->createdWall, 1.9);

    const auto countShown = [] {
        const auto paint = ui::testing::gf_paintNow();
        return paint && paint->findText("live:   1");
    };
    EXPECT_TRUE(reportUntil(countShown, 10s));

    // The object id of a callsign typed into its field, and of one that no aircraft has.
    const auto typed = [](std::string_view callsign) {
        // The text alone is not enough: Enter follows in the same field, and is skipped if typing
        // fails.
        return ui::testing::gf_typeText(CALLSIGN_2_OBJECTID.controlId, callsign) &&
               ui::testing::gf_pressEnter(CALLSIGN_2_OBJECTID.controlId);
    };
    // Lower case on purpose: the lookup must find DLH4AB all the same.
    ASSERT_TRUE(typed("dlh4ab"));
    const std::string answer = fmt::format("= {}", object->id);
    EXPECT_TRUE(reportUntil(
        [&] {
            const auto paint = ui::testing::gf_paintNow();
            return paint && paint->findText(answer);
        },
        10s));
    ASSERT_TRUE(typed("KLM1"));
    EXPECT_TRUE(reportUntil(
        [&] { return log().find("callsign \"KLM1\" is unknown") != std::string::npos; }, 10s));
    EXPECT_EQ(log().find("Error"), std::string::npos) << log();
    EXPECT_EQ(log().find("creating a flight plan failed"), std::string::npos) << log();
    // These calls come from the journal read after the engine start, so the plan must have been
    // handed over by then.
    const auto plan = std::ranges::find_if(object->calls, [](const nlohmann::json& call) {
        return call.value("type", "") == "plan";
    });
    EXPECT_NE(plan, object->calls.end()) << "the flight plan is handed to MSFS 2020";
    // Closing here checks the exit code, which TearDown ignores.
    EXPECT_EQ(closeProgram(), 0);
}

} // namespace
