// The whole program against the simulator stand-in: the traffic run reaches the main loop,
// follows a paused and resumed flight, restarts on a loaded flight and ends on close; replayed
// traffic becomes live aircraft, which go when RealTraffic goes away. The stand-in's script
// steps wait for the test's signal files, and the program's fixed waits run at a tenth of their
// length.

#include "platform/net/udp_socket.h"
#include "tests/support/child_process.h"
#include "tests/support/test_support.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using testing_support::ChildProcess;
using testing_support::ProgramFolders;
using testing_support::readFile;
using testing_support::waitFor;
using testing_support::writeFile;

// One datagram of live traffic near the user aircraft at Frankfurt.
constexpr std::string_view trafficLine =
    "qa,4840226,50.0333,8.5706,12000,-1200,1000,245.5,290,DLH4AB,A320,D-AIPA,FRA,LHR,"
    "1736241302.25,X,0,adsb_icao,11975,0,300,0.78,0,5,0,244,0,0,A3,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0";

class TrafficRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("MORVANE_UI", "headless", 1);
        setenv("MORVANE_WAIT_SCALE", "0.1", 1);
        unsetenv("MORVANE_DOWNLOAD_BASE");
        testing_support::copyReadyWorkingFolder(folders.work());
        testing_support::installFakeSimulator(folders);
        const auto scenario = folders.root() / "scenario.json";
        // The entries go between the brackets as they are: the base's empty text gives an empty
        // list, and an override returns objects parted by commas, without brackets or a last
        // comma, to keep the JSON valid.
        writeFile(scenario, R"({
  "family": "2020", "version": [1, 37, 19, 0], "secondMs": 100, "frameRate": 30,
  "groundAltitude": 364,
  "user": {"lat": 50.0379, "lon": 8.5622, "altitude": 364, "heading": 250, "onGround": true,
           "groundSpeed": 0, "title": "Airbus A320 Neo Asobo", "model": "A20N"},
  "script": [)" + script() + R"(]
})");
        setenv("MORVANE_SIMULATOR", scenario.c_str(), 1);
    }

    // The stand-in's script entries.
    virtual std::string script() const { return ""; }

    // Starts the script steps that wait for this signal file.
    void signal(std::string_view name) const { writeFile(folders.root() / name, ""); }

    bool logHas(std::string_view text) const
    {
        return readFile(folders.work() / "Log.txt").find(text) != std::string::npos;
    }

    // Counts over the whole log, from before and after a restart alike, so an expected number is a
    // total since the program's start.
    std::size_t logCount(std::string_view text) const
    {
        // One copy serves the whole count, as the program may be writing to the file meanwhile.
        const std::string log = readFile(folders.work() / "Log.txt");
        std::size_t count = 0;
        // The search goes on one character after each hit, so overlapping hits count too: "aa" is
        // found twice in "aaa".
        for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++count;
        return count;
    }

    // Sends traffic until the program has its first timestamp and runs its main loop.
    bool reachMainLoop()
    {
        // Traffic is sent only once the simulator is connected, so a failure here is one of the
        // connection and not of the traffic.
        if (!waitFor([&] { return logHas("MSFS 2020 (1.37.19.0) connected"); }, 20s))
            return false;
        net::UdpSocket sender;
        if (sender.open() != 0)
            return false;
        return waitFor(
            [&] {
                // Sent again on every poll, since a UDP datagram that arrives before the program
                // listens is lost. The repeats carry the same report time.
                sender.sendTo(net::loopbackAddress, 49005, trafficLine);
                return logHas("Traffic Reader connected") && !logHas("No traffic in this region?");
            },
            20s);
    }

    ProgramFolders folders;
};

TEST_F(TrafficRun, ReachesTheMainLoopAndEndsOnClose)
{
    ChildProcess program(MORVANE_EXECUTABLE, folders.work());
    ASSERT_TRUE(reachMainLoop()) << readFile(folders.work() / "Log.txt");
    program.signal(SIGTERM);
    EXPECT_EQ(program.waitForExit(30s), 0);
    EXPECT_TRUE(logHas("Exiting: USER CLOSED SIM"));
    EXPECT_TRUE(logHas("User closed Morvane"));
    // The blank after the word keeps this to numbered messages such as "Error 150: ...".
    EXPECT_FALSE(logHas("Error "));
}

// Two steps with a file each, so the pause lasts until the test has seen it in the log.
class PausedFlight : public TrafficRun {
protected:
    std::string script() const override
    {
        return R"({"when": {"file": "pause"}, "flightRunning": false},
                  {"when": {"file": "resume"}, "flightRunning": true})";
    }
};

