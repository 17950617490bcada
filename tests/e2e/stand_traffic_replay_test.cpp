// The whole program against the simulator stand-in at the demo airport, with a recorded scene
// replayed to the traffic port: a departure pushed back from stand B16 that taxis out and takes
// off, and a landing on 36R that rolls out and taxis in to stand H3. A learned file puts a
// parked KLM aircraft on H3 (and on G2) at every time of the week, so the statics are created
// at their stands first; each live object then follows its recorded track 30 s behind, and the
// static on H3 gives way before the landing one reaches the stand, where it stops.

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
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace {

using namespace std::chrono_literals;
using testing_support::ChildProcess;
using testing_support::ProgramFolders;
using testing_support::readFile;
using testing_support::waitFor;
using testing_support::writeFile;

namespace fs = std::filesystem;

constexpr double delay = 30.0; // s the replay runs behind the reports
// How closely a live object follows its recording 30 s behind. Fast, it lags by the 2 to 3 s
// of its start after its first report: at 140 kt up to some 200 m. At taxi speed its own
// push-back, turns and stand entry set its pace, some seconds off the recording's: at 22 kt up
// to some 130 m, while it keeps to the recorded path within metres.
constexpr double fastKnots = 30.0;
constexpr double largestFastMetres = 350.0;
constexpr double largestTaxiMetres = 60.0;
// The departure's push-back at 4 kt and its taxi pace run up to some 20 s ahead of the recording
// (190 m at 22 kt seen): the engine sets its own pace there, so only its gross timing is held.
constexpr double largestDepartureTaxiMetres = 250.0;
constexpr double largestOffPathMetres = 20.0;
// The departure is compared up to its line-up, 138 s into the recording: its take-off roll
// runs on the engine's own acceleration, not on the recording's times.
constexpr double departureComparedSeconds = 130.0;
constexpr double airborneFeet = 100.0;
constexpr double parkedMetres = 5.0; // the landing one stops this close to the stand
constexpr double arrivedMetres = 2.0; // it has arrived this close to the stand
constexpr double standingKnots = 0.5; // and stands there below this ground speed
constexpr std::string_view departure = "KLM1234";
constexpr std::string_view landing = "TRA5521";

const fs::path toolFolder = fs::path(MORVANE_EXECUTABLE).parent_path();
const fs::path stockAirport = fs::path(MORVANE_SOURCE_DIR) / "runtime/sources/archive/stock/EHAM.xml";

// The scene: the departure and the landing of the demo, shortened.
constexpr std::string_view scene = R"(length 185
airport EHAM elevation -11 reference 52.308600 4.763900
weather qnh 1016 wind 060 10 aloft 270 60
runway 09  27  52.316700 4.746600  52.318400 4.796800
runway 18L 36R 52.321700 4.780100  52.291100 4.777600
point BN1  52.315350 4.753300
point N09  52.316200 4.753300
point X36R 52.305900 4.778810
flight KLM1234 hex 484506 type B738 reg PH-BXA from AMS to BCN category A3
  stand B16
  wait 2
  push 20 swing right
  wait 2
  taxi BN1 N09 runway 09 speed 22
  takeoff 09 turn 150 at 3.0 climb 4000
flight TRA5521 hex 485F2A type B738 reg PH-HSJ from AGP to AMS category A3
  land 36R from 500 speed 140 via X36R stand H3 taxi 22
  wait
)";

// A learned entry of a KLM 737 on every day at every half-hour.
std::string lf_allWeek(std::string_view callsign, std::string_view registration)
{
    std::string hours;
    for (int halfHour = 0; halfHour < 48; ++halfHour)
        hours += fmt::format("{}{}", halfHour == 0 ? "" : ",", halfHour);
    std::string entries;
    for (int day = 1; day <= 7; ++day)
        entries += fmt::format("\t\t<opt reg=\"{}\" airl=\"KLM\" type=\"B738\" day=\"{}\" "
                               "hh=\"{}\" cs=\"{}\" />\n",
                               registration, day, hours, callsign);
    return entries;
}

// Every stand wanted, only the present half-hour searched: the learned stands and the stock
// stands whose entries hold this half-hour.
std::string lf_learnedFile()
{
    return R"(<?xml version="1.0"?>
<meta>
	<info name="author" value="Morvane" />
	<info name="version" value="10.8.2" />
	<info name="date" value="Dec 20 2025" />
	<info name="copyright" value="Stand positions written for Morvane" />
	<info name="MSFS" value="2020" />
</meta>
<parameters>
	<parameter name="airport_name" value="Amsterdam Airport Schiphol" />
	<parameter name="parking_percentage" value="100" />
	<parameter name="MAX_FIT" value="0" />
	<parameter name="WEEK" value="false" />
	<parameter name="PARK_SOFT" value="false" />
	<parameter name="PARK_FAKE" value="false" />
</parameters>
<parkpositions>
	<parkpos id="H3">
)" + lf_allWeek("KLM1999", "PH-BXZ") +
           R"(	</parkpos>
	<parkpos id="G2">
)" + lf_allWeek("KLM1777", "PH-BXY") +
           R"(	</parkpos>
