// The demo's whole job, shortened: the short recording of the demo scene
// (tools/demo/demo_flights.txt) and its weather stream, replayed to the program at Amsterdam with
// the demo's installed liveries and RealTraffic on this PC played by the test peer. The
// stand-in's journal shows the aircraft created with those liveries, the arrival landing, the
// aircraft in motion 30 s behind the stream and every object removed at the end; the program ends
// cleanly. The departure's push-back, taxi and take-off are judged by the stand replay test, whose
// recording lasts until the lift-off.

#include "feed/traffic_fields.h"
#include "foundation/geometry.h"
#include "liveries/saved_scan_maker.h"
#include "platform/simconnect/journal_reader.h"
#include "tests/support/child_process.h"
#include "tests/support/test_support.h"
#include "tools/flight_tracks.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using testing_support::ChildProcess;
using testing_support::ProgramFolders;
using testing_support::readFile;
using testing_support::waitFor;

constexpr double delay = 30.0; // s the aircraft run behind the stream
constexpr double elevation = -11; // ft, Schiphol's ground
// An aircraft this close to its last report has come to the end of its data.
constexpr double nearLastReportMetres = 60.0;
const std::filesystem::path sourceDir = MORVANE_SOURCE_DIR;
const std::filesystem::path buildDir = std::filesystem::path(MORVANE_EXECUTABLE).parent_path();

// The fields of a traffic line that the checks read.
constexpr std::size_t latitudeField = 2, longitudeField = 3, callsignField = 9,
                      timestampField = 14;

// One report of the recording: its timestamp and position.
struct Report {
    double t = 0;
    GeoPosition position;
};

double lf_wallNow()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The recording's reports per callsign, in their order.
std::map<std::string, std::vector<Report>> lf_readRecording(const std::filesystem::path& file)
{
    std::map<std::string, std::vector<Report>> reports;
    std::vector<std::string_view> fields;
    for (const std::string& line : testing_support::readLines(file)) {
        gf_splitTrafficFields(line, fields);
        if (fields.size() <= timestampField)
            continue;
        const auto lat = gf_readNumberField(fields[latitudeField]);
        const auto lon = gf_readNumberField(fields[longitudeField]);
        const auto t = gf_readNumberField(fields[timestampField]);
        if (lat && lon && t)
            reports[std::string(fields[callsignField])].push_back({*t, {*lat, *lon}});
    }
    return reports;
}

GeoPosition lf_position(const JournalPose& pose) { return {pose.latitude, pose.longitude}; }

// Where the reports put the aircraft at that time (none outside them).
std::optional<GeoPosition> lf_reportedAt(const std::vector<Report>& reports, double t)
{
    const auto after = std::ranges::upper_bound(reports, t, {}, &Report::t);
    if (after == reports.begin() || after == reports.end())
        return std::nullopt;
    const Report& a = *(after - 1);
    const Report& b = *after;
    const double f = (t - a.t) / (b.t - a.t);
    return GeoPosition{a.position.lat + f * (b.position.lat - a.position.lat),
                       a.position.lon + f * (b.position.lon - a.position.lon)};
}

// The median distance in metres between the object's poses and where the reports put it that
// many seconds earlier in the stream; the stream's time of a pose's wall time is the replay's.
double lf_medianMetresBehind(const JournalObject& object, const std::vector<Report>& reports,
                             double streamMinusWall, double behind)
{
    std::vector<double> metres;
    for (const JournalPose& pose : object.track)
        if (const auto at = lf_reportedAt(reports, pose.wall + streamMinusWall - behind))
            metres.push_back(flight_tracks::gf_metres(*at, lf_position(pose)));
    if (metres.size() < 20)
        return 1e9;
    std::ranges::nth_element(metres, metres.begin() + metres.size() / 2);
    return metres[metres.size() / 2];
}

// The lag, in whole seconds, at which the object follows its reports most closely.
double lf_bestLag(const JournalObject& object, const std::vector<Report>& reports,
                  double streamMinusWall)
{
    double best = 0, bestMetres = 1e9;
    for (double behind = 0; behind <= 60; behind += 1) {
        const double metres = lf_medianMetresBehind(object, reports, streamMinusWall, behind);
        if (metres < bestMetres) {
            best = behind;
            bestMetres = metres;
        }
    }
    return best;
}

