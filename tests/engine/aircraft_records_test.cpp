// The aircraft records: the identity made from a traffic record, the texts of log lines and
// keys, the callsign rules and the route updates of a report.

#include "engine/aircraft_records.h"
#include "engine/category_tables.h"
#include "parking/park_airport.h"
#include "refdata/dbase.h"
#include "tests/engine/engine_fixture.h"

#include <mutex>
#include <numbers>
#include <set>

#include <gtest/gtest.h>

namespace {

using engine_test::EngineTest;
using engine_test::gf_airborneRecord;
using engine_test::gf_liveAircraft;

// Radians in one degree. The records hold pitches in radians, so the tests write them in degrees
// and multiply by this.
constexpr double degree = std::numbers::pi / 180.0;

// All six parameters are strings, so a swapped pair still compiles: keep to callsign,
// registration, origin, destination, airline, type. Fields not named here keep the defaults of
// FlightInfo.
FlightInfo lf_identity(std::string callsign, std::string registration, std::string origin,
                       std::string destination, std::string airline, std::string type)
{
    FlightInfo info;
    info.callsign = std::move(callsign);
    info.registration = std::move(registration);
    info.origin = std::move(origin);
    info.destination = std::move(destination);
    info.airline = std::move(airline);
    info.type = std::move(type);
    return info;
}

class AircraftRecords : public EngineTest {};

// An identity is made from the record's own texts plus values looked up by its type. The type of
// this record gives the category LARGE, and the span and tick values checked below follow from
// that type.
TEST_F(AircraftRecords, TheIdentityTakesTheRecordsTextsAndItsTypesValues)
{
    TrafficRecord record = gf_airborneRecord();
    record.couplingSearched = true;
    const FlightInfo info(record);
    EXPECT_EQ(info.callsign, "DLH4AB");
    EXPECT_EQ(info.registration, "D-AIPA");
    EXPECT_TRUE(info.couplingSearched);
    // The constructor moves the texts out of the record instead of copying them, so a record
    // serves for one identity only. A test that needs a second identity has to make a new record.
    EXPECT_TRUE(record.callsign.empty());
    EXPECT_TRUE(record.type.empty());
    EXPECT_EQ(info.category, AircraftCategory::LARGE);
    EXPECT_DOUBLE_EQ(info.halfSpan, 0.0096);
    EXPECT_EQ(info.flareTicks, 400);
    EXPECT_EQ(info.touchdownTicks, 350);
    EXPECT_EQ(info.rotationTicks, 200);
    EXPECT_EQ(info.climbPitchTicks, 300);
    // Neither the hex id nor a livery title is set by building the identity alone.
    EXPECT_EQ(info.hexid, 0u);
    EXPECT_TRUE(info.liveryTitle.empty());
}

TEST_F(AircraftRecords, AnUnknownTypeHasTheLightValuesAndTheCategoryAverageSpan)
{
    TrafficRecord record = gf_airborneRecord();
    record.type = "ZZZZ";
    const FlightInfo info(record);
    // Entry 0 is the average half span of the light category. A type that is not found falls back
    // to it, and to shorter tick values than the known type above: 250 instead of 400 for the
    // flare, for instance.
    EXPECT_DOUBLE_EQ(info.halfSpan, dbase.categoryHalfWingspans[0]);
    EXPECT_EQ(info.flareTicks, 250);
    EXPECT_EQ(info.touchdownTicks, 250);
    EXPECT_EQ(info.rotationTicks, 100);
    EXPECT_EQ(info.climbPitchTicks, 200);
}

TEST_F(AircraftRecords, PitchesVaryAtRandomAroundTheCategoryValue)
{
    std::set<double> rotation;
    std::set<double> climb;
    // With two equally likely pitches, the chance that 64 draws miss one of them is 2 to the power
    // of -63, so the size checks below do not fail by bad luck. The record is made inside the loop
    // because the constructor empties it.
    for (int i = 0; i < 64; ++i) {
        TrafficRecord record = gf_airborneRecord();
        const FlightInfo info(record);
        rotation.insert(info.rotationPitch);
        climb.insert(info.climbPitch);
    }
    // The value lowered or raised by the percent: two pitches, both drawn.
    ASSERT_EQ(rotation.size(), 2u);
    // Pitches are negative, so the first element of the ordered set is the one of larger size: -6
    // * 1.025 = -6.15 degrees comes before -6 * 0.975 = -5.85 degrees.
    EXPECT_NEAR(*rotation.begin(), -6 * 1.025 * degree, 1e-12);
    EXPECT_NEAR(*rotation.rbegin(), -6 * 0.975 * degree, 1e-12);
    // The climb pitch varies by 5 percent instead of 2.5: -16.5 degrees becomes -17.325 or
    // -15.675.
    ASSERT_EQ(climb.size(), 2u);
    EXPECT_NEAR(*climb.begin(), -16.5 * 1.05 * degree, 1e-12);
    EXPECT_NEAR(*climb.rbegin(), -16.5 * 0.95 * degree, 1e-12);
}

TEST_F(AircraftRecords, TextsPadWithoutCutting)
{
    const FlightInfo full = lf_identity("KLM1234", "PH-BXA", "AMS", "LHR", "KLM", "B738");
    // Callsign and registration are padded to eight characters, origin, destination and airline to
    // three and the type to four, with a space between the columns. The short forms below leave
    // the registration unpadded.
    EXPECT_EQ(full.logText(), "KLM1234  PH-BXA   AMS->LHR KLM B738");
    EXPECT_EQ(full.shortText(), "KLM1234  PH-BXA KLM B738");
    EXPECT_EQ(full.typeRegText(), "KLM B738 PH-BXA");
    const FlightInfo bare = lf_identity("KLM1234", "", "", "", "KLM", "B738");
    // Without origin and destination the arrow is blank too, which keeps the columns aligned. The
    // 20 spaces are 1 to fill the callsign, 1 separator, 9 for the registration column and 9 for
    // the route column.
    EXPECT_EQ(bare.logText(), "KLM1234" + std::string(20, ' ') + "KLM B738");
    const FlightInfo longer = lf_identity("CALLSIGN99", "REG-ISTRATION", "EHAM", "", "", "A3");
    // Texts longer than their column push the rest to the right and are not cut. With only an
    // origin the arrow stays; the eight spaces are three for the destination, one separator, three
    // for the airline and one separator.
    EXPECT_EQ(longer.logText(), "CALLSIGN99 REG-ISTRATION EHAM->" + std::string(8, ' ') + "A3  ");
}

TEST_F(AircraftRecords, CallsignRules)
{
    // Usable callsigns have one to eight characters and are not made of @ signs. An airline is
    // found where three capitals are followed by a digit: DLH4AB gives DLH, while DLHA12, the bare
    // DLH and the lower-case dlh4AB give none. A callsign can therefore be usable and still name
    // no airline.
    const struct {
        const char* callsign;
        bool usable;
        bool airlineFound;
        const char* airline;
    } cases[] = {
        {"DLH4AB", true, true, "DLH"},   {"DLHA12", true, false, ""},
        {"N123AB", true, false, ""},     {"DLH", true, false, ""},
        {"ABCDEFGHI", false, false, ""}, {"@@@@@@@@", false, false, ""},
        {"", false, false, ""},          {"dlh4AB", true, false, ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.callsign);
        FlightInfo info = lf_identity(test.callsign, "", "", "", "", "A320");
        EXPECT_EQ(info.callsignUsable(), test.usable);
        // The call stores the airline in the record itself and returns whether it found one; on
        // failure the field stays empty as it was.
        EXPECT_EQ(info.airlineFromCallsign(), test.airlineFound);
        EXPECT_EQ(info.airline, test.airline);
    }
}

TEST_F(AircraftRecords, ANewLiveAircraftWaitsWithoutObjectOrStand)
{
    const LiveAircraft aircraft = gf_liveAircraft(gf_airborneRecord());
    EXPECT_EQ(aircraft.simState, SimObjectState::NONE);
    EXPECT_EQ(aircraft.phase, MovementPhase::NEW);
    EXPECT_EQ(aircraft.previousPhase, MovementPhase::NEW);
    // These two values mean that no command has been sent yet, so the first real throttle or flaps
    // position counts as a change.
    EXPECT_EQ(aircraft.throttleIndex, noThrottleSent);
    EXPECT_EQ(aircraft.flapsIndex, noFlapsSent);
    // The record that creates the aircraft is also the first entry of its stream, and a copy of
    // the aircraft takes the stream along.
    EXPECT_EQ(aircraft.stream.size(), 1u);
    EXPECT_DOUBLE_EQ(aircraft.lastTimestamp, 1000.0);
    EXPECT_DOUBLE_EQ(aircraft.heightAboveGround, 2500.0);
    EXPECT_FALSE(aircraft.recreateHeadingSet);
    const LiveAircraft copy = aircraft;
    EXPECT_EQ(copy.stream.size(), 1u);
    EXPECT_EQ(copy.callsign, "DLH4AB");
}

TEST_F(AircraftRecords, FillRouteTakesEveryGivenFieldThatDiffers)
{
    TrafficRecord record = gf_airborneRecord();
    LiveAircraft aircraft = gf_liveAircraft(record);
    TrafficRecord report = gf_airborneRecord();
    // An empty field in a report means not given: the origin stays FRA, while MUC is taken over.
    report.origin = "";
    report.destination = "MUC";
    aircraft.fillRoute(report);
    EXPECT_EQ(aircraft.origin, "FRA");
    EXPECT_EQ(aircraft.destination, "MUC");
}

struct RouteCase {
    const char* name;
    const char* ownOrigin;
    const char* ownDestination;
    const char* origin;
    const char* destination;
    // The expected return value of changeRoute: true when the route was kept, false when it was
    // filled or replaced.
    bool unchanged;
    const char* resultOrigin;
    const char* resultDestination;
};

TEST_F(AircraftRecords, ChangeRouteFillsAndReplacesABothDifferingRoute)
{
    {
        // The mutex guards currentParkAirport. The inner scope gives it back before changeRoute is
        // called.
        const std::lock_guard lock(parkAirportMutex);
        currentParkAirport = {"EDDF", 50.03, 8.57, 364.0, "FRA"};
    }
    // One differing field is not enough to replace a route, unlike in fillRoute: FRA to LHR stays
    // when the report says FRA to MUC. When an own field is empty, just that field is filled, so
    // MUC with no destination becomes MUC to CDG and not AMS to CDG. LHR to FRA differs in both
    // fields but is refused, because it leads back to the park airport FRA.
    const RouteCase cases[] = {
        {"empty own route is filled", "", "", "FRA", "LHR", false, "FRA", "LHR"},
        {"same route", "FRA", "LHR", "FRA", "LHR", true, "FRA", "LHR"},
        {"one field differs", "FRA", "LHR", "FRA", "MUC", true, "FRA", "LHR"},
        {"nothing given", "FRA", "LHR", "", "", true, "FRA", "LHR"},
        {"both differ", "MUC", "LHR", "AMS", "CDG", false, "AMS", "CDG"},
        {"back to the park airport", "FRA", "LHR", "LHR", "FRA", true, "FRA", "LHR"},
        {"own destination empty", "MUC", "", "AMS", "CDG", false, "MUC", "CDG"},
    };
    for (const RouteCase& test : cases) {
        SCOPED_TRACE(test.name);
        LiveAircraft aircraft = gf_liveAircraft(gf_airborneRecord());
        aircraft.origin = test.ownOrigin;
        aircraft.destination = test.ownDestination;
        TrafficRecord report = gf_airborneRecord();
        report.origin = test.origin;
        report.destination = test.destination;
        EXPECT_EQ(aircraft.changeRoute(report), test.unchanged);
        EXPECT_EQ(aircraft.origin, test.resultOrigin);
        EXPECT_EQ(aircraft.destination, test.resultDestination);
        // A new route leaves the phase of an airborne aircraft alone; the next test covers the
        // ground.
        EXPECT_EQ(aircraft.phase, MovementPhase::NEW);
    }
}

TEST_F(AircraftRecords, AChangedRouteOnTheGroundTaxiesOnItsHeading)
{
    LiveAircraft aircraft = gf_liveAircraft(gf_airborneRecord());
    // On the ground, a replaced route turns a pushed-back aircraft into a taxiing one. The old
    // phase is kept as the previous phase, and the track is taken from the heading, here 2.0.
    aircraft.onGround = true;
    aircraft.phase = MovementPhase::PUSHED_BACK;
    aircraft.pose.heading = 2.0;
    TrafficRecord report = gf_airborneRecord();
    report.origin = "AMS";
    report.destination = "CDG";
    EXPECT_FALSE(aircraft.changeRoute(report));
    EXPECT_EQ(aircraft.phase, MovementPhase::TAXI);
    EXPECT_EQ(aircraft.previousPhase, MovementPhase::PUSHED_BACK);
    EXPECT_DOUBLE_EQ(aircraft.track, 2.0);

    // The route is now AMS to CDG, so FRA to LHR differs in both fields and is accepted. A parked
    // aircraft takes the new route without starting to move: phase and track stay.
    aircraft.phase = MovementPhase::PARKED;
    aircraft.track = 0;
    report.origin = "FRA";
    report.destination = "LHR";
    EXPECT_FALSE(aircraft.changeRoute(report));
    EXPECT_EQ(aircraft.phase, MovementPhase::PARKED);
    EXPECT_DOUBLE_EQ(aircraft.track, 0);
}

TEST(CategoryTables, TheMovementsValuesOfEachCategory)
{
    EXPECT_DOUBLE_EQ(gf_categoryValue(categoryGroundTurnRate, AircraftCategory::HEAVY), 0.05);
    EXPECT_DOUBLE_EQ(gf_categoryValue(categoryMaxClimbPerTick, AircraftCategory::HIGH_PERF), 1.0);
    EXPECT_DOUBLE_EQ(gf_categoryValue(categoryStandEntrySpeed, AircraftCategory::BUZJETS), 4.5);
    // A category number of 6 has no entry; the lookup throws instead of reading past the end of
    // the table.
    EXPECT_THROW(gf_categoryValue(categoryStandEntrySpeed, static_cast<AircraftCategory>(6)),
                 std::out_of_range);
}

} // namespace