</parkpositions>
)";
}

double lf_wallNow()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A recorded report: its time and place.
struct Report {
    double time = 0;
    GeoPosition position;
    double knots = 0;
};

// The recording's reports per callsign, in their order.
std::map<std::string, std::vector<Report>, std::less<>> lf_readRecording(const fs::path& file)
{
    std::map<std::string, std::vector<Report>, std::less<>> reports;
    std::istringstream lines(readFile(file));
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, ',');)
            fields.push_back(field);
        if (fields.size() < 15)
            continue;
        reports[fields[9]].push_back({std::stod(fields[14]),
                                      {std::stod(fields[2]), std::stod(fields[3])},
                                      std::stod(fields[8])});
    }
    return reports;
}

// The recorded place at the time, between the reports around it; none outside the recording.
std::optional<Report> lf_recordedAt(const std::vector<Report>& reports, double time)
{
    const auto after = std::ranges::upper_bound(reports, time, {}, &Report::time);
    if (after == reports.begin() || after == reports.end())
        return std::nullopt;
    const Report& from = *(after - 1);
    const double share = (time - from.time) / (after->time - from.time);
    return Report{time,
                  {from.position.lat + share * (after->position.lat - from.position.lat),
                   from.position.lon + share * (after->position.lon - from.position.lon)},
                  std::max(from.knots, after->knots)};
}

// The distance from the place to the recorded path, its reports joined by straight lines.
double lf_offPathMetres(const std::vector<Report>& reports, const GeoPosition& place)
{
    const double east = flight_tracks::gf_metres({place.lat, place.lon},
                                                 {place.lat, place.lon + 0.001}) * 1000;
    const double north = flight_tracks::gf_metres({place.lat, place.lon},
                                                  {place.lat + 0.001, place.lon}) * 1000;
    double nearest = std::numeric_limits<double>::max();
    for (std::size_t k = 1; k < reports.size(); ++k) {
        const GeoPosition& a = reports[k - 1].position;
        const GeoPosition& b = reports[k].position;
        const double ax = (a.lon - place.lon) * east, ay = (a.lat - place.lat) * north;
        const double dx = (b.lon - a.lon) * east, dy = (b.lat - a.lat) * north;
        const double length = dx * dx + dy * dy;
        const double share =
            length == 0 ? 0 : std::clamp(-(ax * dx + ay * dy) / length, 0.0, 1.0);
        nearest = std::min(nearest, std::hypot(ax + share * dx, ay + share * dy));
    }
    return nearest;
}

// The stands of the demo airport by id.
std::map<std::string, GeoPosition, std::less<>> lf_stands()
{
    pugi::xml_document document;
    EXPECT_TRUE(document.load_file(stockAirport.c_str()));
    std::map<std::string, GeoPosition, std::less<>> stands;
    for (const pugi::xml_node stand : document.child("parkpositions").children("parkpos"))
        stands[stand.attribute("id").value()] = {stand.attribute("latitude").as_double(),
                                                 stand.attribute("longitude").as_double()};
    return stands;
}

GeoPosition lf_at(const JournalPose& pose) { return {pose.latitude, pose.longitude}; }

class StandTrafficReplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("MORVANE_DOWNLOAD_BASE");
        setenv("MORVANE_UI", "headless", 1);
        setenv("MORVANE_WAIT_SCALE", "0.1", 1);
        testing_support::copyReadyWorkingFolder(folders.work());
        testing_support::installFakeSimulator(folders);
        const auto settings = folders.roaming() / "Morvane" / "parameters.xml";
        fs::create_directories(settings.parent_path());
        writeFile(settings, R"(<?xml version="1.0"?>
<parameters>
  <parameter name="SCAN_LIVERIES" value="false" />
  <parameter name="SCAN_AIRPORTS" value="false" />
</parameters>
)");
        writeFile(folders.root() / "liveries.txt", "KLM; B738; KLM Boeing 737-800\n"
                                                   "TRA; B738; Transavia Boeing 737-800\n");
        gf_makeSavedScan(folders.root() / "liveries.txt",
                         folders.work() / "output" / "LiveriesScanned.xml");
        const fs::path learned = folders.work() / "airports" / "learned" / "stock";
        fs::create_directories(learned);
        writeFile(learned / "EHAM.xml", lf_learnedFile());
        writeFile(folders.root() / "scene.txt", std::string(scene));
        // The user aircraft stands on E3: the demo airport is the park airport.
        const auto scenario = folders.root() / "scenario.json";
        writeFile(scenario, fmt::format(R"({{
  "family": "2020", "version": [1, 37, 19, 0], "secondMs": 1000, "frameRate": 30,
  "groundAltitude": -11,
  "user": {{"lat": 52.3086, "lon": 4.7639, "altitude": -11, "heading": 240, "onGround": true,
           "groundSpeed": 0, "title": "Airbus A320 Neo Asobo", "model": "A20N"}},
  "journal": "{}"
}})",
                                        journal().string()));
        setenv("MORVANE_SIMULATOR", scenario.c_str(), 1);
    }

    fs::path journal() const { return folders.root() / "journal.jsonl"; }
    fs::path recording() const { return folders.root() / "traffic.txt"; }
    std::string log() const { return readFile(folders.work() / "Log.txt"); }
    bool logHas(std::string_view text) const { return log().find(text) != std::string::npos; }

    // Until the traffic run takes reports: one far away gives the program the time and makes
    // no aircraft.
    bool reachMainLoop()
    {
        net::UdpSocket sender;
        if (sender.open() != 0)
            return false;
        return waitFor(
            [&] {
                const flight_tracks::TrackPoint far{0, {40.0, 8.0}, 12000, 250, 90, 0, true};
                sender.sendTo(net::loopbackAddress, 49005,
                              flight_tracks::gf_trafficLine(far, lf_wallNow(), "DLH9ZZ"));
                return logHas("Traffic Reader connected");
            },
            60s);
    }

    // The static object created at the stand, once the journal shows it.
    std::optional<JournalObject> staticAt(const GeoPosition& stand) const
    {
        if (!fs::exists(journal()))
            return std::nullopt;
        const Journal seen = gf_readJournal(journal());
        for (const JournalObject& object : seen.objects) {
            if (!object.placed && !object.track.empty() &&
                flight_tracks::gf_metres(lf_at(object.track.front()), stand) < 1.0)
                return object;
        }
        return std::nullopt;
    }

    // The recording, its reports from a second from now on.
    void makeRecording() const
    {
        const double start = std::floor(lf_wallNow()) + 1;
        const std::string command = fmt::format(
            "{} --start {:.0f} --scene {} --airport {} {} >/dev/null",
            (toolFolder / "make_demo_traffic").string(), start,
            (folders.root() / "scene.txt").string(), stockAirport.string(), recording().string());
        EXPECT_EQ(std::system(command.c_str()), 0);
    }

    ProgramFolders folders;
    const std::map<std::string, GeoPosition, std::less<>> stands = lf_stands();
};

