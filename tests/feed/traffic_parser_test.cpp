/*
 * Feeds comma-separated traffic lines to trafficReader and checks which ones reach g_trafficQueue
 * and with what values. A test first calls lf_setScene to set the globals the reader judges by,
 * then lf_parse, which hands over one line as the current datagram and takes the resulting record
 * out of the queue. A large table varies one or a few fields of a good line at a time; further
 * tests cover the distance limits, the last timestamp and the collected callsigns, which are
 * updated even for some dropped lines. The last two tests call the field splitting and number
 * reading directly.
 */
#include <cmath>
#include <functional>
#include <mutex>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/auto_range.h"
#include "feed/traffic_fields.h"
#include "feed/traffic_queue.h"
#include "feed/traffic_reader.h"
#include "feed_test_support.h"
#include "foundation/geometry.h"
#include "parking/park_airport.h"
#include "settings/settings_keys.h"

namespace {

using feed_testing::TrafficLine;

// Factor from degrees to radians: rolls and true headings are stored in radians, while the track
// heading stays in degrees.
constexpr double degrees = std::numbers::pi / 180.0;
const GeoPosition reference{50.0, 8.5};
const GeoPosition aircraft{50.0333, 8.5706};

// Where the traffic is judged: the user, the radius, the park airport.
struct Scene {
    double radiusNm = 40.0;
    bool parkAirport = false;
    double parkElevation = 0.0;
    bool autoRangeMinimal = false;
    bool intakeOpen = true;
};

// Sets every value a case depends on, switched off or on, so that nothing is left over from the
// case before.
void lf_setScene(const Scene& scene)
{
    trafficReader.referencePosition.set(reference);
    lateralRangeNm = scene.radiusNm;
    {
        // The inner block releases parkAirportMutex before g_trafficMutex is taken below, so the
        // two are not held together.
        const std::lock_guard lock(parkAirportMutex);
        currentParkAirport = {};
        // The airport is put at the aircraft's own position, so its distance plays no part until
        // lf_parkAirportSouth() moves it.
        if (scene.parkAirport)
            currentParkAirport = {"EDDF", aircraft.lat, aircraft.lon, scene.parkElevation};
    }
    if (scene.parkAirport)
        trafficReader.groundElevation.set(scene.parkElevation);
    else
        trafficReader.groundElevation.clear();
    parkingActive = scene.parkAirport;
    autoRangeAt10Nm = scene.autoRangeMinimal;
    trafficReader.collectCallsigns = false;
    trafficReader.lastTimestamp = 0.0;
    // This lock lasts to the end of the function and covers the intake flag, the callsigns and the
    // queue.
    const std::lock_guard lock(g_trafficMutex);
    trafficIntakeOpen = scene.intakeOpen;
    trafficReader.callsignsSeen.clear();
    g_trafficQueue.clear();
}

// Hands the text to the traffic reader as its datagram; the queued record, if any.
std::optional<TrafficRecord> lf_parse(const std::string& text)
{
    // onDatagram() runs on this thread and has finished when it returns, so the queue can be
    // looked at without waiting.
    trafficReader.currentDatagram = text;
    trafficReader.onDatagram();
    const std::lock_guard lock(g_trafficMutex);
    if (g_trafficQueue.empty())
        return std::nullopt;
    EXPECT_EQ(g_trafficQueue.size(), 1u);
    TrafficRecord record = std::move(g_trafficQueue.front());
    // The queue is emptied so that the next call sees just its own record; one line may give one
    // record at the most.
    g_trafficQueue.clear();
    return record;
}

class TrafficParser : public testing::Test {
protected:
    // A fixed tick makes the due time predictable: 500 now gives the dueTick of 3500 expected
    // below, 3000 later.
    void SetUp() override { g_trafficTick = 500; }
};

TEST_F(TrafficParser, KeepsALineWithTheValuesItCarries)
{
    lf_setScene({});
    const auto record = lf_parse(TrafficLine().text());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->airline, "");
    EXPECT_EQ(record->type, "A320");
    EXPECT_EQ(record->origin, "FRA");
    EXPECT_EQ(record->destination, "LHR");
    EXPECT_EQ(record->callsign, "DLH4AB");
    EXPECT_EQ(record->coupledCallsign1, "");
    EXPECT_EQ(record->registration, "D-AIPA");
    EXPECT_FALSE(record->couplingSearched);
    EXPECT_DOUBLE_EQ(record->timestamp, 1736241302.25);
    EXPECT_EQ(record->hexid, 4840226u);
    const PositionSample& sample = record->sample;
    EXPECT_DOUBLE_EQ(sample.lat, 50.0333);
    EXPECT_DOUBLE_EQ(sample.lon, 8.5706);
    EXPECT_DOUBLE_EQ(sample.altitude, 12000.0);
    EXPECT_TRUE(sample.airborne);
    EXPECT_DOUBLE_EQ(sample.groundSpeed, 290.0);
    EXPECT_DOUBLE_EQ(sample.heading, 245.5);
    EXPECT_DOUBLE_EQ(sample.verticalRate, -1200.0);
    EXPECT_DOUBLE_EQ(sample.trueAirspeed, 300.0);
    EXPECT_DOUBLE_EQ(sample.roll, -5.0 * degrees);
    EXPECT_TRUE(sample.hasRoll);
    EXPECT_DOUBLE_EQ(sample.trueHeading, 244.0 * degrees);
    EXPECT_TRUE(sample.hasTrueHeading);
    EXPECT_TRUE(sample.trueHeadingGiven);
    EXPECT_FALSE(sample.stationary);
    EXPECT_EQ(sample.dueTick, 3500);
    EXPECT_DOUBLE_EQ(trafficReader.lastTimestamp, 1736241302.25);
}

