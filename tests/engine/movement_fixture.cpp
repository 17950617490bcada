/*
 * Sets up the scene in which the movement tests fly and taxi one aircraft, and reads back what was
 * queued for the simulator. SetUp runs the base fixture first and then puts the user high in the
 * air; TearDown resets the globals and settings that tests change and lets the base finish last.
 * placeAircraft derives record, stream and pose from a single sample, so that they agree before
 * the first tick. The tests then run ticks and look at the pose, the stream or the outbox events.
 */
#include "tests/engine/movement_fixture.h"

#include "engine/traffic_engine.h"
#include "feed/qnh_reader.h"
#include "feed/traffic_reader.h"
#include "foundation/clock.h"
#include "parking/park_airport.h"
#include "airportdata/loaded_airport.h"
#include "parking/park_services.h"
#include "settings/settings_items.h"
#include "settings/settings_keys.h"
#include "simlink/received_data.h"
#include "simlink/sim_definitions.h"
#include "simlink/user_aircraft.h"

#include <mutex>
#include <numbers>

namespace engine_test {

namespace {

constexpr double radiansPerDegree = std::numbers::pi / 180.0;
constexpr double feetPerNm = 6076.11549;

} // namespace

PositionSample gf_sample(const GeoPosition& position, double groundSpeed, int32_t dueTick,
                         double altitude, double heading)
{
    PositionSample sample;
    sample.lat = position.lat;
    sample.lon = position.lon;
    sample.groundSpeed = groundSpeed;
    sample.trueAirspeed = groundSpeed;
    sample.dueTick = dueTick;
    sample.altitude = altitude;
    // Altitude 0 means on the ground here, so a flying sample needs an altitude above zero.
    sample.airborne = altitude > 0;
    sample.heading = heading;
    return sample;
}

GeoPosition gf_offset(const GeoPosition& from, double bearingDegrees, double distanceNm)
{
    return gf_destinationPoint(from, bearingDegrees * radiansPerDegree, distanceNm * feetPerNm);
}

double gf_metresBetween(const GeoPosition& a, const GeoPosition& b)
{
    return gf_distanceNm(a, b) * 1852.0;
}

GeoPosition gf_posePosition(const LiveAircraft& aircraft)
{
    return {aircraft.pose.latitude, aircraft.pose.longitude};
}

void MovementTest::SetUp()
{
    EngineTest::SetUp();
    // About 95 NM from the Frankfurt position of the tests and at 20,000 ft.
    setUser({51.5, 9.5}, 20000, 20000, 0, false);
}

void MovementTest::TearDown()
{
    gf_leaveParkAirport();
    g_parkStands.clear();
    userOnGround = false;
    autoRangeAt10Nm = false;
    currentQnh = 1013;
    for (CheckboxParameter* setting : {&LOG, &STRAIGHT_PBS_ONLY, &LIGHT_AIRCRAFT,
                                       &COLLISION_USER_GND, &COLLISION_LIVE_PARKED_GND})
        setting->current = setting->defaultValue;
    MAX_HOLDING_MINUTES.current = MAX_HOLDING_MINUTES.defaultValue;
    EngineTest::TearDown();
}

LiveAircraft& MovementTest::placeAircraft(const PositionSample& first, MovementPhase phase,
                                          bool onGround)
{
    // Clearing first makes the new aircraft the front one, which aircraft() returns. References
    // from an earlier call are invalid from here on.
    g_liveAircraft.clear();
    LiveAircraft made = gf_liveAircraft(first.airborne ? gf_airborneRecord() : gf_groundRecord(),
                                        SimObjectState::IN_SIM, movingObjectId);
    made.stream = {first};
    made.phase = phase;
    made.onGround = onGround;
    // Radians for one pose step: a correction turns the heading by 0.07 degrees at a time.
    made.groundTurnRate = made.turnRate = 0.07 * radiansPerDegree;
    made.maxClimbPerTick = 0.6;
    made.standEntrySpeed = 4.0;
    made.staticCgHeight = 10;
    made.staticPitch = 0.7 * radiansPerDegree;
    made.pose.latitude = first.lat;
    made.pose.longitude = first.lon;
    made.pose.altitude = first.altitude;
    made.pose.heading = first.heading * radiansPerDegree;
    made.heightAboveGround = onGround ? 0 : 5000;
    return g_liveAircraft.emplace_back(std::move(made));
}

int32_t MovementTest::now() { return g_trafficTick.load(); }

void MovementTest::setUser(const GeoPosition& position, double altitude, double aboveGround,
                           double headingDegrees, bool onGround)
{
    UserAircraftState user;
    user.latitude = position.lat;
    user.longitude = position.lon;
    user.altitude = altitude;
    user.altitudeAboveGround = aboveGround;
    user.heading = headingDegrees * radiansPerDegree;
    gf_storeUserAircraft(user);
    userOnGround = onGround;
}

void MovementTest::setParkAirport(const GeoPosition& position, double elevation)
{
    // The park airport is shared under this mutex, so the whole record is replaced while it is
    // held.
    const std::lock_guard lock(parkAirportMutex);
    currentParkAirport = ParkAirportInUse{"EDDF", position.lat, position.lon, elevation, "FRA"};
}

std::vector<uint32_t> MovementTest::eventValues(uint32_t event)
{
    std::vector<uint32_t> values;
    for (const ClientEventRecord& record : gf_outboxEvents())
        if (record.objectId == movingObjectId && record.event == event)
            values.push_back(record.data);
    return values;
}

bool MovementTest::lastLights(LightSet& lights)
{
    const std::vector<ClientEventRecord> events = gf_outboxEvents();
    // A pattern is queued as seven events, nav first and cabin last.
    for (std::size_t i = events.size(); i >= 7; --i) {
        // Searching from the end finds the newest pattern. With nine events the pairs tried are 8
        // and 2, then 7 and 1, then 6 and 0; the bound of 7 keeps the unsigned index from
        // wrapping. Object ids are not compared, which relies on the scene having one aircraft.
        if (events[i - 1].event != CABIN_LIGHTS_SET || events[i - 7].event != NAV_LIGHTS_SET)
            continue;
        lights = {events[i - 7].data, events[i - 6].data, events[i - 5].data, events[i - 4].data,
                  events[i - 3].data, events[i - 2].data, events[i - 1].data};
        return true;
    }
    // The caller's lights are left as they were when no pattern is found.
    return false;
}

} // namespace engine_test
