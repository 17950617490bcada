// The stand lookups of the loaded park airport: the stand an arriving live aircraft takes, the
// stand under the user aircraft, the stand texts and the assignment that blocks overlapping
// stands.

#include "parking/stand_lookup.h"

#include "parking/real_learning.h"
#include "tests/parking/parking_fixture.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using parking_test::liveAircraft;
using parking_test::stand;

// This gives 111,120 m per degree. It holds for latitudes alone, so the stands here are moved
// north and south and share one longitude.
constexpr double metresPerDegree = 1852.0 * 60.0; // one NM is one minute of arc
constexpr double baseLatitude = 52.3;
constexpr double baseLongitude = 4.76;

// A point that many metres north of the base point.
double lf_north(double metres) { return baseLatitude + metres / metresPerDegree; }

class StandLookup : public parking_test::ParkingTest {};

// The aircraft's half span is 16.7 m; it stands at the base point.
TEST_F(StandLookup, AnArrivingAircraftTakesTheNearestStandThatFitsIt)
{
    // The aircraft's half span of 0.009 NM is 16.668 m. The stand helper takes its radius in
    // metres, while ParkPos keeps it in nautical miles.
    const double halfSpanMetres = 0.009 * 1852.0;
    // A stand may be a little too small: lacking 1.5 m still fits, lacking 3 m does not, and then
    // it is enlarged if it is near enough. B and C both lie 12 m away, so B wins by its place in
    // the list.
    const struct {
        const char* label;
        std::vector<ParkPos> stands;
        bool byOptions;
        const char* taken; // "" for none
        bool enlarged;
    } cases[] = {
        {"3 m too small within 20 m is enlarged",
         {stand("A", lf_north(10), baseLongitude, halfSpanMetres - 3)}, false, "A", true},
        {"3 m too small at 25 m is passed over",
         {stand("A", lf_north(25), baseLongitude, halfSpanMetres - 3)}, true, "", false},
        {"1.5 m too small fits as it is",
         {stand("A", lf_north(40), baseLongitude, halfSpanMetres - 1.5)}, false, "A", false},
        {"the nearer of two; equal distances keep the earlier",
         {stand("A", lf_north(30), baseLongitude), stand("B", lf_north(12), baseLongitude),
          stand("C", lf_north(-12), baseLongitude)},
         false, "B", false},
        {"beyond 55 m only by the entries",
         {stand("A", lf_north(70), baseLongitude, 20,
                {parking_test::entry(1, 2, parking_test::halfHours({3}), "KLM1234")})},
         true, "A", false},
        {"beyond 55 m without byOptions",
         {stand("A", lf_north(70), baseLongitude, 20,
                {parking_test::entry(1, 2, parking_test::halfHours({3}), "KLM1234")})},
         false, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Loading the stands again for each case drops an enlarged radius and its mark; the update
        // count is separate and is reset by hand.
        parking_test::loadStands(c.stands);
        g_learnedUpdates = 0;
        const LiveAircraft aircraft = liveAircraft(1, "KLM1234");
        // The result points into g_parkStands, or is null when no stand is taken, so it is valid
        // until the next loading.
        const ParkPos* taken =
            gf_findArrivalStand({baseLatitude, baseLongitude}, aircraft, standReachNm, c.byOptions);
        EXPECT_EQ(taken ? taken->id : "", c.taken);
        if (!taken)
            continue;
        EXPECT_EQ(taken->radiusChanged, c.enlarged);
        // Enlarging a stand changes the airport's data and so counts as a learned update; taking a
        // stand as it is does not.
        EXPECT_EQ(g_learnedUpdates, c.enlarged ? 1 : 0);
        if (c.enlarged) {
            // The stand grows to 1 m less than the half span, from 13.668 m to 15.668 m, which is
            // within the tolerance for a fit.
            EXPECT_NEAR(taken->radius * 1852.0, halfSpanMetres - 1, 1e-9);
        }
    }
}

TEST_F(StandLookup, OccupiedStandsAndStandsOfTheOtherKindAreNotTaken)
{
    parking_test::loadStands({stand("A", lf_north(5), baseLongitude),
                              stand("H", lf_north(10), baseLongitude)});
    g_parkStands[1].heli = true;
    LiveAircraft aircraft = liveAircraft(1, "KLM1234");

    // With A occupied the search goes on to H at 10 m, so the kind of the stand decides: the
    // aeroplane gets nothing and the helicopter gets H.
    g_parkStands[0].liveOccupied = true;
    EXPECT_EQ(gf_findArrivalStand({baseLatitude, baseLongitude}, aircraft, standReachNm, false),
              nullptr)
        << "an aeroplane never gets a heli stand";
    aircraft.category = AircraftCategory::ROTORCRAFT;
    EXPECT_EQ(gf_findArrivalStand({baseLatitude, baseLongitude}, aircraft, standReachNm, false),
              &g_parkStands[1]);
    // A free stand that is nearer ends the search even when it is of the wrong kind; the
    // helicopter is not passed on to H behind it.
    g_parkStands[0].liveOccupied = false;
    EXPECT_EQ(gf_findArrivalStand({baseLatitude, baseLongitude}, aircraft, standReachNm, false),
              nullptr)
        << "the nearest stand is no heli stand";
}

TEST_F(StandLookup, TheUserStandIsTheNearestWithin55MetresOnTheGround)
{
    // E3 is 30 m to the north and E4 20 m to the south, so both are within reach and the distance
    // decides.
    parking_test::loadStands({stand("E3", lf_north(30), baseLongitude),
                              stand("E4", lf_north(-20), baseLongitude)});
    const GeoPosition user{baseLatitude, baseLongitude};
    EXPECT_EQ(gf_nearestStand(user), "") << "not on the ground";
    userOnGround = true;
    EXPECT_EQ(gf_nearestStand(user), "E4");
    // A new search would return the new name, so the old one shows that the answer is kept for an
    // unchanged position.
    g_parkStands[1].id = "renamed";
    EXPECT_EQ(gf_nearestStand(user), "E4") << "the same position: the last answer";
    EXPECT_EQ(gf_nearestStand({lf_north(90), baseLongitude}), "") << "60 m from E3";
    // Without loaded stands the answer is the empty text.
    g_parkStands.clear();
    EXPECT_EQ(gf_nearestStand(user), "");
}

TEST_F(StandLookup, StandTextsAndAssignments)
{
    parking_test::loadStands({stand("A1", baseLatitude, baseLongitude),
                              stand("A2", lf_north(10), baseLongitude),
                              stand("B1", lf_north(100), baseLongitude)});
    // Overlaps are stand numbers, counted from 1: 2 is A2, and 9 does not exist and has to be
    // skipped when the blocking goes through the list.
    g_parkStands[0].overlaps = {2, 9};
    // Number 0 has a text of its own, which tells a stand that was never set from a number beyond
    // the last stand.
    EXPECT_EQ(gf_standIdText(0), "sid==0?");
    EXPECT_EQ(gf_standIdText(3), "B1");
    EXPECT_EQ(gf_standIdText(4), "unknown");
    EXPECT_EQ(gf_findStandByName("A2"), &g_parkStands[1]);
    // The name has to match in upper and lower case too.
    EXPECT_EQ(gf_findStandByName("a2"), nullptr);

    gf_assignStand(g_parkStands[0]);
    EXPECT_TRUE(g_parkStands[0].assigned);
    // The blocking follows the overlap list, not the distance: A2 is listed and blocked, B1 is not
    // listed and stays free.
    EXPECT_TRUE(g_parkStands[1].blocked);
    EXPECT_FALSE(g_parkStands[2].blocked);

    g_parkStands[1].liveOccupied = true;
    gf_clearLiveOccupied(2);
    // Number 2 clears A2 at index 1, and number 7 is beyond the three stands and is ignored.
    gf_clearLiveOccupied(7);
    EXPECT_FALSE(g_parkStands[1].liveOccupied);
}

} // namespace