// What a case expects of the queued record; unset members are not checked.
struct Expect {
    // In feet. An aircraft judged to be on the ground is stored with altitude 0, whatever the line
    // says, and the test derives the expected airborne flag from that.
    std::optional<double> altitude = {};
    // In degrees. It comes from the track in field 7; with an empty track a valid true heading
    // takes its place, so 90 gives 90. With neither it is 0, and a true heading of 0 gives 360.
    std::optional<double> heading = {};
    // In radians, where 0 means none. A given heading of 0 is therefore stored as a full turn, 2
    // pi. A negative value counts as none, whereas 361 or nan drops the line. The field is read
    // only when field 17 is adsb_icao, alone or behind the prefix F_.
    std::optional<double> trueHeading = {};
    // In radians for a real roll. The values -1 and 0 mean none and are stored as they are, with
    // hasRoll false. On the ground the roll is 0 and the field is not even read, so bad text there
    // does no harm.
    std::optional<double> roll = {};
    std::optional<bool> hasRoll = {};
    // A field of -1 is replaced by a speed for the altitude: 180 at 1500 ft, 220 at 5000, 250 at
    // 10000, 350 at 20000 and 430 above that, with 180 on the ground. A 0 is taken as a real
    // value.
    std::optional<double> trueAirspeed = {};
    // The text "null" or a callsign with an at sign becomes empty, and the line then needs a
    // registration to be kept. "TOW 1234" drops the line, but "TOWER1" does not.
    std::optional<std::string> callsign = {};
    // Up to 12 characters are kept; 13 make it empty, as "null" does. With source F in field 15 a
    // line without a usable registration is dropped, even if it has a callsign.
    std::optional<std::string> registration = {};
    // Must be above 10000 and fit into 32 bits: 10001 and 4294967295 pass, while 10000 and
    // 4294967296 drop the line. Digits before other characters count, so "12345ab" gives 12345.
    std::optional<uint32_t> hexid = {};
};

