// Collision avoidance: live aircraft near the user aircraft in the air and on the ground, static
// aircraft near the user and in the way of taxiing live aircraft, and a new aircraft on the
// user's track.

#include "engine/collisions.h"
#include "engine/traffic_engine.h"
#include "airportdata/loaded_airport.h"
#include "parking/park_services.h"
#include "settings/settings_items.h"
#include "settings/settings_keys.h"
#include "simlink/user_aircraft.h"
#include "tests/engine/movement_fixture.h"

#include <cmath>
#include <numbers>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace {

using engine_test::gf_offset;
using engine_test::gf_sample;
using engine_test::gf_staticAircraft;
using engine_test::MovementTest;

constexpr double degree = std::numbers::pi / 180.0;
constexpr double feetPerNm = 6076.11549;
const GeoPosition user{50.0333, 8.5706};

// The heading of an aircraft `miles` away on `bearing` (degrees) from the user whose track line
// passes `missFeet` beside the user.
double lf_headingMissing(double bearing, double miles, double missFeet)
{
    // The bearing plus pi points straight back at the user, and the arcsine turns the track aside
    // by the miss: 800 ft at 3.0 NM is asin(800 / 18,228), about 2.5 degrees. The miss must not
    // exceed the distance, or asin returns NaN. The result is in radians and is not brought back
    // below a full turn.
    return bearing * degree + std::numbers::pi + std::asin(missFeet / (miles * feetPerNm));
}

// The first three tests place aircraft around the user, call gf_avoidCollisions once for each
// simulated second and read simState. A removal shows as REMOVE_REQUESTED while the aircraft stays
// in its list, so indexes hold through a test.
class Collisions : public MovementTest {
protected:
    void TearDown() override
    {
        userHalfSpan.clear();
        g_userStaticCheckPosition = {};
        MovementTest::TearDown();
    }

    // Another live aircraft in the simulator, a copy of the first with its own ids.
    static LiveAircraft& addLive(const GeoPosition& at, uint32_t objectId)
    {
        // Needs placeAircraft to have run, since the copy takes over the phase, altitude and
        // simulator state of the first aircraft.
        LiveAircraft other = aircraft();
        other.objectId = objectId;
        other.hexid += objectId;
        other.pose.latitude = at.lat;
        other.pose.longitude = at.lon;
        return g_liveAircraft.emplace_back(std::move(other));
    }

    static StaticAircraft& addStatic(const GeoPosition& at, uint32_t number)
    {
        // The half span is in nautical miles: 0.0096 NM is 17.8 m, so two of them make 35.6 m
        // before the safety factor. Stand 3 is the number that the taxiing test gives to B12.
        StaticAircraft parked = gf_staticAircraft(fmt::format("S{}*", number), number,
                                                  SimObjectState::IN_SIM, 100 + number);
        parked.standPosition = at;
        parked.standId = 3;
        parked.halfSpan = 0.0096;
        return g_staticAircraft.emplace_back(std::move(parked));
    }
};

