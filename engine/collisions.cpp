#include "engine/collisions.h"

#include "engine/aircraft_removal.h"
#include "engine/movement_support.h"
#include "engine/traffic_engine.h"
#include "foundation/log.h"
#include "parking/park_services.h"
#include "parking/stand_lookup.h"
#include "settings/settings_items.h"
#include "settings/settings_keys.h"
#include "simlink/received_data.h"
#include "simlink/user_aircraft.h"

#include <cmath>

#include <fmt/format.h>

GeoPosition g_userStaticCheckPosition;

namespace {

using namespace movement;

// On the ground below a user on final: within 1 NM and 50 ft of the user's heading line.
constexpr double finalHeight = 500.0; // ft above the ground
constexpr double runwayRangeNm = 1.0;
constexpr double runwayLineFeet = 50.0;
// In the air: within 4 NM, 1,000 ft of altitude and 700 ft of the aircraft's track line.
constexpr double airRangeNm = 4.0;
constexpr double airLayerFeet = 1000.0;
constexpr double airLineFeet = 700.0;
// A new airborne aircraft is not created within 6 NM, 3,000 ft and 4,000 ft of its track line.
constexpr double creationRangeNm = 6.0;
constexpr double creationLayerFeet = 3000.0;
constexpr double creationLineFeet = 4000.0;
// Wing tips kept apart on the ground: the sum of the half spans times these.
constexpr double userLiveSpans = 1.15;
constexpr double userStaticSpans = 1.1;
constexpr double liveStaticSpans = 1.1;

GeoPosition lf_userPosition(const UserAircraftState& user)
{
    return {user.latitude, user.longitude};
}

// The distance in feet of a point from the line through `from` along `direction`, when the point
// lies `distance` NM away at `bearing` from it.
double lf_lineDistanceFeet(double direction, double bearing, double distance)
{
    return std::abs(std::sin(direction - bearing)) * distance * feetPerNm;
}

bool lf_movingOnGround(const LiveAircraft& aircraft)
{
    return aircraft.onGround &&
           (aircraft.phase == MovementPhase::TAXI || aircraft.phase == MovementPhase::INTO_STAND) &&
           aircraft.simState == SimObjectState::IN_SIM && !aircraft.takeOffRoll &&
           !aircraft.rollOut;
}

void lf_removeStaticInTheWay()
{
    for (LiveAircraft& aircraft : g_liveAircraft) {
        const GeoPosition here = gf_positionOf(aircraft.pose);
        if (!lf_movingOnGround(aircraft) || (here.lat == aircraft.staticCheckPosition.lat &&
                                             here.lon == aircraft.staticCheckPosition.lon))
            continue;
        aircraft.staticCheckPosition = here;
        for (StaticAircraft& parked : g_staticAircraft)
            if (aircraft.removeStaticInTheWay(parked))
                break;
    }
}

} // namespace

void gf_avoidCollisions()
{
    if (userOnGround.load()) {
        if (COLLISION_USER_GND.current)
            gf_avoidCollisionUserGnd();
    } else if (COLLISION_USER_AIR.current) {
        for (LiveAircraft& aircraft : g_liveAircraft)
            if (gf_avoidCollisionUserAir(aircraft))
                break;
    }
    if (COLLISION_LIVE_PARKED_GND.current && !g_staticAircraft.empty())
        lf_removeStaticInTheWay();
}

bool gf_avoidCollisionUserAir(LiveAircraft& aircraft)
{
    if (aircraft.simState != SimObjectState::IN_SIM)
        return false;
    const UserAircraftState user = gf_userAircraft();
    const GeoPosition from = lf_userPosition(user);
    const GeoPosition there = gf_positionOf(aircraft.pose);
    const double distance = gf_distanceNm(from, there);
    const double bearing = gf_initialBearing(from, there);
    bool inTheWay = false;
    if (aircraft.onGround)
        inTheWay = user.altitudeAboveGround < finalHeight && distance <= runwayRangeNm &&
                   lf_lineDistanceFeet(user.heading, bearing, distance) <= runwayLineFeet;
    else
        inTheWay = distance <= airRangeNm &&
                   std::abs(aircraft.pose.altitude - user.altitude) < airLayerFeet &&
                   lf_lineDistanceFeet(aircraft.pose.heading, bearing, distance) <= airLineFeet;
    if (inTheWay)
        gf_removeAircraft(aircraft);
    return inTheWay;
}

void gf_avoidCollisionUserGnd()
{
    const UserAircraftState user = gf_userAircraft();
    const GeoPosition at = lf_userPosition(user);
    // A span the simulator link could not learn counts as none: only what the wings of the
    // other aircraft reach is cleared.
    const double userSpan = userHalfSpan.get().value_or(0.0);
    for (LiveAircraft& aircraft : g_liveAircraft) {
        if (aircraft.onGround && aircraft.simState == SimObjectState::IN_SIM &&
            gf_distanceNm(at, gf_positionOf(aircraft.pose)) <=
                (userSpan + aircraft.halfSpan) * userLiveSpans) {
            gf_removeAircraft(aircraft);
            return;
        }
    }
    if (at.lat == g_userStaticCheckPosition.lat && at.lon == g_userStaticCheckPosition.lon)
        return;
    g_userStaticCheckPosition = at;
    for (StaticAircraft& parked : g_staticAircraft) {
        if (parked.simState == SimObjectState::IN_SIM &&
            gf_distanceNm(at, parked.standPosition) <=
                (userSpan + parked.halfSpan) * userStaticSpans) {
            gf_removeAircraft(parked);
            return;
        }
    }
}

bool LiveAircraft::removeStaticInTheWay(StaticAircraft& parked) const
{
    if (parked.simState != SimObjectState::IN_SIM ||
        gf_distanceNm(parked.standPosition, gf_positionOf(pose)) >
            (halfSpan + parked.halfSpan) * liveStaticSpans)
        return false;
    if (LOG.current)
        gf_log(fmt::format("{:8}: {:8} removed for collision avoidance with live {}",
                           gf_standIdText(parked.standId), parked.callsign, callsign));
    gf_removeAircraft(parked);
    return true;
}

bool LiveAircraft::nearUserTrack() const
{
    if (stream.empty())
        return false;
    const UserAircraftState user = gf_userAircraft();
    const GeoPosition from = lf_userPosition(user);
    const PositionSample& front = stream.front();
    const double distance = gf_distanceNm(from, gf_positionOf(front));
    if (distance > creationRangeNm || std::abs(front.altitude - user.altitude) >= creationLayerFeet)
        return false;
    const double direction =
        stream.size() < 2 || stream[1].stationary
            ? gf_sampleHeading(front)
            : gf_initialBearing(gf_positionOf(front), gf_positionOf(stream[1]));
    const double bearing = gf_initialBearing(from, gf_positionOf(front));
    return lf_lineDistanceFeet(direction, bearing, distance) <= creationLineFeet;
}