struct LineCase {
    const char* what;
    // Pairs of a field's position in the line, counted from 0, and its new text; the other fields
    // keep the values of the good line. Position 1 is the hex id, 4 the altitude, 8 the ground
    // speed.
    std::vector<std::pair<std::size_t, std::string>> edits;
    Scene scene;
    bool kept;
    // Looked at only when the line is expected to be kept.
    Expect expect;
};

// Without a park airport, traffic on the ground is dropped: 500 ft at 35 kt counts as ground, 500
// ft at 100 kt as airborne.
const Scene noParkAirport{};
// Height counts from the airport's elevation, and slower aircraft may be higher and still be on
// the ground: 45 ft above it up to 120 kt but not at 121, and 120 ft above it at 43 kt but not 121
// ft. At or below the elevation even 300 kt is ground, and 30 kt is ground at 15000 ft too.
const Scene parkAt1000ft{.parkAirport = true, .parkElevation = 1000.0};
// The elevation of 100 ft shows that the ceiling is measured from the airport: 100 plus 3000 lets
// 3100 ft pass and stops 3101 ft.
const Scene parkAt100ftMinimalRange{
    .parkAirport = true, .parkElevation = 100.0, .autoRangeMinimal = true};
// Makes an altitude of 0 a kept ground aircraft, which the cases for airspeed and roll on the
// ground need.
const Scene parkAtSeaLevel{.parkAirport = true};