TEST_F(PausedFlight, LogsThePauseOnceAndTheResume)
{
    ChildProcess program(MORVANE_EXECUTABLE, folders.work());
    ASSERT_TRUE(reachMainLoop()) << readFile(folders.work() / "Log.txt");
    signal("pause");
    // The resume must wait for this line: with both files there at once, the pause could pass
    // before the program noticed it.
    ASSERT_TRUE(waitFor([&] { return logHas("Flight not running"); }, 20s))
        << readFile(folders.work() / "Log.txt");
    signal("resume");
    ASSERT_TRUE(waitFor([&] { return logHas("Flight resumed"); }, 20s))
        << readFile(folders.work() / "Log.txt");
    // Counted after the resume, so a line repeated during the pause would show.
    EXPECT_EQ(logCount("Flight not running"), 1u);
    program.signal(SIGTERM);
    EXPECT_EQ(program.waitForExit(30s), 0);
}

class LoadedFlight : public TrafficRun {
protected:
    std::string script() const override
    {
        return R"({"when": {"file": "load"}, "loadFlight": true})";
    }

    // Needs no traffic: the flight is loaded as soon as the connection is logged. ASSERT_TRUE
    // requires a void function and leaves only this one; the signal is then not given, and the
    // caller's next wait fails in turn.
    void loadFlightOnceConnected() const
    {
        ASSERT_TRUE(waitFor([&] { return logHas("MSFS 2020 (1.37.19.0) connected"); }, 20s))
            << readFile(folders.work() / "Log.txt");
        signal("load");
    }
};

TEST_F(LoadedFlight, RestartsAfterItsCountdownAndConnectsAgain)
{
    ChildProcess program(MORVANE_EXECUTABLE, folders.work());
    loadFlightOnceConnected();
    // The log names the full 45 seconds, but at the wait scale of 0.1 the countdown takes about
    // 4.5 s.
    ASSERT_TRUE(waitFor([&] { return logHas("Restarting after 45 seconds"); }, 30s))
        << readFile(folders.work() / "Log.txt");
    // The connection before the load is the first of the two, so the second shows that the
    // restarted run got as far as the simulator.
    ASSERT_TRUE(waitFor([&] { return logCount("MSFS 2020 (1.37.19.0) connected") == 2; }, 90s))
        << readFile(folders.work() / "Log.txt");
    program.signal(SIGTERM);
    EXPECT_EQ(program.waitForExit(30s), 0);
    // The restart logs its own "Exiting: RESTART" line, which this text does not match, so only
    // the close is counted.
    EXPECT_EQ(logCount("Exiting: USER CLOSED SIM"), 1u);
}

TEST_F(LoadedFlight, ClosingDuringTheCountdownEndsTheProgramOnce)
{
    ChildProcess program(MORVANE_EXECUTABLE, folders.work());
    loadFlightOnceConnected();
    ASSERT_TRUE(waitFor([&] { return logHas("Exiting: RESTART"); }, 30s))
        << readFile(folders.work() / "Log.txt");
    // SIGTERM has to fall within the countdown, which lasts some 4.5 s after this line.
    ASSERT_TRUE(waitFor([&] { return logHas("Restarting after 45 seconds"); }, 30s))
        << readFile(folders.work() / "Log.txt");
    program.signal(SIGTERM);
    EXPECT_EQ(program.waitForExit(30s), 0);
    EXPECT_EQ(logCount("Exiting: USER CLOSED SIM"), 1u);
    // Still the one connection from before the load: the close ended the countdown without another
    // run.
    EXPECT_EQ(logCount("MSFS 2020 (1.37.19.0) connected"), 1u);
}

// Here the simulator itself stops, and no later step brings it back.
class StoppedSimulator : public TrafficRun {
protected:
    std::string script() const override
    {
        return R"({"when": {"file": "stop"}, "stopSimulator": true})";
    }
};

TEST_F(StoppedSimulator, TheProgramStillEndsOnClose)
{
    ChildProcess program(MORVANE_EXECUTABLE, folders.work());
    ASSERT_TRUE(reachMainLoop()) << readFile(folders.work() / "Log.txt");
    signal("stop");
    // A stopped simulator shows in the log with the same line as a paused flight. Waiting for it
    // makes sure the close comes after the program has noticed.
    ASSERT_TRUE(waitFor([&] { return logHas("Flight not running"); }, 60s))
        << readFile(folders.work() / "Log.txt");
    program.signal(SIGTERM);
    EXPECT_EQ(program.waitForExit(30s), 0);
    EXPECT_TRUE(logHas("User closed Morvane"));
}