// The scene is played once for the tests of the suite, which judge what the stand-in's journal
// and the log hold afterwards.
class DemoScene : public ::testing::Test {
protected:
    struct Run {
        ProgramFolders folders;
        std::map<std::string, std::vector<Report>> reports;
        double streamMinusWall = 0; // the stream's time less the wall time of its sending
        bool arrivalFollowedToTheEnd = false; // before the program was closed
        std::optional<int> exitCode;
        std::string log;
        Journal journal;
    };

    static void SetUpTestSuite()
    {
        run = std::make_unique<Run>();
        prepare(run->folders);
        play(*run);
    }

    static void TearDownTestSuite() { run.reset(); }

    void SetUp() override { ASSERT_FALSE(run->journal.objects.empty()) << run->log; }

    static std::filesystem::path journalFile(const ProgramFolders& folders)
    {
        return folders.root() / "journal.jsonl";
    }

    static std::list<Livery> demoLiveries()
    {
        return gf_parseLiveryList(readFile(sourceDir / "tools" / "demo" / "liveries.txt"));
    }

    // The working folder, the demo's installation with its liveries as an AI-traffic package in
    // the Community folder, RealTraffic on this PC and the stand-in at Schiphol.
    static void prepare(const ProgramFolders& folders)
    {
        setenv("MORVANE_UI", "headless", 1);
        unsetenv("MORVANE_DOWNLOAD_BASE");
        testing_support::copyReadyWorkingFolder(folders.work());
        testing_support::installFakeSimulator(
            folders, readFile(sourceDir / "tools" / "demo" / "liveries.txt"));
        std::filesystem::create_directories(folders.roaming() / "InsideSystems");
        testing_support::writeFile(folders.roaming() / "InsideSystems" / "RealTraffic.jar", "jar");
        const auto scenario = folders.root() / "scenario.json";
        testing_support::writeFile(scenario, fmt::format(R"({{
  "family": "2020", "version": [1, 37, 19, 0], "secondMs": 1000, "frameRate": 30,
  "groundAltitude": {0},
  "user": {{"lat": 52.3086, "lon": 4.7639, "altitude": {0}, "heading": 240, "onGround": true,
           "groundSpeed": 0, "title": "Airbus A320 Neo Asobo", "model": "A20N"}},
  "journal": "{1}"
}})",
                                                         elevation, journalFile(folders).string()));
        setenv("MORVANE_SIMULATOR", scenario.c_str(), 1);
    }

    // Records the short scene with timestamps from now, replays it and its weather to the
    // program, lets the aircraft follow it and closes the program.
    static void play(Run& run)
    {
        const ProgramFolders& folders = run.folders;
        const auto recording = folders.root() / "traffic.txt";
        const auto weather = folders.root() / "weather.txt";
        ChildProcess maker(buildDir / "make_demo_traffic", sourceDir,
                           {"--short", "--weather", weather.string(), recording.string()});
        ASSERT_EQ(maker.waitForExit(30s), 0);
        run.reports = lf_readRecording(recording);
        ASSERT_FALSE(run.reports.empty());

        const auto logHas = [&](std::string_view text) {
            return readFile(folders.work() / "Log.txt").find(text) != std::string::npos;
        };
        ChildProcess program(MORVANE_EXECUTABLE, folders.work());
        ChildProcess peer(buildDir / "realtraffic_peer", folders.work(),
                          {"--port", "10747", "--version", "9.1", "--level", "2", "--out",
                           (folders.root() / "peer.txt").string()});
        ASSERT_TRUE(waitFor([&] { return logHas("Traffic Reader connected"); }, 60s));
        double firstReport = 1e300;
        for (const auto& [callsign, track] : run.reports)
            firstReport = std::min(firstReport, track.front().t);
        run.streamMinusWall = firstReport - lf_wallNow();
        ChildProcess traffic(buildDir / "traffic_replay", folders.work(),
                             {"--port", "49005", recording.string()});
        ChildProcess qnh(buildDir / "traffic_replay", folders.work(),
                         {"--port", "49004", "--interval", "5", weather.string()});
        ASSERT_EQ(traffic.waitForExit(150s), 0);
        // Until the arrival, 30 s behind, has come to its last report.
        const std::vector<Report>& arrival = run.reports.at("TRA5521");
        run.arrivalFollowedToTheEnd = waitFor(
            [&] {
                const Journal journal = gf_readJournal(journalFile(folders));
                const JournalObject* object = journal.byTail("TRA5521");
                return object != nullptr && !object->track.empty() &&
                       flight_tracks::gf_metres(lf_position(object->track.back()), arrival.back().position) <
                           nearLastReportMetres;
            },
            60s);
        qnh.signal(SIGTERM);
        program.signal(SIGTERM);
        run.exitCode = program.waitForExit(30s);
        run.log = readFile(folders.work() / "Log.txt");
        run.journal = gf_readJournal(journalFile(folders));
    }

    // The short scene's aircraft that move: a departure, an arrival and one passing overhead.
    static inline const std::vector<std::string> moving{"KLM1234", "TRA5521", "EZY45KL"};
    static inline std::unique_ptr<Run> run;
};