// Most cases come in pairs on both sides of a limit, so a rule that shifts by one unit shows up.
// When a rule changes, both neighbours need a look, and a case that edits several fields does so
// to keep the other rules from deciding the outcome.
const std::vector<LineCase> lineCases{
    // hex id
    {"hex id 10000", {{1, "10000"}}, noParkAirport, false, {}},
    {"hex id 10001", {{1, "10001"}}, noParkAirport, true, {.hexid = 10001u}},
    {"hex id beyond 32 bits", {{1, "4294967296"}}, noParkAirport, false, {}},
    {"hex id 4294967295", {{1, "4294967295"}}, noParkAirport, true, {.hexid = 4294967295u}},
    {"hex id with a minus sign", {{1, "-50000"}}, noParkAirport, false, {}},
    {"hex id digits then letters", {{1, "12345ab"}}, noParkAirport, true, {.hexid = 12345u}},
    // ground rule without a park airport: on the ground is dropped
    {"500 ft at 30 kt is on the ground", {{4, "500"}, {8, "30"}}, noParkAirport, false, {}},
    {"500 ft at 100 kt is airborne", {{4, "500"}, {8, "100"}}, noParkAirport, true,
     {.altitude = 500.0}},
    {"500 ft at 35 kt is on the ground", {{4, "500"}, {8, "35"}}, noParkAirport, false, {}},
    {"0 ft is on the ground", {{4, "0"}}, noParkAirport, false, {}},
    // ground rule at a park airport at 1000 ft, the aircraft on it
    {"1040 ft at 110 kt", {{4, "1040"}, {8, "110"}}, parkAt1000ft, true, {.altitude = 0.0}},
    {"1085 ft at 75 kt", {{4, "1085"}, {8, "75"}}, parkAt1000ft, true, {.altitude = 0.0}},
    {"1110 ft at 40 kt", {{4, "1110"}, {8, "40"}}, parkAt1000ft, true, {.altitude = 0.0}},
    {"1110 ft at 50 kt", {{4, "1110"}, {8, "50"}}, parkAt1000ft, true, {.altitude = 1110.0}},
    {"990 ft at 300 kt", {{4, "990"}, {8, "300"}}, parkAt1000ft, true, {.altitude = 0.0}},
    {"1000 ft at 300 kt", {{4, "1000"}, {8, "300"}}, parkAt1000ft, true, {.altitude = 0.0}},
    {"1045 ft at 120 kt", {{4, "1045"}, {8, "120"}}, parkAt1000ft, true, {.altitude = 0.0}},
    {"1045 ft at 121 kt", {{4, "1045"}, {8, "121"}}, parkAt1000ft, true, {.altitude = 1045.0}},
    {"1120 ft at 43 kt", {{4, "1120"}, {8, "43"}}, parkAt1000ft, true, {.altitude = 0.0}},
    {"1121 ft at 43 kt", {{4, "1121"}, {8, "43"}}, parkAt1000ft, true, {.altitude = 1121.0}},
    {"15000 ft at 30 kt", {{4, "15000"}, {8, "30"}}, parkAt1000ft, true, {.altitude = 0.0}},
    {"15000 ft at 36 kt", {{4, "15000"}, {8, "36"}}, parkAt1000ft, true, {.altitude = 15000.0}},
    // minimal automatic radius with parking active: at most 3000 ft above the park airport
    {"3100 ft over a park airport at 100 ft", {{4, "3100"}}, parkAt100ftMinimalRange, true,
     {.altitude = 3100.0}},
    {"3101 ft over a park airport at 100 ft", {{4, "3101"}}, parkAt100ftMinimalRange, false, {}},
    // true airspeed
    {"TAS -1 at 1500 ft", {{4, "1500"}, {8, "200"}, {20, "-1"}}, noParkAirport, true,
     {.trueAirspeed = 180.0}},
    {"TAS -1 at 5000 ft", {{4, "5000"}, {20, "-1"}}, noParkAirport, true, {.trueAirspeed = 220.0}},
    {"TAS -1 at 10000 ft", {{4, "10000"}, {20, "-1"}}, noParkAirport, true,
     {.trueAirspeed = 250.0}},
    {"TAS -1 at 20000 ft", {{4, "20000"}, {20, "-1"}}, noParkAirport, true,
     {.trueAirspeed = 350.0}},
    {"TAS -1 above 20000 ft", {{4, "20000.5"}, {20, "-1"}}, noParkAirport, true,
     {.trueAirspeed = 430.0}},
    {"TAS -1 on the ground", {{4, "0"}, {20, "-1"}}, parkAtSeaLevel, true,
     {.altitude = 0.0, .trueAirspeed = 180.0}},
    {"TAS 0 stays 0", {{20, "0"}}, noParkAirport, true, {.trueAirspeed = 0.0}},
    // true heading and heading
    {"true heading 0 with track 0", {{25, "0"}, {7, "0"}}, noParkAirport, true,
     {.heading = 360.0, .trueHeading = 2.0 * std::numbers::pi}},
    {"true heading 0 with no track", {{25, "0"}, {7, ""}}, noParkAirport, true,
     {.heading = 360.0, .trueHeading = 2.0 * std::numbers::pi}},
    {"true heading 90 with no track", {{25, "90"}, {7, ""}}, noParkAirport, true,
     {.heading = 90.0}},
    {"true heading 360", {{25, "360"}}, noParkAirport, true,
     {.trueHeading = 2.0 * std::numbers::pi}},
    {"true heading 361", {{25, "361"}}, noParkAirport, false, {}},
    {"true heading negative is none", {{25, "-5"}, {7, ""}}, noParkAirport, true,
     {.heading = 0.0, .trueHeading = 0.0}},
    {"true heading nan", {{25, "nan"}}, noParkAirport, false, {}},
    {"true heading read only for adsb_icao", {{17, "mlat"}, {25, "361"}, {7, ""}}, noParkAirport,
     true, {.heading = 0.0, .trueHeading = 0.0}},
    {"true heading of a provider's F_adsb_icao", {{17, "F_adsb_icao"}, {25, "90"}, {7, ""}},
     noParkAirport, true, {.heading = 90.0}},
    {"true heading not read for a longer prefix", {{17, "FX_adsb_icao"}, {25, "90"}, {7, ""}},
     noParkAirport, true, {.heading = 0.0, .trueHeading = 0.0}},
    {"track with letters after it", {{7, "12.5deg"}}, noParkAirport, true, {.heading = 12.5}},
    {"track unreadable", {{7, "x"}}, noParkAirport, false, {}},
    // roll
    {"roll -1 is none", {{23, "-1"}}, noParkAirport, true, {.roll = -1.0, .hasRoll = false}},
    {"roll 0 is none", {{23, "0"}}, noParkAirport, true, {.roll = 0.0, .hasRoll = false}},
    {"roll on the ground is 0", {{4, "0"}, {23, "5"}}, parkAtSeaLevel, true,
     {.roll = 0.0, .hasRoll = false}},
    {"roll unreadable on the ground is not read", {{4, "0"}, {23, "x"}}, parkAtSeaLevel, true, {}},
    // callsign
    {"callsign TOW", {{9, "TOW 1234"}}, noParkAirport, false, {}},
    {"callsign TOWER", {{9, "TOWER1"}}, noParkAirport, true, {.callsign = "TOWER1"}},
    {"callsign with an at sign", {{9, "DL@4"}}, noParkAirport, true,
     {.callsign = "", .registration = "D-AIPA"}},
    {"callsign with an at sign and no registration", {{9, "DL@4"}, {11, "null"}}, noParkAirport,
     false, {}},
    {"callsign ERARMTR0", {{9, "ERARMTR0"}}, noParkAirport, false, {}},
    {"callsign null", {{9, "null"}}, noParkAirport, true, {.callsign = ""}},
    // registration
    {"registration null from source F", {{11, "null"}, {15, "F"}}, noParkAirport, false, {}},
    {"registration of 13 characters from source F", {{11, "ABCDEFGHIJKLM"}, {15, "F"}},
     noParkAirport, false, {}},
    {"registration of 13 characters", {{11, "ABCDEFGHIJKLM"}}, noParkAirport, true,
     {.registration = ""}},
    {"registration of 12 characters", {{11, "ABCDEFGHIJKL"}}, noParkAirport, true,
     {.registration = "ABCDEFGHIJKL"}},
    {"no registration, a callsign, another source", {{11, ""}, {15, "X"}}, noParkAirport, true,
     {.callsign = "DLH4AB", .registration = ""}},
    {"neither registration nor callsign", {{11, "null"}, {9, "null"}}, noParkAirport, false, {}},
    // type and emitter category
    {"type ZZZZ", {{10, "ZZZZ"}}, noParkAirport, false, {}},
    {"type 0", {{10, "0"}}, noParkAirport, false, {}},
    {"type null", {{10, "null"}}, noParkAirport, false, {}},
    {"type of five characters", {{10, "A3200"}}, noParkAirport, false, {}},
    {"type GLID", {{10, "GLID"}}, noParkAirport, false, {}},
    {"type GRND", {{10, "GRND"}}, noParkAirport, false, {}},
    {"empty category", {{28, ""}}, noParkAirport, false, {}},
    {"category B2", {{28, "B2"}}, noParkAirport, false, {}},
    {"category C1", {{28, "C1"}}, noParkAirport, false, {}},
    {"category A1", {{28, "A1"}}, noParkAirport, true, {}},
    // field errors
    {"latitude 91", {{2, "91"}}, noParkAirport, false, {}},
    {"longitude -181", {{3, "-181"}}, noParkAirport, false, {}},
    {"position without a fix", {{2, "0.0005"}, {3, "0.01"}}, noParkAirport, false, {}},
    {"latitude with a plus sign", {{2, "+50.0333"}}, noParkAirport, false, {}},
    {"altitude nan", {{4, "nan"}}, noParkAirport, false, {}},
    {"altitude inf", {{4, "inf"}}, noParkAirport, false, {}},
    {"ground speed Infinity", {{8, "Infinity"}}, noParkAirport, false, {}},
    {"ground speed beyond the double range", {{8, "1e999"}}, noParkAirport, false, {}},
    {"vertical speed empty", {{5, ""}}, noParkAirport, false, {}},
    {"vertical speed with a blank first", {{5, " 100"}}, noParkAirport, false, {}},
    {"true airspeed empty", {{20, ""}}, noParkAirport, false, {}},
    {"roll unreadable", {{23, "x"}}, noParkAirport, false, {}},
    // closed intake
    {"intake closed", {}, {.intakeOpen = false}, false, {}},
};