// RealTraffic runs on this PC: the program serves it the user position over the TCP link.
class RealTrafficOnThisPc : public TrafficRun {
protected:
    void SetUp() override
    {
        // The base comes first, as it prepares the folders; the jar must be in place before the
        // test starts the program.
        TrafficRun::SetUp();
        std::filesystem::create_directories(folders.roaming() / "InsideSystems");
        writeFile(folders.roaming() / "InsideSystems" / "RealTraffic.jar", "jar");
    }

    static std::filesystem::path peerTool()
    {
        return std::filesystem::path(MORVANE_EXECUTABLE).parent_path() / "realtraffic_peer";
    }

    // Two airborne aircraft near the user, reported at the given time.
    static std::vector<std::string> twoAircraft(const std::string& reportTime)
    {
        // Everything from the report time on is the same for both aircraft; what tells them apart,
        // from address to route, stands before it.
        const std::string tail =
            "," + reportTime + ",X,0,adsb_icao,11975,0,300,0.78,0,5,0,244,0,0,A3,0,0,0,0,0,0,0,0,0,"
                               "0,0,0,0,0,0";
        return {"qa,4840226,50.0333,8.5706,12000,-1200,1000,245.5,290,DLH4AB,A320,D-AIPA,FRA,LHR" +
                    tail,
                "qa,4921092,50.1021,8.3312,24000,0,1000,80.0,410,BAW907,A21N,G-NEOP,LHR,FRA" +
                    tail};
    }

    // Replays the datagrams until the log holds that many new live aircraft.
    bool replayUntilLiveRecords(const std::vector<std::string>& datagrams, std::size_t count)
    {
        net::UdpSocket sender;
        if (sender.open() != 0)
            return false;
        return waitFor(
            [&] {
                // The same reports go out on every poll, so an aircraft that is already live must
                // not be made again by a repeat.
                for (const std::string& datagram : datagrams)
                    sender.sendTo(net::loopbackAddress, 49005, datagram);
                // The count covers the whole log: a second replay has to ask for the earlier
                // aircraft plus its own. It may pass the number between two polls, so
                // eachAircraftLogged checks the exact one.
                return logCount(" new live aircraft ") >= count;
            },
            30s);
    }

    // Each of the two aircraft was made a live aircraft that many times.
    bool eachAircraftLogged(std::size_t times) const
    {
        // A total of 2 could also be one aircraft made twice, hence a count for each. The blanks
        // belong to the log's padded columns and must match exactly.
        return logCount("DLH4AB   D-AIPA   FRA->LHR     A320 new live aircraft ") == times &&
               logCount("BAW907   G-NEOP   LHR->FRA     A21N new live aircraft ") == times;
    }
};

TEST_F(RealTrafficOnThisPc, ReplayedTrafficBecomesLiveAircraftThatRealTrafficGoneRemoves)
{
    ChildProcess program(MORVANE_EXECUTABLE, folders.work());
    const std::string peerOutput = (folders.root() / "peer.txt").string();
    // The peer takes RealTraffic's end of the TCP link, so that the test can break the link by
    // ending it.
    ChildProcess peer(peerTool(), folders.work(), {"--out", peerOutput});
    // Unlike reachMainLoop, this sends no traffic, so neither aircraft is known before the replay.
    ASSERT_TRUE(waitFor([&] { return logHas("Traffic Reader connected"); }, 30s))
        << readFile(folders.work() / "Log.txt");

    ASSERT_TRUE(replayUntilLiveRecords(twoAircraft("1736241302.25"), 2))
        << readFile(folders.work() / "Log.txt");
    EXPECT_TRUE(eachAircraftLogged(1));

    // SIGKILL cannot be caught, so the peer gets no chance to sign off and the program has to
    // notice the loss by itself.
    peer.signal(SIGKILL);
    ASSERT_TRUE(waitFor([&] { return logHas("RealTraffic gone?"); }, 30s))
        << readFile(folders.work() / "Log.txt");
    // Later reports of the same aircraft make them anew: the live aircraft are gone.
    ASSERT_TRUE(replayUntilLiveRecords(twoAircraft("1736241342.25"), 4))
        << readFile(folders.work() / "Log.txt");
    // Two aircraft before the loss and two after it make the 4 awaited above. Had the first ones
    // stayed live, the reports dated 40 s later would only have updated them and the wait would
    // have run out.
    EXPECT_TRUE(eachAircraftLogged(2));

    program.signal(SIGTERM);
    EXPECT_EQ(program.waitForExit(30s), 0);
    EXPECT_TRUE(logHas("User closed Morvane"));
}

} // namespace
