// A live aircraft in the air: the lift-off at the end of the take-off roll, the rotation and
// initial climb, the plan of every air segment (altitude, pitch, heading and bank rates), and
// the lights and configuration by altitude and height, with the approach to the park airport
// and its go-around. The flare, touchdown and roll-out are in landing.cpp.
//
// Threads: the main-loop thread. Commands go to the outbox under its guard (ai_commands.h).

#include "engine/aircraft_records.h"

#include "engine/ai_commands.h"
#include "engine/movement_support.h"
#include "engine/traffic_engine.h"
#include "feed/qnh_reader.h"
#include "foundation/clock.h"
#include "foundation/log.h"
#include "parking/park_airport.h"
#include "settings/settings_items.h"
#include "settings/settings_keys.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <fmt/format.h>

namespace {

using namespace movement;

constexpr double lowAltitude = 10000.0;           // ft: the lights and configuration change here
constexpr double approachRangeNm = 10.0;          // from the park airport
constexpr double lowClimbHeight = 1000.0;         // ft above the ground
constexpr double lowestClimbPerTick = 0.2;        // ft
constexpr double airlinerApproachHeight = 2050.0; // ft above the ground
constexpr double otherApproachHeight = 625.0;
constexpr double levelPitch = -0.05235987755982989; // 3 degrees nose up
constexpr double gearUpHeight = 2400.0;             // ft above the ground
constexpr double firstFlapsHeight = 2000.0;
constexpr double descending = -250.0;   // ft/min
constexpr double goAroundClimb = 600.0; // ft/min
constexpr double takeOffHeight = 800.0; // ft above the ground

// The segment descends at v ft/min.
void lf_descend(LiveAircraft& aircraft, double v)
{
    aircraft.stream[1].verticalRate = v;
    aircraft.segmentVs = v;
    aircraft.altitudeRate = v / ticksPerMinute;
}

bool lf_nearParkAirport(const LiveAircraft& aircraft)
{
    const auto park = gf_parkAirportInUse();
    return park && gf_distanceNm(gf_positionOf(aircraft.pose), {park->latitude, park->longitude}) <=
                       approachRangeNm;
}

// The altitude rate of the segment from f to x.
void lf_planVertical(LiveAircraft& aircraft, int32_t ticks)
{
    const PositionSample& f = aircraft.stream[0];
    const PositionSample& x = aircraft.stream[1];
    const double climb = (x.altitude - aircraft.pose.altitude) / ticks;
    if (f.airborne && x.airborne) {
        if (!aircraft.approach) {
            // Close to the ground a climb is kept at least slightly positive; level flight and a
            // descent are flown as the data gives them.
            const bool lowClimb =
                aircraft.heightAboveGround <= lowClimbHeight && climb > 0 && x.verticalRate > 0;
            aircraft.altitudeRate = std::min(
                aircraft.maxClimbPerTick, lowClimb ? std::max(climb, lowestClimbPerTick) : climb);
        } else if (f.altitude == x.altitude && aircraft.heightAboveGround <= lowClimbHeight &&
                   f.verticalRate + x.verticalRate <= 100) {
            lf_descend(aircraft, aircraft.descentRate());
        } else {
            aircraft.altitudeRate = climb;
        }
        return;
    }
    if (f.airborne) {
        // The landing segment.
        const auto park = gf_parkAirportInUse();
        if (currentQnh.load() <= standardQnh && park)
            aircraft.altitudeRate = (park->elevation - aircraft.pose.altitude) / ticks;
        else
            lf_descend(aircraft, currentQnh.load() > standardQnh ? aircraft.descentRate() : -601);
        gf_setGear(aircraft, true);
        return;
    }
    if (x.airborne) {
        aircraft.altitudeRate =
            x.altitude > aircraft.pose.altitude ? std::min(climb, aircraft.maxClimbPerTick) : 0;
        return;
    }
    aircraft.planGroundSamplesInAir();
}

// The pitch goes toward 3 degrees nose up in level flight, more nose up in a climb, less in a
// descent.
void lf_aimPitch(LiveAircraft& aircraft, int32_t ticks)
{
    double rate = aircraft.stream[1].verticalRate;
    rate = rate < 0 ? std::max(rate, -3000.0) * 0.5 : std::min(rate, 2400.0);
    const double target = levelPitch - rate / 600.0 * 2.2 * radiansPerDegree;
    const double limit = gf_maxPitchRate(aircraft);
    aircraft.pitchRate = std::clamp((target - aircraft.pose.pitch) / ticks, -limit, limit);
}

// Low down a sample with its own true heading and roll is followed directly; otherwise the
// aircraft turns during this segment onto the track of the following one.
void lf_planTurn(LiveAircraft& aircraft, int32_t ticks)
{
    const PositionSample& x = aircraft.stream[1];
    const double followHeight = aircraft.approach ? 2000.0 : 1000.0;
    const bool ownHeading = x.trueHeadingGiven && x.hasRoll && x.hasTrueHeading &&
                            aircraft.heightAboveGround < followHeight;
    const double turn =
        ownHeading ? gf_foldAngle(x.trueHeading - aircraft.pose.heading) : aircraft.nextTurn();
    aircraft.headingRate = turn / ticks;
    if (x.hasRoll)
        aircraft.bankRate = (x.roll - aircraft.pose.bank) / ticks;
    else
        aircraft.setBankForTurn(turn, ticks);
}

bool lf_airliner(AircraftCategory category)
{
    return category == AircraftCategory::BUZJETS || category == AircraftCategory::LARGE ||
           category == AircraftCategory::HEAVY;
}

void lf_configure(LiveAircraft& aircraft)
{
    if (aircraft.stream[0].altitude >= lowAltitude) {
        if (aircraft.highAltitudeLights)
            return;
        aircraft.highAltitudeLights = true;
        aircraft.lowAltitudeLights = false;
        gf_queueLights(aircraft.objectId, light_patterns::highAltitude);
        gf_setThrottle(aircraft, gf_climbThrottle(aircraft));
        gf_setGear(aircraft, false);
        gf_setFlaps(aircraft, 0);
        return;
    }
    if (!aircraft.lowAltitudeLights) {
        aircraft.lowAltitudeLights = true;
        aircraft.highAltitudeLights = false;
        gf_queueLights(aircraft.objectId, light_patterns::lowAltitude);
    }
    const double approachHeight =
        lf_airliner(aircraft.category) ? airlinerApproachHeight : otherApproachHeight;
    if (aircraft.heightAboveGround <= approachHeight)
        aircraft.configureApproach();
    else
        aircraft.configureEnRoute();
}

} // namespace