void lf_expectDouble(const std::optional<double>& expected, double actual)
{
    // Allows a difference of a few units in the last place, so values converted to radians need
    // not match bit for bit.
    if (expected) {
        EXPECT_DOUBLE_EQ(actual, *expected);
    }
}

template <typename T>
void lf_expectEqual(const std::optional<T>& expected, const T& actual)
{
    // The optional and the value must be of the same type T, or the template does not resolve; the
    // expected number for a hex id is therefore unsigned.
    if (expected) {
        EXPECT_EQ(actual, *expected);
    }
}

TEST_F(TrafficParser, FiltersAndReadsLinesByTheirFields)
{
    for (const LineCase& c : lineCases) {
        SCOPED_TRACE(c.what);
        lf_setScene(c.scene);
        const auto record = lf_parse(TrafficLine().set(c.edits).text());
        EXPECT_EQ(record.has_value(), c.kept);
        // A record that is missing or unwanted has already failed the check above where it should;
        // its values are not compared.
        if (!record || !c.kept)
            continue;
        const Expect& e = c.expect;
        const PositionSample& s = record->sample;
        lf_expectDouble(e.altitude, s.altitude);
        if (e.altitude) {
            EXPECT_EQ(s.airborne, *e.altitude != 0.0);
        }
        lf_expectDouble(e.heading, s.heading);
        lf_expectDouble(e.trueHeading, s.trueHeading);
        // Both flags are expected to be set exactly when a true heading is there, which works
        // because a real heading of 0 is stored as 2 pi.
        if (e.trueHeading) {
            EXPECT_EQ(s.hasTrueHeading, *e.trueHeading != 0.0);
            EXPECT_EQ(s.trueHeadingGiven, *e.trueHeading != 0.0);
        }
        lf_expectDouble(e.roll, s.roll);
        lf_expectEqual(e.hasRoll, s.hasRoll);
        lf_expectDouble(e.trueAirspeed, s.trueAirspeed);
        lf_expectEqual(e.callsign, record->callsign);
        lf_expectEqual(e.registration, record->registration);
        lf_expectEqual(e.hexid, record->hexid);
    }
}

