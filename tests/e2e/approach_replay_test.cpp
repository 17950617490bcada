// The whole program against the simulator stand-in: our own approach track (2 s reports from
// 3,000 ft down the glide path to the runway threshold of the park airport) replayed to the
// traffic port becomes an AI object that flies the track 30 s behind it, configured for each
// height on the way down with the approach armed near the park airport, and is removed when the
// data end near the edge of the injection radius.

#include "liveries/saved_scan_maker.h"
#include "platform/net/udp_socket.h"
#include "platform/simconnect/journal_reader.h"
#include "tests/support/child_process.h"
#include "tests/support/test_support.h"
#include "tools/flight_tracks.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using flight_tracks::Track;
using flight_tracks::TrackPoint;
using testing_support::ChildProcess;
using testing_support::ProgramFolders;
using testing_support::readFile;
using testing_support::waitFor;

constexpr double elevation = 364; // ft, the airport's and the stand-in's ground
constexpr double course = 250;    // degrees
constexpr double reportGap = 2.0; // s between two reports
constexpr double reportEpoch = 1736241302.25;
constexpr double delay = 30.0; // s the replay runs behind the reports
// How closely the object follows the track 30 s behind it, once it has settled after its start.
// It starts some 2 s after its first report fell due (the creation, the object's appearance and
// the 200 passes before it is started), and its segments, timed by their speeds within the
// tolerances of the due ticks, keep that lag: at 180 kt about 190 m. Off the track's path, its
// shape without its timing, it stays within a few metres.
constexpr double largestMetres = 300.0;
constexpr double largestFeet = 60.0;
constexpr double largestOffPathMetres = 30.0;
constexpr double largestLagSeconds = 3.0;
const GeoPosition threshold{50.0379, 8.5622};

double lf_wallNow()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

GeoPosition lf_offset(const GeoPosition& from, double bearing, double nm)
{
    return gf_destinationPoint(from, bearing * flight_tracks::degree,
                               nm * flight_tracks::feetPerNm);
}

class ApproachReplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("MORVANE_DOWNLOAD_BASE");
        setenv("MORVANE_UI", "headless", 1);
        testing_support::copyReadyWorkingFolder(folders.work());
        testing_support::installFakeSimulator(folders);
        // A 5 NM radius set by hand; the user stands beside the middle of the approach, so that
        // the whole track lies within it and its end 0.4 NM inside the edge.
        const auto settings = folders.roaming() / "Morvane" / "parameters.xml";
        std::filesystem::create_directories(settings.parent_path());
        testing_support::writeFile(settings, R"(<?xml version="1.0"?>
<parameters>
  <parameter name="SCAN_LIVERIES" value="false" />
  <parameter name="SCAN_AIRPORTS" value="false" />
  <parameter name="AUTO_RANGE" value="false" />
  <parameter name="LATERAL_RANGE" value="5" />
</parameters>
)");
        testing_support::writeFile(folders.root() / "liveries.txt",
                                   "DLH; A320; Lufthansa Airbus A320-200\n");
        gf_makeSavedScan(folders.root() / "liveries.txt",
                         folders.work() / "output" / "LiveriesScanned.xml");
        const double half = gf_distanceNm(track.front().position, threshold) / 2;
        user = lf_offset(lf_offset(threshold, course + 180, half), course + 90, 2.75);
        const auto scenario = folders.root() / "scenario.json";
        testing_support::writeFile(scenario,
                                   fmt::format(R"({{
  "family": "2020", "version": [1, 37, 19, 0], "secondMs": 1000, "frameRate": 30,
  "groundAltitude": {0},
  "user": {{"lat": {1:.6f}, "lon": {2:.6f}, "altitude": {0}, "heading": 250, "onGround": true,
           "groundSpeed": 0, "title": "Airbus A320 Neo Asobo", "model": "A20N"}},
  "journal": "{3}"
}})",
                                               elevation, user.lat, user.lon, journal().string()));
        setenv("MORVANE_SIMULATOR", scenario.c_str(), 1);
    }

    std::filesystem::path journal() const { return folders.root() / "journal.jsonl"; }
    bool logHas(std::string_view text) const
    {
        return readFile(folders.work() / "Log.txt").find(text) != std::string::npos;
    }

    // Until the traffic run's main loop takes reports: a report far outside the radius gives
    // the program its first timestamp and makes no aircraft.
    bool reachMainLoop()
    {
        const auto connected = [&] {
            const TrackPoint far{0, {40.0, 8.0}, 12000, 250, 90, 0, true};
            sender.sendTo(net::loopbackAddress, 49005,
                          flight_tracks::gf_trafficLine(far, reportEpoch - 60, "DLH9ZZ"));
            return logHas("Traffic Reader connected");
        };
        if (!waitFor(connected, 60s))
            return false;
        std::this_thread::sleep_for(1500ms);
        return !logHas("No traffic in this region?");
    }

    // Sends the track's reports at their pace; the wall time of each send.
    std::vector<double> replay()
    {
        std::vector<double> sent;
        const double start = lf_wallNow();
        for (double t = 0; t <= track.back().t; t += reportGap) {
            const double due = start + t;
            while (lf_wallNow() < due)
                std::this_thread::sleep_for(1ms);
            sender.sendTo(net::loopbackAddress, 49005,
                          flight_tracks::gf_trafficLine(flight_tracks::gf_pointAt(track, t),
                                                        reportEpoch + t));
            sent.push_back(lf_wallNow());
        }
        return sent;
    }

    // The track's time whose report went out at the wall time.
    static double lf_trackTime(const std::vector<double>& sent, double wall)
    {
        const auto after = std::ranges::upper_bound(sent, wall);
        if (after == sent.begin())
            return 0;
        if (after == sent.end())
            return (sent.size() - 1) * reportGap;
        const auto k = static_cast<double>(after - sent.begin() - 1);
        return (k + (wall - *(after - 1)) / (*after - *(after - 1))) * reportGap;
    }

    ProgramFolders folders;
    net::UdpSocket sender;
    const Track track = flight_tracks::gf_approach(threshold, course, elevation);
    GeoPosition user;
};

