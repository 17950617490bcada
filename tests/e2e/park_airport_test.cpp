// The whole program in this process with the headless window and the simulator stand-in: the
// user aircraft standing at a stand of the demo airport makes it the park airport, its file is
// loaded from the download server's archive, the window's parking statistics show it, its stand
// is kept in my_park_airports.txt, and from then on traffic on the ground there passes the feed.
// A DESTINATION stored from an earlier run is announced and listed at the start of the run.

#include "platform/net/udp_socket.h"
#include "platform/ui/headless_testing.h"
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

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using testing_support::ProgramFolders;
using testing_support::readFile;
using testing_support::readLines;
using testing_support::waitFor;
using testing_support::writeFile;

// A Lufthansa A320 standing still beside stand E3 of the demo airport, at the given report time.
std::string lf_groundReport(double reportTime)
{
    return fmt::format("qa,4840226,52.3087,4.7641,0,0,0,0,0,DLH4AB,A320,D-AIPA,AMS,FRA,{:.2f},X,0,"
                       "adsb_icao,0,0,0,0,0,0,0,0,0,0,A3,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0",
                       reportTime);
}

class ParkAirport : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("MORVANE_UI", "headless", 1);
        unsetenv("MORVANE_DOWNLOAD_BASE");
        testing_support::copyReadyWorkingFolder(folders.work());
        testing_support::installFakeSimulator(folders);
        const auto scenario = folders.root() / "scenario.json";
        writeFile(scenario, R"({
  "family": "2020", "version": [1, 37, 19, 0], "secondMs": 100, "frameRate": 30,
  "groundAltitude": -11,
  "user": {"lat": 52.3086, "lon": 4.7639, "altitude": -11, "heading": 240, "onGround": true,
           "groundSpeed": 0, "title": "Airbus A320 Neo Asobo", "model": "A20N"}
})");
        setenv("MORVANE_SIMULATOR", scenario.c_str(), 1);
    }

    void TearDown() override
    {
        if (program.valid())
            closeProgram();
    }

    void startProgram() { program = std::async(std::launch::async, gf_processStart); }

    int closeProgram()
    {
        ui::testing::gf_pressClose();
        if (program.wait_for(60s) != std::future_status::ready) {
            std::fputs("the program did not end after the close button\n", stderr);
            std::_Exit(EXIT_FAILURE);
        }
        return program.get();
    }

    std::string log() const { return readFile(folders.work() / "Log.txt"); }
    bool logHas(std::string_view text) const { return log().find(text) != std::string::npos; }

    // Replays the ground report (its time moving on) until the log holds the text.
    bool replayUntilLogged(std::string_view text)
    {
        net::UdpSocket sender;
        if (sender.open() != 0)
            return false;
        double reportTime = 1736241302.25;
        return waitFor(
            [&] {
                sender.sendTo(net::loopbackAddress, 49005, lf_groundReport(reportTime));
                reportTime += 1.0;
                return logHas(text);
            },
            60s);
    }

    std::filesystem::path parkAirportsFile() const
    {
        return folders.work() / "airports" / "my_park_airports.txt";
    }

    ProgramFolders folders;
    std::future<int> program;
};

TEST_F(ParkAirport, TheDemoAirportUnderTheUserIsLoadedShownAndTakesGroundTraffic)
{
    if (!testing_support::inProcessOfItsOwn())
        return;
    startProgram();
    ASSERT_TRUE(ui::testing::gf_waitUntilRunning(20s));
    ASSERT_TRUE(replayUntilLogged(" new live aircraft ")) << log();
    // Loaded at the park airport step after the choice.
    ASSERT_TRUE(waitFor([&] { return logHas("Airport file read from"); }, 30s)) << log();

    const std::string text = log();
    const auto chosen = text.find("The park airport is EHAM (AMS)");
    ASSERT_NE(chosen, std::string::npos) << text;
    EXPECT_NE(text.find("User aircraft on the ground at EHAM"), std::string::npos);
    EXPECT_NE(text.find("Airport file read from \"archive/stock/EHAM.xml\" for Amsterdam "
                        "Airport Schiphol"),
              std::string::npos)
        << text;
    EXPECT_LT(chosen, text.find("DLH4AB   D-AIPA   AMS->FRA     A320 new live aircraft "))
        << "ground traffic passes only once the park airport is set";

    const auto shown = [](std::string_view wanted) {
        const auto paint = ui::testing::gf_paintNow();
        return paint && paint->findText(wanted).has_value();
    };
    // The panel follows the load's end, which comes after its log lines.
    ASSERT_TRUE(waitFor([&] { return shown("reserved stand: E3"); }, 10s));
    const auto paint = ui::testing::gf_paintNow();
    ASSERT_TRUE(paint);
    const auto name = paint->findText("EHAM (AMS)");
    ASSERT_TRUE(name);
    EXPECT_EQ(name->colour, (ui::Rgb{50, 205, 50})) << "green: the file was read";
    EXPECT_TRUE(paint->findText(" Amsterdam Airport Schiphol, stock, wk=16"));
    EXPECT_TRUE(paint->findText("# stands:  54"));
    const auto reserved = paint->findText("reserved stand: E3");
    ASSERT_TRUE(reserved) << "the user aircraft stands on E3";
    EXPECT_EQ(reserved->colour, (ui::Rgb{50, 205, 50}));
    EXPECT_EQ(readLines(parkAirportsFile()), (std::vector<std::string>{"EHAM,E3"}));

    EXPECT_EQ(closeProgram(), 0);
}

TEST_F(ParkAirport, AStoredDestinationIsAnnouncedAndListedAtTheStart)
{
    if (!testing_support::inProcessOfItsOwn())
        return;
    const auto settings = folders.roaming() / "Morvane" / "parameters.xml";
    std::filesystem::create_directories(settings.parent_path());
    writeFile(settings, R"(<?xml version="1.0"?>
<parameters>
  <parameter name="DESTINATION" value="EGLL" />
</parameters>
)");
    startProgram();
    ASSERT_TRUE(ui::testing::gf_waitUntilRunning(20s));
    ASSERT_TRUE(replayUntilLogged("Airport file read from")) << log();
    EXPECT_TRUE(logHas("New destination: EGLL")) << log();
    // The destination is written as a new line; the load then puts the park airport first.
    const std::vector<std::string> listed{"EGLL", "EHAM,E3"};
    EXPECT_TRUE(waitFor([&] { return readLines(parkAirportsFile()) == listed; }, 10s))
        << readFile(parkAirportsFile());
    EXPECT_EQ(closeProgram(), 0);
}

} // namespace