// Around a removed aircraft in the air and one on the runway, the other cases move one value to
// either side of its limit, so a changed limit shows up as the one case that fails.
TEST_F(Collisions, ALiveAircraftCloseToTheUsersTrackInTheAirOrOnTheRunwayBelowItIsRemoved)
{
    const struct {
        const char* name;
        double userAboveGround;
        bool onGround;
        double miles, feetAbove, missFeet;
        bool removed;
    } cases[] = {
        {"3.9 NM away, 900 ft above, its track 600 ft from the user", 4000, false, 3.9, 900, 600,
         true},
        {"1000 ft above", 4000, false, 3.9, 1000, 600, false},
        {"4.1 NM away", 4000, false, 4.1, 0, 0, false},
        {"its track 800 ft from the user", 4000, false, 3.0, 0, 800, false},
        {"on the runway 0.8 NM ahead of a user at 400 ft", 400, true, 0.8, -400, 0, true},
        {"40 ft beside the user's heading line", 400, true, 0.8, -400, 40, true},
        {"60 ft beside the user's heading line", 400, true, 0.8, -400, 60, false},
        {"ahead of a user at 500 ft", 500, true, 0.8, -500, 0, false},
        {"1.1 NM ahead", 400, true, 1.1, -400, 0, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        setUser(user, 5000, test.userAboveGround, 90, false);
        // Beside the user's heading line by the miss: seen from the user a little off 90.
        const double off = test.onGround ? std::asin(test.missFeet / (test.miles * feetPerNm)) : 0;
        // A 40 ft miss at 0.8 NM is 0.47 degrees, which places that aircraft on bearing 90.47. In
        // the air the aircraft stays on 90 and its heading makes the miss.
        const GeoPosition at = gf_offset(user, 90 + off / degree, test.miles);
        LiveAircraft& live = placeAircraft(
            gf_sample(at, 250, now() + 500, 5000),
            test.onGround ? MovementPhase::TAXI : MovementPhase::AIRBORNE, test.onGround);
        // A user at 5000 ft and 400 ft above ground has the runway at 4600 ft, which is what -400
        // gives here.
        live.pose.altitude = 5000 + test.feetAbove;
        live.pose.heading = test.onGround ? 0
                                          : lf_headingMissing(gf_initialBearing(user, at) / degree,
                                                              test.miles, test.missFeet);
        gf_avoidCollisions();
        EXPECT_EQ(live.simState,
                  test.removed ? SimObjectState::REMOVE_REQUESTED : SimObjectState::IN_SIM);
    }
}

TEST_F(Collisions, OnTheGroundOneLiveAircraftASecondGoesThenStaticOnesOnceTheUserMoves)
{
    setUser(user, 364, 0, 90, true);
    userHalfSpan.set(0.0096);
    // Within 1.15 times the two half spans, 40.9 m.
    placeAircraft(gf_sample(gf_offset(user, 0, 30.0 / 1852), 0, now() + 500), MovementPhase::TAXI,
                  true);
    addLive(gf_offset(user, 180, 35.0 / 1852), 8);
    // 45 m is outside the 40.9 m, so this one stays and lets the third call go on to the static
    // aircraft.
    addLive(gf_offset(user, 180, 45.0 / 1852), 9);
    gf_avoidCollisions();
    EXPECT_EQ(g_liveAircraft[0].simState, SimObjectState::REMOVE_REQUESTED);
    EXPECT_EQ(g_liveAircraft[1].simState, SimObjectState::IN_SIM) << "one a second";
    // The first aircraft is still in the list at 30 m. It must be passed over as already
    // requested, or the second would not get its turn.
    gf_avoidCollisions();
    EXPECT_EQ(g_liveAircraft[1].simState, SimObjectState::REMOVE_REQUESTED);
    // Static aircraft: within 1.1 times the half spans, 39.1 m; checked when no live one went.
    addStatic(gf_offset(user, 90, 35.0 / 1852), 1);
    gf_avoidCollisions();
    EXPECT_EQ(g_liveAircraft[2].simState, SimObjectState::IN_SIM);
    EXPECT_EQ(g_staticAircraft[0].simState, SimObjectState::REMOVE_REQUESTED);
    // Also inside 39.1 m, but the static check is skipped while the user stands where it was last
    // made. The step of 1 m west below brings the distance to 34 m and starts a new check.
    addStatic(gf_offset(user, 270, 35.0 / 1852), 2);
    gf_avoidCollisions();
    EXPECT_EQ(g_staticAircraft[1].simState, SimObjectState::IN_SIM) << "the user has not moved";
    setUser(gf_offset(user, 270, 1.0 / 1852), 364, 0, 90, true);
    gf_avoidCollisions();
    EXPECT_EQ(g_staticAircraft[1].simState, SimObjectState::REMOVE_REQUESTED);

    COLLISION_USER_GND.current = false;
    addStatic(gf_offset(user, 0, 5.0 / 1852), 3);
    // The user moves by 1 m again, so it is the setting and not a standing user that spares an
    // aircraft 5 m away.
    setUser(user, 364, 0, 90, true);
    gf_avoidCollisions();
    EXPECT_EQ(g_staticAircraft[2].simState, SimObjectState::IN_SIM);
}

TEST_F(Collisions, AStaticAircraftInTheWayOfATaxiingLiveAircraftIsRemovedOneASecond)
{
    LOG.current = true;
    COLLISION_LIVE_PARKED_GND.current = true;
    ParkPos stand("B12", {}, {user.lat, user.lon, 0}, 20.0, false, false, false);
    // Matches the standId from addStatic, which lets the log line below name B12.
    stand.number = 3;
    g_parkStands.push_back(stand);
    LiveAircraft& taxiing =
        placeAircraft(gf_sample(user, 10, now() + 500), MovementPhase::TAXI, true);
    // Within 1.1 times the two half spans, 39.1 m.
    addStatic(gf_offset(user, 0, 20.0 / 1852), 1);
    addStatic(gf_offset(user, 180, 20.0 / 1852), 2);
    addStatic(gf_offset(user, 90, 50.0 / 1852), 4);
    gf_avoidCollisions();
    EXPECT_EQ(g_staticAircraft[0].simState, SimObjectState::REMOVE_REQUESTED);
    EXPECT_EQ(g_staticAircraft[1].simState, SimObjectState::IN_SIM) << "one a second";
    EXPECT_EQ(
        logLinesWith("B12     : S1*      removed for collision avoidance with live DLH4AB").size(),
        1u);
    gf_avoidCollisions();
    EXPECT_EQ(g_staticAircraft[1].simState, SimObjectState::IN_SIM) << "it has not moved";
    // About 0.11 m north, which already counts as having moved.
    taxiing.pose.latitude += 1e-6;
    taxiing.takeOffRoll = true;
    gf_avoidCollisions();
    EXPECT_EQ(g_staticAircraft[1].simState, SimObjectState::IN_SIM) << "not in the take-off roll";
    taxiing.takeOffRoll = false;
    // The position is the same as in the call before, so that call, made in the take-off roll,
    // must not have recorded it as checked; otherwise this one would skip the aircraft as unmoved.
    gf_avoidCollisions();
    EXPECT_EQ(g_staticAircraft[1].simState, SimObjectState::REMOVE_REQUESTED);
    EXPECT_EQ(g_staticAircraft[2].simState, SimObjectState::IN_SIM);
}

TEST_F(Collisions, ANewAirborneAircraftHeadingJustBesideTheUserWaits)
{
    const struct {
        const char* name;
        double miles, feetAbove, missFeet;
        bool near;
    } cases[] = {
        {"5 NM away, 2000 ft above, heading 3000 ft beside the user", 5, 2000, 3000, true},
        {"7 NM away", 7, 2000, 3000, false},
        {"3000 ft above", 5, 3000, 3000, false},
        {"heading 5000 ft beside the user", 5, 2000, 5000, false},
    };
    setUser(user, 10000, 9600, 0, false);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const GeoPosition at = gf_offset(user, 0, test.miles);
        // A miss of 3000 ft at 5 NM turns the heading 5.7 degrees off the user, 5000 ft turns it
        // 9.5 degrees.
        const double heading =
            lf_headingMissing(gf_initialBearing(user, at) / degree, test.miles, test.missFeet);
        placeAircraft(gf_sample(at, 250, now() + 100, 10000 + test.feetAbove, heading / degree),
                      MovementPhase::NEW, false);
        aircraft().simState = SimObjectState::NONE;
        EXPECT_EQ(aircraft().nearUserTrack(), test.near);
        // The track to a next sample counts before the reported heading.
        aircraft().stream.push_back(
            gf_sample(gf_offset(at, 90, 1), 250, now() + 1000, 10000 + test.feetAbove));
        EXPECT_FALSE(aircraft().nearUserTrack()) << "flying east, across the way to the user";
    }
}

} // namespace