TEST_F(TrafficParser, KeepsALineExactlyAtTheRadius)
{
    // Taken from the same function and arguments as the radius check is expected to use, so the
    // limit can be hit to the last bit. The next smaller double then has to drop the line.
    const double distance = gf_distanceNm(reference, aircraft);
    lf_setScene({.radiusNm = distance});
    EXPECT_TRUE(lf_parse(TrafficLine().text()));
    lf_setScene({.radiusNm = std::nextafter(distance, 0.0)});
    EXPECT_FALSE(lf_parse(TrafficLine().text()));
    // lf_setScene() had set this to 0, so the value comes from the line just dropped: the
    // timestamp is taken even from traffic outside the radius.
    EXPECT_DOUBLE_EQ(trafficReader.lastTimestamp, 1736241302.25);
}

// A park airport due south of the aircraft at the given distance, measured the parser's way.
void lf_parkAirportSouth(double distanceNm)
{
    // A minute of latitude is about one nautical mile, so 5 NM is 0.0833 degrees and the first
    // guess lies near 49.95.
    double latitude = aircraft.lat - distanceNm / 60.0;
    // Rounding can leave the guess slightly too far away. Moving it north by the smallest possible
    // step until it fits makes 5.0 a test of the limit itself.
    while (gf_distanceNm({latitude, aircraft.lon}, aircraft) > distanceNm)
        latitude = std::nextafter(latitude, aircraft.lat);
    const std::lock_guard lock(parkAirportMutex);
    // Changes the latitude alone, so a scene with a park airport has to be set first.
    currentParkAirport.latitude = latitude;
}

