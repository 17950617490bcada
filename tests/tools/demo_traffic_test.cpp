// The demo's traffic recording as make_demo_traffic writes it: read back through the program's
// own parser and weather reader, and judged as a real aircraft's reports would be.
#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "feed/qnh_reader.h"
#include "feed/traffic_fields.h"
#include "feed/traffic_queue.h"
#include "feed/traffic_reader.h"
#include "foundation/geometry.h"
#include "parking/park_airport.h"
#include "settings/settings_keys.h"
#include "tests/support/test_support.h"
#include "tool_runs.h"

namespace {

using tools_testing::gf_runTool;
using tools_testing::gf_sourceFile;

// The same moment as the --start argument in lf_record; the two must change together.
constexpr double start = 1766200000.0;
constexpr double fullSeconds = 245.0, shortSeconds = 90.0;
constexpr double degrees = std::numbers::pi / 180.0;
const GeoPosition schiphol{52.3086, 4.7639};
constexpr double schipholElevation = -11.0;
const std::string airportFile = "runtime/sources/archive/stock/EHAM.xml";

// One report read back from its line.
struct Heard {
    std::vector<std::string> fields;
    double timestamp = 0.0, altitude = 0.0, vertical = 0.0, track = 0.0, speed = 0.0, heading = 0.0;
    GeoPosition position;
    bool onGround = false;