void LiveAircraft::liftOff()
{
    rotationCounter = rotationTicks;
    pitchRate = (rotationPitch - pose.pitch) / rotationTicks;
    pose.bank = 0;
    bankRate = 0;
    if (!takeOffRoll)
        startTakeOffRoll();
    setPhase(MovementPhase::TAKE_OFF);
    if (LOG.current) {
        const auto park = gf_parkAirportInUse();
        const bool fromHere =
            !origin.empty() && !destination.empty() && park && origin == park->iata;
        gf_logIndented(fmt::format("{:8} took-off{} {}", callsign,
                                   fromHere ? " to " + destination : std::string{},
                                   gf_trafficClockText()));
    }
    curve.tStart = curve.tEnd = curve.controlEast = curve.controlNorth = CurveSegment::none;
    headingRate = 0;
    if (!rollOut)
        return;
    // Lifting off from a touch-and-go.
    rollOut = false;
    approach = false;
    landedHere = false;
    gf_setThrottle(*this, 4);
    gf_setSpoilers(*this, spoilersDeployed);
    gf_setFlaps(*this, 1);
}

void LiveAircraft::climbOutStep()
{
    const double climbStep = (climbPitch - rotationPitch) / climbPitchTicks;
    const int32_t n = --rotationCounter;
    if (n > 0) {
        // The rotation on the runway.
        onGround = false;
        if (pose.pitch > rotationPitch)
            pose.pitch += pitchRate;
        return;
    }
    pose.bank += bankRate;
    if (pose.pitch > climbPitch)
        pose.pitch += climbStep;
    if (n == 0)
        return;
    if (n >= -99) {
        pose.altitude += altitudeRate / 10;
    } else if (n >= -199) {
        pose.altitude += altitudeRate / 5;
    } else if (n >= -299) {
        pose.altitude += altitudeRate * 0.5;
    } else if (n == -300) {
        gf_setGear(*this, false);
        pose.altitude += altitudeRate;
    } else {
        pose.altitude += altitudeRate;
        if (climbPitch < pose.pitch)
            return;
        pitchRate = 0;
        if (heightAboveGround < takeOffHeight)
            return;
        gf_setThrottle(*this, gf_climbThrottle(*this));
        setPhase(MovementPhase::AIRBORNE);
        rotationCounter = 1;
    }
}