TEST_F(TrafficParser, TakesGroundTrafficWithinFiveMilesOfTheParkAirport)
{
    const std::string onGround = TrafficLine().set({{4, "0"}, {8, "12"}}).text();
    lf_setScene(parkAtSeaLevel);
    lf_parkAirportSouth(5.0);
    // Ground traffic at 5.0 NM is kept and at 5.1 NM dropped; without a park airport it is dropped
    // at any distance.
    EXPECT_TRUE(lf_parse(onGround));
    lf_parkAirportSouth(5.1);
    EXPECT_FALSE(lf_parse(onGround));
    lf_setScene(noParkAirport);
    EXPECT_FALSE(lf_parse(onGround));
}

TEST_F(TrafficParser, TimestampIsKeptForEveryLineThatCarriesOne)
{
    lf_setScene({});
    lf_parse(TrafficLine().set(10, "GLID").text());
    EXPECT_DOUBLE_EQ(trafficReader.lastTimestamp, 1736241302.25);
    // An unreadable timestamp leaves the last good one in place instead of setting it to 0.
    for (const char* unreadable : {"", "inf", "infinity", "NaN", "-inf", "x1"}) {
        lf_parse(TrafficLine().set(14, unreadable).text());
        EXPECT_DOUBLE_EQ(trafficReader.lastTimestamp, 1736241302.25) << unreadable;
    }
    // A line that stops after its timestamp still sets it; it is dropped for its missing fields.
    const std::string shortLine = "qa,4840226,50.0333,8.5706,12000,0,0,90,290,DLH4AB,A320,D-AIPA,"
                                  "FRA,LHR,1736241400";
    EXPECT_FALSE(lf_parse(shortLine));
    EXPECT_DOUBLE_EQ(trafficReader.lastTimestamp, 1736241400.0);
    // This line ends before field 14, so it carries no timestamp and the value of the line before
    // it stays.
    EXPECT_FALSE(lf_parse("qa,4840226,50.0333"));
    EXPECT_DOUBLE_EQ(trafficReader.lastTimestamp, 1736241400.0);
}

TEST_F(TrafficParser, CollectsCallsignsOfLinesDroppedAfterTheRadius)
{
    lf_setScene({});
    trafficReader.collectCallsigns = true;
    // The first three lines are dropped for their type, category and hex id, yet their callsigns
    // count, since collecting comes before those checks.
    lf_parse(TrafficLine().set({{9, "AAA1"}, {10, "GLID"}}).text());
    lf_parse(TrafficLine().set({{9, "BBB2"}, {28, "B2"}}).text());
    lf_parse(TrafficLine().set({{9, "CCC3"}, {1, "9999"}}).text());
    lf_parse(TrafficLine().set({{9, "DDD4"}}).text());
    // The same callsign under another hex id adds nothing, because the callsigns form a set.
    lf_parse(TrafficLine().set({{9, "DDD4"}, {1, "4840227"}}).text());
    lf_parse(TrafficLine().set({{9, "null"}}).text());
    lf_parse(TrafficLine().set({{9, ""}}).text());
    lf_parse(TrafficLine().set({{9, "EE@5"}}).text());
    // Latitude 60 is some 600 NM away, so this line falls to the radius check before its callsign
    // is collected.
    lf_parse(TrafficLine().set({{9, "FAR6"}, {2, "60.0"}}).text());
    trafficReader.collectCallsigns = false;
    lf_parse(TrafficLine().set({{9, "LATE7"}}).text());
    // lf_parse() locks this mutex itself, so it is taken here only after the last call.
    const std::lock_guard lock(g_trafficMutex);
    const std::set<std::string, std::less<>> expected{"AAA1", "BBB2", "CCC3", "DDD4"};
    EXPECT_EQ(trafficReader.callsignsSeen, expected);
}