    // The remainder brings the difference into -180 to 180 degrees, so track 5 with heading 355
    // differs by 10 and not by 350. Track 193 with heading 13 differs by 180 and counts as
    // reversing.
    bool reversing() const { return std::abs(std::remainder(track - heading, 360.0)) > 170.0; }
};

// The lines in file order, the same reports grouped by aircraft, and the weather texts, all held
// in memory so that they outlast the temporary folder.
struct Recording {
    std::vector<std::string> lines;
    std::map<std::string, std::vector<Heard>> byCallsign; // in time order
    std::vector<std::string> weather;
};

// A field that is not a number fails the test but still yields 0, because a function that returns
// a value cannot use the ASSERT macros.
double lf_number(const std::string& field)
{
    const auto value = gf_readNumberField(field);
    EXPECT_TRUE(value) << field;
    return value.value_or(0.0);
}

Heard lf_heard(const std::string& line)
{
    std::vector<std::string_view> views;
    gf_splitTrafficFields(line, views);
    Heard heard;
    // The views point into the line, while the strings copied here let a Heard outlive it.
    heard.fields.assign(views.begin(), views.end());
    EXPECT_EQ(heard.fields.size(), 44u) << line;
    // A line with too few fields has already failed the check above; padding it keeps the indexing
    // below within bounds.
    heard.fields.resize(44);
    heard.position = {lf_number(heard.fields[2]), lf_number(heard.fields[3])};
    heard.altitude = lf_number(heard.fields[4]);
    heard.vertical = lf_number(heard.fields[5]);
    heard.onGround = heard.fields[6] == "1";
    heard.track = lf_number(heard.fields[7]);
    heard.speed = lf_number(heard.fields[8]);
    heard.timestamp = lf_number(heard.fields[14]);
    heard.heading = lf_number(heard.fields[25]);
    return heard;
}

// Runs the tool on the repository's scene and airport file and reads both outputs back. A failed
// run is only recorded as a test failure, so callers may get an empty recording.
Recording lf_record(bool shortScene)
{
    const testing_support::TempFolder folder;
    const auto traffic = folder.path() / "traffic.txt";
    const auto weather = folder.path() / "weather.txt";
    std::vector<std::string> arguments{
        "--start",       "1766200000",
        "--scene",       gf_sourceFile("tools/demo/demo_flights.txt").string(),
        "--airport",     gf_sourceFile(airportFile).string(),
        "--weather",     weather.string(),
        traffic.string()};
    // Options go to the front because the traffic file has to stay the last argument.
    if (shortScene)
        arguments.insert(arguments.begin(), "--short");
    std::string output;
    EXPECT_EQ(gf_runTool("make_demo_traffic", arguments, &output), 0) << output;
    Recording recording;
    recording.lines = testing_support::readLines(traffic);
    recording.weather = testing_support::readLines(weather);
    for (const auto& line : recording.lines) {
        const Heard heard = lf_heard(line);
        // Reports keep the order of the file, so they are in time order only as far as the lines
        // are; EachAircraftReportsEveryTwoToFiveSeconds checks that.
        recording.byCallsign[heard.fields[9]].push_back(heard);
    }
    return recording;
}

// The stands of the airport file as their positions are written there.
std::set<std::pair<std::string, std::string>> lf_standPositions()
{
    pugi::xml_document document;
    EXPECT_TRUE(document.load_file(gf_sourceFile(airportFile).c_str()));
    std::set<std::pair<std::string, std::string>> positions;
    for (const auto& stand : document.child("parkpositions").children("parkpos"))
        positions.insert(
            {stand.attribute("latitude").value(), stand.attribute("longitude").value()});
    return positions;
}

// Compares the latitude and longitude as text, so a report matches only when it carries the same
// digits as the airport file. A position written with fewer decimals would not count as at the
// stand.
bool lf_atStand(const Heard& heard)
{
    // Read from the airport file once, on the first call, and shared by the later ones.
    static const auto stands = lf_standPositions();
    return stands.contains({heard.fields[2], heard.fields[3]});
}

// The traffic filter as the program sets it at Schiphol with parking active there.
void lf_listenAtSchiphol()
{
    trafficReader.referencePosition.set(schiphol);
    lateralRangeNm = 40.0;
    {
        // The inner scope releases this mutex before the traffic mutex is taken, so the two are
        // never held together here.
        const std::lock_guard lock(parkAirportMutex);
        currentParkAirport = {"EHAM", schiphol.lat, schiphol.lon, schipholElevation};
    }
    trafficReader.groundElevation.set(schipholElevation);
    parkingActive = true;
    autoRangeAt10Nm = false;
    g_trafficTick = 500;
    // Held to the end of the function, so that opening the intake and emptying the queue happen as
    // one step.
    const std::lock_guard lock(g_trafficMutex);
    trafficIntakeOpen = true;
    g_trafficQueue.clear();
}

// Feeds one line to the reader as if it had just arrived and takes the record it queued. The
// result is empty when the reader queued nothing. Clearing the queue afterwards lets each line
// start from an empty one, so a record cannot be credited to the wrong line.
std::optional<TrafficRecord> lf_parse(const std::string& line)
{
    trafficReader.currentDatagram = line;
    trafficReader.onDatagram();
    const std::lock_guard lock(g_trafficMutex);
    if (g_trafficQueue.empty())
        return std::nullopt;
    TrafficRecord record = std::move(g_trafficQueue.front());
    g_trafficQueue.clear();
    return record;
}

TEST(DemoTraffic, EveryLineReachesTheQueueAsTheRecordItDescribes)
{
    const Recording recording = lf_record(false);
    // An assertion and not an expectation: with an empty recording the loop below would pass
    // without having checked a line.
    ASSERT_EQ(recording.byCallsign.size(), 11u);
    lf_listenAtSchiphol();
    int airborneReadAsGround = 0;
    for (const auto& line : recording.lines) {
        SCOPED_TRACE(line);
        const Heard heard = lf_heard(line);
        const auto record = lf_parse(line);
        ASSERT_TRUE(record);
        // The address field is read as a decimal number, not as hexadecimal digits.
        EXPECT_EQ(record->hexid, std::stoul(heard.fields[1]));
        EXPECT_EQ(record->callsign, heard.fields[9]);
        EXPECT_EQ(record->type, heard.fields[10]);
        EXPECT_EQ(record->registration, heard.fields[11]);
        EXPECT_EQ(record->origin, heard.fields[12]);
        EXPECT_EQ(record->destination, heard.fields[13]);
        EXPECT_DOUBLE_EQ(record->timestamp, heard.timestamp);
        EXPECT_DOUBLE_EQ(record->sample.lat, heard.position.lat);
        EXPECT_DOUBLE_EQ(record->sample.lon, heard.position.lon);
        EXPECT_DOUBLE_EQ(record->sample.groundSpeed, heard.speed);
        // The sample's heading carries the track over the ground; the direction of the nose is
        // checked separately as trueHeading.
        EXPECT_DOUBLE_EQ(record->sample.heading, heard.track);
        EXPECT_DOUBLE_EQ(record->sample.verticalRate, heard.vertical);
        EXPECT_TRUE(record->sample.hasTrueHeading);
        // True headings are in radians, and north is expected as a full turn: 90 degrees gives
        // about 1.571, while 0 gives about 6.283 and not 0.
        EXPECT_NEAR(record->sample.trueHeading,
                    (heard.heading == 0.0 ? 360.0 : heard.heading) * degrees, 1e-9);
        // Three cases: a ground report must stay on the ground, an airborne one may be read as
        // ground only below 50 feet, and the others must keep their exact altitude.
        if (heard.onGround) {
            EXPECT_FALSE(record->sample.airborne);
        } else if (!record->sample.airborne) {
            // Barometric altitudes a few feet over the runway read as on the ground.
            EXPECT_LT(heard.altitude, 50.0);
            ++airborneReadAsGround;
        } else {
            EXPECT_DOUBLE_EQ(record->sample.altitude, heard.altitude);
            EXPECT_GT(record->sample.trueAirspeed, 100.0);
        }
    }
    // Caps the tolerated exceptions, so that a reader which took all low traffic for ground
    // traffic would still fail.
    EXPECT_LT(airborneReadAsGround, 20);
}

TEST(DemoTraffic, EachAircraftReportsEveryTwoToFiveSeconds)
{
    for (const bool shortScene : {false, true}) {
        SCOPED_TRACE(shortScene ? "short" : "full");
        const Recording recording = lf_record(shortScene);
        const double length = shortScene ? shortSeconds : fullSeconds;
        // Starting from the scene's start also rules out a first line that is earlier than the
        // scene.
        double previous = start;
        for (const auto& line : recording.lines) {
            const double timestamp = lf_heard(line).timestamp;
            // Equal times pass, since different aircraft may report at the same moment.
            EXPECT_GE(timestamp, previous);
            EXPECT_LE(timestamp, start + length);
            previous = timestamp;
        }
        for (const auto& [callsign, reports] : recording.byCallsign) {
            SCOPED_TRACE(callsign);
            EXPECT_LT(reports.front().timestamp, start + 2.0);
            // An aircraft must be heard until close to the end: after second 230 of the full scene
            // and after second 75 of the short one.
            EXPECT_GT(reports.back().timestamp, start + length - 15.0);
            for (std::size_t i = 1; i < reports.size(); ++i) {
                // The limits leave a hundredth of a second of slack on either side of two to five
                // seconds.
                EXPECT_GE(reports[i].timestamp - reports[i - 1].timestamp, 1.99);
                EXPECT_LE(reports[i].timestamp - reports[i - 1].timestamp, 5.01);
            }
        }
    }
}

// What lies between two reports of one aircraft must be within what an airliner does.
void lf_expectPlausibleStep(const Heard& a, const Heard& b)
{
    // Used as a divisor below, so the two reports must differ in time; the test of the intervals
    // checks that.
    const double dt = b.timestamp - a.timestamp;
    const double knots = 1852.0 / 3600.0;
    const double metres = gf_distanceNm(a.position, b.position) * 1852.0;
    const double meanSpeed = (a.speed + b.speed) / 2.0 * knots;
    // Distance over time must match the mean of the two speeds within 12 percent plus 1 m/s. At a
    // mean of 140 knots, about 72.0 m/s, that allows about 9.6 m/s. The fixed part leaves room
    // near standstill, where a percentage alone would allow almost nothing.
    EXPECT_NEAR(metres / dt, meanSpeed, 0.12 * meanSpeed + 1.0)
        << "the way does not fit the speeds";
    EXPECT_LE(std::abs(b.speed - a.speed) / dt, 4.5) << "kt/s";
    // The turn rate is judged only when both reports show at least 3 knots, as the direction of
    // travel means little near standstill. The remainder makes a turn from 355 to 5 degrees count
    // as 10.
    if (a.speed >= 3.0 && b.speed >= 3.0) {
        EXPECT_LE(std::abs(std::remainder(b.track - a.track, 360.0)) / dt, a.onGround ? 10.0 : 4.0)
            << "deg/s";
    }
    // The first report of the pair decides which limits apply, so a take-off step is judged by the
    // ground limits and a touchdown step by those for flight.
    if (a.onGround) {
        EXPECT_LE(a.speed, 160.0);
        EXPECT_EQ(a.vertical, 0.0);
        EXPECT_TRUE(!a.reversing() || a.speed <= 3.0) << "a push-back goes at walking pace";
    } else {
        EXPECT_GE(a.speed, 100.0);
        EXPECT_LE(a.speed, 520.0);
        EXPECT_LE(std::abs(a.vertical), 2500.0);
        // The climb rate worked out from the altitudes gets a wider limit than the reported one:
        // 100 feet in 2 seconds is 3000 ft/min and passes. The touchdown step is exempt.
        EXPECT_TRUE(b.onGround || std::abs(b.altitude - a.altitude) / dt * 60.0 <= 3500.0)
            << "ft/min";
    }
}

TEST(DemoTraffic, AircraftMoveWithinWhatAirlinersDo)
{
    for (const bool shortScene : {false, true}) {
        const Recording recording = lf_record(shortScene);
        for (const auto& [callsign, reports] : recording.byCallsign) {
            // Begins at the second report, because every check needs a pair.
            for (std::size_t i = 1; i < reports.size(); ++i) {
                SCOPED_TRACE(callsign + " at " + reports[i].fields[14]);
                lf_expectPlausibleStep(reports[i - 1], reports[i]);
            }
        }
    }
}

// Departures leave a stand of the airport file, arrivals end on one (the short recording leaves
// its arrival on the runway), and aircraft that never move stand on one.
TEST(DemoTraffic, GroundTrafficBeginsAndEndsAtTheAirportsStands)
{
    // The groups overlap, as an aircraft that is pushed back may also depart, so the counts need
    // not add up to the number of aircraft.
    struct Counts {
        int departures = 0, arrivals = 0, standing = 0, pushBacks = 0, overflights = 0;
    };
    const auto count = [](const Recording& recording, bool arrivalsReachStands) {
        Counts counts;
        for (const auto& [callsign, reports] : recording.byCallsign) {
            SCOPED_TRACE(callsign);
            const bool everAirborne
                = std::ranges::any_of(reports, [](const Heard& h) { return !h.onGround; });
            const bool moves
                = std::ranges::any_of(reports, [](const Heard& h) { return h.speed > 0.0; });
            // Being on the ground first and in the air at some later report makes a departure;
            // where it ends does not matter.
            if (reports.front().onGround && everAirborne) {
                EXPECT_TRUE(lf_atStand(reports.front()));
                ++counts.departures;
            }
            if (!reports.front().onGround && reports.back().onGround) {
                if (arrivalsReachStands) {
                    EXPECT_TRUE(lf_atStand(reports.back()));
                    EXPECT_EQ(reports.back().speed, 0.0);
                }
                ++counts.arrivals;
            }
            // Not moving means a speed of exactly 0 in every report, so checking the first
            // position is enough.
            if (!moves) {
                EXPECT_TRUE(lf_atStand(reports.front()));
                ++counts.standing;
            }
            // Counted once per aircraft, however many of its reports show it reversing. The speed
            // limit leaves out a standing aircraft whose track and heading happen to be opposed.
            if (std::ranges::any_of(reports,
                                    [](const Heard& h) { return h.speed > 0.5 && h.reversing(); }))
                ++counts.pushBacks;
            // An overflight keeps exactly the altitude of its first report throughout, so a single
            // differing report takes it out of this group.
            if (std::ranges::all_of(reports, [&](const Heard& h) {
                    return !h.onGround && h.altitude == reports.front().altitude;
                }))
                ++counts.overflights;
        }
        return counts;
    };
    const Counts full = count(lf_record(false), true);
    EXPECT_EQ(full.departures, 1);
    EXPECT_EQ(full.arrivals, 1);
    EXPECT_EQ(full.standing, 3);
    EXPECT_EQ(full.pushBacks, 1);
    EXPECT_EQ(full.overflights, 4);
    // The short scene is held only to the three counts below; its departures and standing aircraft
    // are not checked.
    const Counts brief = count(lf_record(true), false);
    EXPECT_EQ(brief.pushBacks, 1);
    EXPECT_EQ(brief.arrivals, 1);
    EXPECT_EQ(brief.overflights, 1);
}

TEST(DemoTraffic, WeatherTextsCarryTheSceneQnhEveryFiveSeconds)
{
    const Recording recording = lf_record(false);
    // One text every 5 seconds with both ends included: 245 / 5 + 1 = 50.
    EXPECT_EQ(recording.weather.size(), static_cast<std::size_t>(fullSeconds / 5.0) + 1);
    for (const auto& text : recording.weather) {
        // Both values go back to 1013 for every text, so a 1016 left by the previous text cannot
        // make this one pass.
        currentQnh = 1013;
        qnhReader.lastQnh = 1013;
        qnhReader.currentDatagram = text;
        qnhReader.onDatagram();
        EXPECT_EQ(currentQnh.load(), 1016) << text;
    }
}

TEST(DemoTraffic, ABadSceneIsReportedWithItsLine)
{
    const testing_support::TempFolder folder;
    const auto scene = folder.path() / "scene.txt";
    const auto airport = gf_sourceFile(airportFile).string();
    const auto out = (folder.path() / "out.txt").string();
    struct Case {
        const char* scene;
        const char* message;
    };
    const std::string airportLine = "airport EHAM elevation -11 reference 52.3 4.76\n";
    const std::string flightLine = "flight X hex 484000 type B738 category A3\n";
    const std::vector<Case> cases{
        {"flight X hex 4840ZZ type B738 category A3\n", "line 2"},
        {"  stand Z99\n", "no stand Z99"},
        {"  taxi NOWHERE\n", "no point NOWHERE"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.scene);
        const std::string text = entry.scene;
        // A stand or taxi line belongs to a flight, so those cases get a valid flight line before
        // them and the error can only come from the line under test.
        testing_support::writeFile(
            scene, airportLine + (text.starts_with("flight") ? "" : flightLine) + text);
        std::string output;
        EXPECT_EQ(gf_runTool("make_demo_traffic",
                             {"--scene", scene.string(), "--airport", airport, out}, &output),
                  1);
        EXPECT_NE(output.find(entry.message), std::string::npos) << output;
    }
    // Arguments that cannot be understood end with 2, whereas a scene that cannot be used ends
    // with 1.
    EXPECT_EQ(gf_runTool("make_demo_traffic", {"--start", "soon", out}), 2);
}

} // namespace