// One test, so that one run of the scene serves all its checks (each test runs in a process of
// its own).
TEST_F(DemoScene, TheShortSceneBecomesLiveAircraftThatFollowItAndGo)
{
    // The arrival follows its data to their end; the program ends cleanly and removes every
    // object it made.
    EXPECT_TRUE(run->arrivalFollowedToTheEnd);
    EXPECT_EQ(run->exitCode, 0);
    EXPECT_NE(run->log.find("Exiting: USER CLOSED SIM"), std::string::npos);
    EXPECT_EQ(run->log.find("Error "), std::string::npos) << run->log;
    for (const JournalObject& object : run->journal.objects) {
        SCOPED_TRACE(object.tail);
        EXPECT_TRUE(object.removedWall.has_value());
    }

    // The aircraft wear the installed liveries that match them best.
    std::set<std::string> titles;
    for (const Livery& livery : demoLiveries())
        titles.insert(livery.title);
    std::set<std::string> created;
    for (const JournalObject& object : run->journal.objects) {
        SCOPED_TRACE(object.tail);
        created.insert(object.tail);
        EXPECT_TRUE(titles.contains(object.title)) << object.title;
    }
    for (const std::string& callsign : moving)
        EXPECT_TRUE(created.contains(callsign)) << callsign;
    // The livery registered for its registration, and one of its airline and type.
    ASSERT_NE(run->journal.byTail("KLM1234"), nullptr);
    EXPECT_EQ(run->journal.byTail("KLM1234")->title, "KLM Boeing 737-800 PH-BXA");
    ASSERT_NE(run->journal.byTail("TRA5521"), nullptr);
    EXPECT_EQ(run->journal.byTail("TRA5521")->title, "Transavia Boeing 737-800");

    // The arrival comes down and rolls out on the ground.
    const JournalObject* arrival = run->journal.byTail("TRA5521");
    ASSERT_NE(arrival, nullptr);
    ASSERT_FALSE(arrival->track.empty());
    EXPECT_FALSE(arrival->track.front().onGround);
    EXPECT_GT(arrival->track.front().altitude, elevation + 300);
    const auto landed = std::ranges::find_if(arrival->track, &JournalPose::onGround);
    ASSERT_NE(landed, arrival->track.end());
    EXPECT_TRUE(std::all_of(landed, arrival->track.end(), [](const JournalPose& pose) {
        return pose.onGround && pose.altitude < elevation + 50;
    }));

    // The aircraft in motion follow the stream 30 s behind.
    for (const std::string callsign : {"TRA5521", "EZY45KL"}) {
        SCOPED_TRACE(callsign);
        const JournalObject* object = run->journal.byTail(callsign);
        ASSERT_NE(object, nullptr);
        const double lag = lf_bestLag(*object, run->reports.at(callsign), run->streamMinusWall);
        std::printf("%s\n", fmt::format("demo scene: {} follows the stream {:.0f} s behind",
                                        callsign, lag)
                                .c_str());
        EXPECT_GE(lag, delay - 2);
        EXPECT_LE(lag, delay + 5);
    }
}

} // namespace