TEST_F(TrafficParser, ClosedIntakeQueuesNothingButKeepsTheReadersState)
{
    lf_setScene({.intakeOpen = false});
    trafficReader.collectCallsigns = true;
    // With the intake closed the line is still read: its timestamp and callsign are stored, and
    // just the record is kept out of the queue.
    EXPECT_FALSE(lf_parse(TrafficLine().set(14, "1736241999").text()));
    EXPECT_DOUBLE_EQ(trafficReader.lastTimestamp, 1736241999.0);
    const std::lock_guard lock(g_trafficMutex);
    EXPECT_TRUE(trafficReader.callsignsSeen.contains("DLH4AB"));
}

TEST_F(TrafficParser, IgnoresADatagramWithAVehicle)
{
    lf_setScene({});
    EXPECT_FALSE(lf_parse(TrafficLine().set(9, "FOLLOW VEH").text()));
    // The timestamp is still 0, so such a datagram is left before its fields are read, unlike the
    // lines dropped by the other filters. "VEH1" shows that the letters VEH alone do not cause
    // this.
    EXPECT_DOUBLE_EQ(trafficReader.lastTimestamp, 0.0);
    EXPECT_TRUE(lf_parse(TrafficLine().set(9, "VEH1").text()));
}

TEST(TrafficFields, SplitsAtEveryComma)
{
    // A comma at the end adds no empty field: "a,b," gives two fields and a single comma gives
    // one. Empty fields at the start or in the middle are kept, so the later positions do not
    // shift.
    const std::vector<std::pair<std::string_view, std::vector<std::string_view>>> cases{
        {"a,b,c", {"a", "b", "c"}},
        {"a,,c", {"a", "", "c"}},
        {"a,b,", {"a", "b"}},
        {",a", {"", "a"}},
        {"", {}},
        {",", {""}},
        {"abc", {"abc"}},
    };
    // Starts with an old entry, because the function has to replace the contents of a reused
    // vector and not add to them.
    std::vector<std::string_view> fields{"left over"};
    for (const auto& [text, expected] : cases) {
        gf_splitTrafficFields(text, fields);
        EXPECT_EQ(fields, expected) << text;
    }
}

TEST(TrafficFields, ReadsNumbersAndHexIdsFromTheFirstCharacter)
{
    // Reading stops at the first character that does not fit, so "12.5abc" is 12.5. A plus sign or
    // a blank in front, a value beyond the range of a double, and infinity or nan in any case give
    // no value.
    const std::vector<std::pair<std::string_view, std::optional<double>>> numbers{
        {"12.5", 12.5},   {"12.5abc", 12.5}, {"-3", -3.0},  {"1e3", 1000.0}, {"0", 0.0},
        {"", {}},         {"+1", {}},        {" 1", {}},    {"abc", {}},     {"1e999", {}},
        {"inf", {}},      {"INFINITY", {}},  {"nan", {}},   {"-NaN", {}},    {"-", {}},
    };
    for (const auto& [field, expected] : numbers)
        EXPECT_EQ(gf_readNumberField(field), expected) << field;
    // Read as decimal digits. A value above 4294967295 gives nothing instead of wrapping round,
    // and a minus sign is refused.
    const std::vector<std::pair<std::string_view, std::optional<uint32_t>>> hexids{
        {"10001", 10001u}, {"4294967295", 4294967295u}, {"123abc", 123u}, {"4294967296", {}},
        {"-1", {}},        {"+1", {}},                  {"", {}},         {" 1", {}},
    };
    for (const auto& [field, expected] : hexids)
        EXPECT_EQ(gf_readHexIdField(field), expected) << field;
}

} // namespace