TEST_F(ApproachReplay, TheObjectFliesTheTrack30SecondsBehindConfiguredForItsHeightAndGoes)
{
    ASSERT_EQ(sender.open(), 0);
    ChildProcess program(MORVANE_EXECUTABLE, folders.work());
    ASSERT_TRUE(reachMainLoop()) << readFile(folders.work() / "Log.txt");
    // The user stands within 5 NM of Frankfurt, which becomes the park airport.
    ASSERT_TRUE(waitFor([&] { return logHas("The park airport is EDDF"); }, 30s))
        << readFile(folders.work() / "Log.txt");
    const std::vector<double> sent = replay();
    const auto removed = [&] {
        const Journal seen = gf_readJournal(journal());
        const JournalObject* object = seen.byTail("DLH4AB");
        return object != nullptr && object->removedWall.has_value();
    };
    ASSERT_TRUE(waitFor(removed, 60s)) << readFile(folders.work() / "Log.txt");
    program.signal(SIGTERM);
    EXPECT_EQ(program.waitForExit(30s), 0);

    const Journal seen = gf_readJournal(journal());
    const JournalObject* object = seen.byTail("DLH4AB");
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(object->createdWall && object->removedWall);
    // The data end 0.4 NM inside the radius: removed at once, without extrapolation.
    EXPECT_GT(*object->removedWall, sent.back() + delay - 8);
    EXPECT_LT(*object->removedWall, sent.back() + delay + 4);

    const auto start = std::ranges::find_if(object->calls, [](const nlohmann::json& call) {
        return call.value("event", "") == "ENGINE_AUTO_START";
    });
    ASSERT_NE(start, object->calls.end());
    const double settled = start->value("wall", 0.0) + 10;
    std::vector<double> metres, feet, offPath, lags;
    bool flapsOne = false;
    for (const JournalPose& pose : object->track) {
        if (pose.wall < settled || pose.wall > *object->removedWall - 1)
            continue;
        const double t = lf_trackTime(sent, pose.wall - delay);
        if (t >= track.back().t - reportGap)
            continue;
        const TrackPoint truth = flight_tracks::gf_pointAt(track, t);
        metres.push_back(flight_tracks::gf_metres({pose.latitude, pose.longitude}, truth.position));
        feet.push_back(std::abs(pose.altitude - truth.altitude));
        const GeoPosition at{pose.latitude, pose.longitude};
        const flight_tracks::PathPoint nearest = flight_tracks::gf_nearestOnPath(track, t, at);
        offPath.push_back(nearest.metres);
        lags.push_back(t - nearest.t);
        const double aboveGround = pose.altitude - elevation;
        SCOPED_TRACE(fmt::format("{:.0f} ft above the ground", aboveGround));
        // Below 10,000 ft every light is on. En route above 2,400 ft the gear is up and the flaps
        // are in; descending through 2,400 ft flaps 1; below 2,050 ft, within 10 NM of the park
        // airport, the approach is armed: gear down, flaps 3, approach throttle, cabin dark.
        EXPECT_NE(std::ranges::find(pose.lights, "landing"), pose.lights.end());
        if (aboveGround >= 2450) {
            EXPECT_EQ(pose.flaps, 0);
            EXPECT_FALSE(pose.gearDown);
        }
        if (aboveGround > 2100 && aboveGround < 2350 && pose.flaps > 0)
            flapsOne = true;
        if (aboveGround < 2050 - 100) {
            EXPECT_TRUE(pose.gearDown);
            EXPECT_EQ(pose.flaps, 100);
            EXPECT_NEAR(pose.throttle1, 4914 * 100.0 / 16383, 0.01);
            EXPECT_EQ(std::ranges::find(pose.lights, "cabin"), pose.lights.end());
        }
    }
    EXPECT_TRUE(flapsOne) << "flaps 1 descending through 2,400 ft";
    ASSERT_GT(metres.size(), 120u);
    const auto horizontal = flight_tracks::gf_spread(metres);
    const auto vertical = flight_tracks::gf_spread(feet);
    const auto path = flight_tracks::gf_spread(offPath);
    const auto lag = flight_tracks::gf_spread(lags);
    std::printf("%s\n",
                fmt::format("approach replay: 30 s behind median {:.1f} m, largest {:.1f} m, "
                            "altitude median {:.1f} ft, largest {:.1f} ft; off the path median "
                            "{:.1f} m, largest {:.1f} m; behind by a median {:.1f} s",
                            horizontal.median, horizontal.largest, vertical.median,
                            vertical.largest, path.median, path.largest, lag.median)
                    .c_str());
    EXPECT_LT(horizontal.largest, largestMetres);
    EXPECT_LT(vertical.largest, largestFeet);
    EXPECT_LT(path.largest, largestOffPathMetres);
    EXPECT_GT(lag.median, -0.5);
    EXPECT_LT(lag.largest, largestLagSeconds);
}

} // namespace