void LiveAircraft::planAirSegment()
{
    const int32_t ticks = std::max(shortestSegment, stream[1].dueTick - gf_tickNow());
    if (phase != MovementPhase::TAKE_OFF && phase != MovementPhase::AIRBORNE)
        setPhase(MovementPhase::AIRBORNE);
    segmentTas = stream[1].trueAirspeed;
    segmentVs = stream[1].verticalRate;
    if (flareStage == 0) {
        lf_planVertical(*this, ticks);
        if (phase != MovementPhase::TAKE_OFF)
            lf_aimPitch(*this, ticks);
    }
    lf_planTurn(*this, ticks);
    lf_configure(*this);
}

void LiveAircraft::planGroundSamplesInAir()
{
    const double rates =
        std::accumulate(stream.begin(), stream.end(), 0.0,
                        [](double sum, const PositionSample& s) { return sum + s.verticalRate; });
    if (approach || rates <= 100) {
        lf_descend(*this, descentRate());
    } else {
        // The data climbs but does not show the aircraft airborne yet: fly on to the first
        // airborne sample a few samples ahead, or climb.
        bool skipped = false;
        const std::size_t last = std::min<std::size_t>(10, stream.size() - 1);
        for (std::size_t j = 3; j <= last && !skipped; ++j)
            skipped = skipToAirborne(j);
        if (!skipped) {
            const double v = std::max(stream[1].verticalRate, 601.0);
            stream[1].verticalRate = v;
            segmentVs = v;
            altitudeRate = v / ticksPerMinute;
        }
    }
    gf_setGear(*this, true);
}

bool LiveAircraft::skipToAirborne(std::size_t count)
{
    if (stream.size() < count || !stream[count - 1].airborne)
        return false;
    stream.erase(stream.begin() + 1, stream.begin() + static_cast<std::ptrdiff_t>(count - 1));
    const int32_t travel =
        gf_ticksToCover(gf_sampleDistanceNm(stream[0], stream[1]), segmentSpeed());
    setNextDue(std::max(shortestSegment, travel));
    const PositionSample& next = stream[1];
    const int32_t ticks = std::max(shortestSegment, next.dueTick - gf_tickNow());
    altitudeRate = next.altitude > pose.altitude
                       ? std::min((next.altitude - pose.altitude) / ticks, maxClimbPerTick)
                       : 0;
    // The steps aim at the new next sample, which the aircraft now reaches at its due tick.
    latStep = (next.lat - pose.latitude) / ticks;
    lonStep = gf_longitudeDiff(pose.longitude, next.lon) / ticks;
    return true;
}

double LiveAircraft::descentRate() const
{
    if (heightAboveGround <= 100)
        return -600;
    const double mean = (stream[0].verticalRate + stream[1].verticalRate) * 0.5;
    return std::min(mean - (currentQnh.load() - standardQnh) * 6.0, -601.0);
}

void LiveAircraft::configureEnRoute()
{
    decayTolerances();
    gf_queueCabinLights(objectId, 1);
    takeOffRoll = false;
    approach = false;
    const double v = stream[0].verticalRate;
    if (v <= descending && throttleIndex == 3)
        gf_setThrottle(*this, gf_isRotorcraft(*this) ? 4 : 2);
    else if (v > 400 && throttleIndex == 4)
        gf_setThrottle(*this, gf_climbThrottle(*this));
    if (heightAboveGround >= gearUpHeight) {
        gf_setGear(*this, false);
        gf_setFlaps(*this, 0);
    } else if (heightAboveGround >= firstFlapsHeight) {
        if (v <= 100 && flapsIndex == 0)
            gf_setFlaps(*this, 1);
    } else if (v <= 100) {
        if (flapsIndex == 0)
            gf_setFlaps(*this, 1);
        else if (flapsIndex == 1)
            gf_setFlaps(*this, 2);
    }
}

void LiveAircraft::configureApproach()
{
    gf_queueCabinLights(objectId, 0);
    const double v = stream[0].verticalRate;
    const bool near = lf_nearParkAirport(*this);
    if (v <= descending) {
        if (approach || !near)
            return;
        gf_setThrottle(*this, gf_isRotorcraft(*this) ? 4 : 1);
        gf_setFlaps(*this, 3);
        gf_setGear(*this, true);
        g_newLiveCheckList.push_back(hexid);
        approach = true;
        goAroundDone = false;
        standPosition = {};
        standHeading = 0;
        standId = 0;
        cargoStand = false;
        rotationCounter = 1;
        resetTolerances();
        return;
    }
    const bool goAround = v > goAroundClimb || (approach && !near);
    if (!goAround || goAroundDone)
        return;
    decayTolerances();
    gf_setThrottle(*this, 4);
    gf_setGear(*this, false);
    goAroundDone = true;
    approach = false;
    gf_setFlaps(*this, 0);
    flareStage = 0;
}
