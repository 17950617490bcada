// The re-creation of a live aircraft: the new object starts at the present pose, a parked one on
// its stand, and the old object's flight-plan file goes with it.

#include "engine/traffic_engine.h"
#include "settings/settings_items.h"
#include "settings/settings_keys.h"
#include "simlink/flight_plans.h"
#include "tests/engine/movement_fixture.h"
#include "tests/support/test_support.h"

#include <filesystem>
#include <numbers>

#include <gtest/gtest.h>

namespace {

using engine_test::gf_offset;
using engine_test::gf_sample;
using engine_test::MovementTest;

const GeoPosition frankfurt{50.0333, 8.5706};

using Recreation = MovementTest;

TEST_F(Recreation, AParkedAircraftKeepsItsStandAndDropsWhatItHadQueuedWithALogLine)
{
    // The two log lines checked at the end are expected even with LOG off.
    LOG.current = false;
    PositionSample atStand = gf_sample(frankfurt, 0, now() - 100, 0, 10);
    atStand.stationary = true;
    LiveAircraft& parked = placeAircraft(atStand, MovementPhase::PARKED, true);
    // Differs from the 10 degrees of the sample, so the heading checked below, 57.3 degrees for 1
    // radian, can only have come from the pose.
    parked.pose.heading = 1.0;
    // With these two the stream holds three samples, the number in the log line. Both are moving
    // ones, and re-creation must replace them with a stationary sample.
    parked.stream.push_back(gf_sample(gf_offset(frankfurt, 0, 0.1), 5, now() + 500));
    parked.stream.push_back(gf_sample(gf_offset(frankfurt, 0, 0.2), 5, now() + 900));
    parked.recreate();
    EXPECT_EQ(parked.simState, SimObjectState::RECREATE);
    ASSERT_EQ(parked.stream.size(), 2u);
    EXPECT_TRUE(parked.stream[0].stationary);
    EXPECT_EQ(parked.stream[0].lat, frankfurt.lat);
    EXPECT_EQ(parked.stream[0].dueTick, now() + 1);
    EXPECT_TRUE(parked.stream[1].stationary);
    EXPECT_DOUBLE_EQ(parked.stream[1].heading, 1.0 * 180 / std::numbers::pi);
    EXPECT_EQ(logLinesWith("sid==0? : DLH4AB ").size(), 1u);
    EXPECT_EQ(logLinesWith(" livery change stream.size: 3 !").size(), 1u);
}

TEST_F(Recreation, AMovingAircraftStartsAnewWhereItIs)
{
    LiveAircraft& flying =
        placeAircraft(gf_sample(gf_offset(frankfurt, 90, 1), 250, now() + 700, 12000, 90),
                      MovementPhase::AIRBORNE, false);
    // The pose is set 1 NM west of the queued sample and 100 ft below it, so the start sample
    // shows whether it was taken from the pose.
    flying.pose.latitude = frankfurt.lat;
    flying.pose.longitude = frankfurt.lon;
    flying.pose.altitude = 11900;
    flying.pose.bank = -0.2;
    flying.recreate();
    ASSERT_EQ(flying.stream.size(), 2u);
    const PositionSample& start = flying.stream[0];
    EXPECT_EQ(start.lat, frankfurt.lat);
    EXPECT_EQ(start.lon, frankfurt.lon);
    EXPECT_EQ(start.altitude, 11900);
    EXPECT_TRUE(start.hasRoll);
    EXPECT_EQ(start.roll, -0.2);
    EXPECT_EQ(start.dueTick, now() + 1);
    EXPECT_FALSE(flying.stream[1].stationary);
}

TEST_F(Recreation, TheOldObjectsFlightPlanFileIsDeletedWhenItIsRemoved)
{
    ASSERT_TRUE(gf_createFlightPlanFolder());
    // The file name is made from object id 7, the one placeAircraft gives; with another id the
    // removal would look for a different file.
    const std::filesystem::path plan = flightPlanFolder / gf_flightPlanFileName(7);
    testing_support::writeFile(plan, "<plan/>");
    LiveAircraft& aircraft = placeAircraft(gf_sample(frankfurt, 250, now() + 700, 12000, 90),
                                           MovementPhase::AIRBORNE, false);
    // Set by hand because the test wrote the file itself.
    aircraft.planWritten = true;
    // Neither index has its reset value, so the 5 and 4 expected below prove that both were reset
    // for the new object.
    aircraft.throttleIndex = 3;
    aircraft.flapsIndex = 0;
    aircraft.recreate();
    // Stands for the simulator's report that the old object is gone. Only then is the aircraft
    // without an object and free to be created again.
    aircraft.recreatedObjectRemoved();
    EXPECT_FALSE(std::filesystem::exists(plan));
    EXPECT_FALSE(aircraft.planWritten);
    EXPECT_EQ(aircraft.simState, SimObjectState::NONE);
    EXPECT_EQ(aircraft.objectId, 0u);
    EXPECT_TRUE(aircraft.recreated);
    EXPECT_EQ(aircraft.throttleIndex, 5);
    EXPECT_EQ(aircraft.flapsIndex, 4);
}

} // namespace