TEST_F(StandTrafficReplay, StaticsParkAtTheirStandsAndGiveWayToTheLandingOne)
{
    const GeoPosition h3 = stands.at("H3");
    ChildProcess program(MORVANE_EXECUTABLE, folders.work());
    ASSERT_TRUE(reachMainLoop()) << log();
    ASSERT_TRUE(waitFor([&] { return logHas("The park airport is EHAM"); }, 30s)) << log();
    ASSERT_TRUE(waitFor([&] { return staticAt(h3).has_value(); }, 60s)) << log();

    makeRecording();
    const auto reports = lf_readRecording(recording());
    ASSERT_TRUE(reports.contains(departure) && reports.contains(landing));
    // The replay paces the reports from the first one.
    const double firstReport =
        std::min(reports.find(departure)->second.front().time,
                 reports.find(landing)->second.front().time);
    while (lf_wallNow() < firstReport - 0.05)
        std::this_thread::sleep_for(5ms);
    const double replayStart = lf_wallNow();
    ChildProcess replay(toolFolder / "traffic_replay", folders.root(),
                        {"--port", "49005", recording().string()});

    const auto parkedAtH3 = [&](const Journal& seen) {
        const JournalObject* object = seen.byTail(landing);
        return object != nullptr && !object->track.empty() &&
               flight_tracks::gf_metres(lf_at(object->track.back()), h3) < parkedMetres &&
               object->track.back().groundSpeed < 0.5;
    };
    const auto departed = [&](const Journal& seen) {
        const JournalObject* object = seen.byTail(departure);
        return object != nullptr && std::ranges::any_of(object->track, [](const auto& pose) {
                   return pose.altitude > airborneFeet;
               });
    };
    const auto bothDone = [&] {
        const Journal seen = gf_readJournal(journal());
        return parkedAtH3(seen) && departed(seen);
    };
    ASSERT_TRUE(waitFor(bothDone, 240s)) << log();
    EXPECT_EQ(replay.waitForExit(60s), 0);
    program.signal(SIGTERM);
    EXPECT_EQ(program.waitForExit(30s), 0);

    const Journal seen = gf_readJournal(journal());
    // The statics stand at stands with the titles of their liveries; those of the learned file
    // on H3 and G2 among them.
    int statics = 0;
    for (const JournalObject& object : seen.objects) {
        if (object.placed || object.tail == departure || object.tail == landing ||
            object.track.empty())
            continue;
        ++statics;
        SCOPED_TRACE(object.tail);
        EXPECT_FALSE(object.title.empty());
        const GeoPosition at = lf_at(object.track.front());
        EXPECT_TRUE(std::ranges::any_of(stands, [&](const auto& stand) {
            return flight_tracks::gf_metres(at, stand.second) < 1.0;
        }));
    }
    EXPECT_GE(statics, 2);
    const JournalObject* onH3 = seen.byTail("KLM1999*");
    const JournalObject* onG2 = seen.byTail("KLM1777*");
    ASSERT_TRUE(onH3 != nullptr && onG2 != nullptr) << log();
    EXPECT_EQ(onH3->title, "KLM Boeing 737-800");
    EXPECT_LT(flight_tracks::gf_metres(lf_at(onH3->track.front()), h3), 1.0);
    EXPECT_LT(flight_tracks::gf_metres(lf_at(onG2->track.front()), stands.at("G2")), 1.0);
    EXPECT_FALSE(onG2->removedWall && *onG2->removedWall < *seen.byTail(landing)->createdWall)
        << "G2 keeps its static";

    // The static on H3 goes when the landing one enters the stand, before it stands there.
    const JournalObject* arriving = seen.byTail(landing);
    ASSERT_NE(arriving, nullptr);
    // The entry comes when the aircraft reaches the end of its data, a few metres from the stand,
    // so the drive onto it may already be close; the static has gone before it stands there.
    const auto standing = std::ranges::find_if(arriving->track, [&](const JournalPose& pose) {
        return flight_tracks::gf_metres(lf_at(pose), h3) < arrivedMetres &&
               pose.groundSpeed < standingKnots;
    });
    ASSERT_NE(standing, arriving->track.end());
    ASSERT_TRUE(onH3->removedWall) << "the static on H3 stayed";
    EXPECT_LT(*onH3->removedWall, standing->wall);
    EXPECT_TRUE(logHas("H3      : KLM1999* PH-BXZ makes place for TRA5521 PH-HSJ")) << log();
    EXPECT_TRUE(logHas("B16     : KLM1234  push back")) << log();

    // Each live object on its recorded track 30 s behind.
    for (const std::string_view callsign : {departure, landing}) {
        SCOPED_TRACE(std::string(callsign));
        const JournalObject* object = seen.byTail(callsign);
        ASSERT_TRUE(object != nullptr && object->createdWall);
        const std::vector<Report>& recorded = reports.find(callsign)->second;
        const double comparedUntil =
            callsign == departure ? firstReport + departureComparedSeconds : recorded.back().time;
        std::vector<double> fast, taxi, offPath;
        for (const JournalPose& pose : object->track) {
            if (pose.wall < *object->createdWall + 5)
                continue;
            const double time = firstReport + (pose.wall - delay - replayStart);
            const std::optional<Report> truth = lf_recordedAt(recorded, time);
            if (!truth || time > comparedUntil)
                continue;
            const double metres = flight_tracks::gf_metres(lf_at(pose), truth->position);
            (truth->knots > fastKnots ? fast : taxi).push_back(metres);
            offPath.push_back(lf_offPathMetres(recorded, lf_at(pose)));
        }
        ASSERT_GT(taxi.size(), 30u);
        const auto atSpeed = flight_tracks::gf_spread(fast);
        const auto taxiing = flight_tracks::gf_spread(taxi);
        const auto path = flight_tracks::gf_spread(offPath);
        std::printf("%s\n", fmt::format("{} 30 s behind: fast median {:.1f} m, largest {:.1f} m; "
                                        "taxiing median {:.1f} m, largest {:.1f} m; off the path "
                                        "median {:.1f} m, largest {:.1f} m",
                                        callsign, atSpeed.median, atSpeed.largest,
                                        taxiing.median, taxiing.largest, path.median,
                                        path.largest)
                                .c_str());
        EXPECT_LT(atSpeed.largest, largestFastMetres);
        EXPECT_LT(taxiing.largest,
                  callsign == departure ? largestDepartureTaxiMetres : largestTaxiMetres);
        EXPECT_LT(path.largest, largestOffPathMetres);
    }
}

} // namespace
