// The segments of a live aircraft on the ground: leaving the stand by push back or pulling out,
// taxiing with curved turns and speed changes, the take-off roll with its throttle, and the hand
// over to the lift-off. The end of the data is in stream_end.cpp.
//
// Threads: the main-loop thread. Commands go to the outbox under its guard (ai_commands.h).

#include "engine/aircraft_records.h"

#include "engine/ai_commands.h"
#include "engine/movement_support.h"
#include "foundation/clock.h"
#include "foundation/log.h"
#include "parking/park_airport.h"
#include "parking/soft_learning.h"
#include "parking/stand_lookup.h"
#include "settings/settings_items.h"
#include "settings/settings_keys.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <fmt/format.h>

namespace {

using namespace movement;

constexpr double liftOffTestSpeed = 43.0;  // kt, the take-off roll lifts off from here
constexpr double liftOffClimbRate = 256.0; // ft/min
constexpr double slowTurnLongSegmentNm = 0.02699784017278618; // 50 m
constexpr double slowTurnSpeed = 43.0;                        // kt
constexpr int32_t slowTurnTicks = 600;
constexpr double smallestTurn = 3.0;        // degrees
constexpr double largestCurve = 160.0;      // degrees
constexpr double curvedTurnMidpoint = 45.0; // degrees
constexpr double speedChange = 5.0;         // kt
constexpr double speedChangeMetres = 100.0;
constexpr double standSearchSpeed = 5.0;               // kt
constexpr double standSearchNm = 0.018898488120950324; // 35 m
constexpr double pushBackRadii = 2.5;                  // stand radii straight back
constexpr double pulledOutSpans = 2.0;                 // half spans ahead of the stand
constexpr double firstPushedBackDistance = 900.0;      // NM: no first sample is farther
constexpr double moveOffSpans = 2.75;
constexpr double alwaysMoveOffSpans = 6.0;
constexpr int32_t wideTurnTolerance = 2000;

// A sample that marks a point of the push back or the pull out: its position, speed and due
// tick, every other value 0.
PositionSample lf_standPoint(const GeoPosition& position, double speed, int32_t dueTick)
{
    PositionSample sample;
    sample.lat = position.lat;
    sample.lon = position.lon;
    sample.groundSpeed = speed;
    sample.dueTick = dueTick;
    return sample;
}

// Throttle in the take-off roll by the speeds of the segment: it opens as the aircraft gathers
// speed.
int32_t lf_takeOffRollThrottle(const LiveAircraft& aircraft)
{
    if (gf_isRotorcraft(aircraft))
        return 4;
    const double a = aircraft.stream[0].groundSpeed;
    const double b = aircraft.stream[1].groundSpeed;
    if (a >= 25 || b >= 30)
        return 4;
    if (a >= 20 || b >= 25)
        return 2;
    if (a >= 15 || b >= 20)
        return 1;
    return 0;
}

// The push back in two stages: the midpoint toward the first point is reached (the tail turns
// the way a sample showed, or the push back ends straight), then the end point (engines on,
// pushed back).
void lf_planPushBackStage(LiveAircraft& aircraft)
{
    --aircraft.pushBackCountdown;
    if (aircraft.pushBackCountdown == 1) {
        if (aircraft.stream.size() < 3)
            return;
        if (!aircraft.pushBackTurnKnown) {
            aircraft.stream.pop_back();
            return;
        }
        if (aircraft.pushBackTurnRight)
            aircraft.stream.back() = aircraft.pushBackAlternative;
        aircraft.setTurnCurve();
        aircraft.curveTurn = 90;
        return;
    }
    if (aircraft.pushBackCountdown > 0)
        return;
    aircraft.track = aircraft.pose.heading;
    gf_startEngines(aircraft);
    gf_setThrottle(aircraft, 0);
    gf_setFlaps(aircraft, 1);
    aircraft.setPhase(MovementPhase::PUSHED_BACK);
    aircraft.pushBackCountdown = 1;
    aircraft.pushedBackDistance = firstPushedBackDistance;
    aircraft.extrapolationCount = 0;
    aircraft.departurePending = false;
}

// A parked aircraft whose samples leave: ahead of the stand it pulls out, behind it it is pushed
// back.
void lf_planDeparture(LiveAircraft& aircraft)
{
    aircraft.resetTolerances();
    if (!aircraft.departurePending)
        return;
    const double bearing =
        gf_initialBearing(aircraft.standPosition, gf_positionOf(aircraft.stream.back()));
    const double off = std::round(gf_foldAngle(bearing - aircraft.standHeading) * degreesPerRadian);
    if (std::abs(off) < 90)
        aircraft.pullOut();
    else
        aircraft.pushBack();
}

// A taxiing aircraft that stops near its last sample may drive into a stand; one that has just
// left a stand does not look for one.
void lf_searchStand(LiveAircraft& aircraft)
{
    if (!aircraft.stream.back().stationary || aircraft.phase != MovementPhase::TAXI ||
        !parkingActive.load())
        return;
    const MovementPhase before = aircraft.previousPhase;
    if (!aircraft.towed && (before == MovementPhase::PARKED || before == MovementPhase::PUSH_BACK ||
                            before == MovementPhase::PUSHED_BACK))
        return;
    if (aircraft.extrapolationCount > 0) {
        aircraft.enterStand(aircraft.landedHere);
        return;
    }
    if (aircraft.stream[1].groundSpeed <= standSearchSpeed &&
        gf_distanceNm(gf_positionOf(aircraft.pose), gf_positionOf(aircraft.stream.back())) <=
            standSearchNm)
        aircraft.enterStand(false);
}

// The shape of a taxi segment: a turn onto the following track as a curve, a slow turn over a
// long segment in two halves, a speed change in two halves.
void lf_shapeTaxiSegment(LiveAircraft& aircraft)
{
    const std::deque<PositionSample>& stream = aircraft.stream;
    if (stream.size() < 3) {
        if (aircraft.extrapolationCount <= 0)
            aircraft.splitSpeedChange();
        return;
    }
    const double turn = std::abs(aircraft.nextTurn()) * degreesPerRadian;
    if (stream[2].stationary || turn <= smallestTurn) {
        aircraft.splitSpeedChange();
        return;
    }
    const PositionSample& front = stream[0];
    const PositionSample& next = stream[1];
    if (turn > curvedTurnMidpoint && gf_sampleDistanceNm(front, next) > slowTurnLongSegmentNm &&
        front.groundSpeed <= slowTurnSpeed &&
        std::max(shortestSegment, next.dueTick - front.dueTick) >= slowTurnTicks) {
        aircraft.insertMidpoint();
    } else if (turn <= largestCurve && !gf_samePosition(front, stream[2])) {
        aircraft.setTurnCurve();
        aircraft.curveTurn = turn;
    } else {
        aircraft.splitSpeedChange();
    }
}

void lf_planTaxiSegment(LiveAircraft& aircraft)
{
    if (!aircraft.stream[1].stationary) {
        lf_shapeTaxiSegment(aircraft);
        if (aircraft.curve.isSet()) {
            aircraft.headingCorrection = false;
        } else {
            aircraft.headingOffset = gf_angleBetweenDegrees(aircraft.track, aircraft.pose.heading);
            aircraft.headingCorrection = aircraft.headingOffset > smallestTurn;
        }
    }
    lf_searchStand(aircraft);
}

// The turn rate fitted to a segment that turns by f degrees over the travel ticks.
void lf_fitTurnRate(LiveAircraft& aircraft, double f, double distance, int32_t travel)
{
    const double g = std::max(1.0, std::round(f / aircraft.turnRate / 100.0));
    if (f == 0 || distance <= 0)
        return;
    const double r = travel / g;
    if (f <= curvedTurnMidpoint) {
        if (r >= 1.2) {
            const double k =
                std::min({r * 10.0 / f, r * 30.0 * 0.0005399568034557236 / distance, r});
            if (k != 0)
                aircraft.turnRate /= k;
        } else if (r != 0) {
            aircraft.turnRate /= r;
        }
        return;
    }
    aircraft.turnRate *= std::min(r, std::min(f, 90.0) / 30.0);
    if (f >= 90) {
        aircraft.earlyTolerance = std::max(aircraft.earlyTolerance, wideTurnTolerance);
        aircraft.lateTolerance = std::max(aircraft.lateTolerance, wideTurnTolerance);
    }
}

// The take-off roll has reached the lift-off: all samples ahead airborne and fast enough, or all
// climbing.
void lf_testLiftOff(LiveAircraft& aircraft)
{
    const std::deque<PositionSample>& stream = aircraft.stream;
    if (!aircraft.takeOffRoll || aircraft.phase == MovementPhase::TAKE_OFF ||
        stream[0].groundSpeed < liftOffTestSpeed)
        return;
    const bool slowClimbAhead = std::any_of(stream.begin() + 1, stream.end(), [](const auto& s) {
        return s.verticalRate <= liftOffClimbRate;
    });
    if (slowClimbAhead) {
        if (!aircraft.followingAboveLiftOff() || !aircraft.followingAllAirborne())
            return;
        aircraft.altitudeRate = aircraft.maxClimbPerTick;
    } else if (aircraft.followingAllAirborne()) {
        const PositionSample& next = stream[1];
        aircraft.altitudeRate = std::max(next.altitude - aircraft.pose.altitude, 0.1) /
                                std::max(shortestSegment, next.dueTick - gf_tickNow());
    } else {
        aircraft.altitudeRate = aircraft.maxClimbPerTick;
    }
    aircraft.liftOff();
}

} // namespace

void LiveAircraft::planGroundSegment()
{
    switch (phase) {
    case MovementPhase::PUSH_BACK: lf_planPushBackStage(*this); break;
    case MovementPhase::PUSHED_BACK: break;
    case MovementPhase::PARKED: lf_planDeparture(*this); break;
    case MovementPhase::TAXI:
    case MovementPhase::TAKE_OFF:
    case MovementPhase::AIRBORNE:
    case MovementPhase::INTO_STAND:
    case MovementPhase::NEW: lf_planTaxiSegment(*this); break;
    }
    timeGroundSegment();
}

void LiveAircraft::timeGroundSegment()
{
    const PositionSample& front = stream[0];
    const PositionSample& next = stream[1];
    const int32_t now = gf_tickNow();
    if (next.stationary) {
        // The wait keeps its reported length, within the tolerances.
        const int32_t wait = std::max(shortestSegment, next.dueTick - front.dueTick);
        setNextDue(std::max(shortestSegment, front.dueTick + wait - now));
        return;
    }
    turnRate = groundTurnRate;
    const double distance = gf_sampleDistanceNm(front, next);
    const int32_t travel = std::max(shortestSegment, gf_ticksToCover(distance, segmentSpeed()));
    if (curve.isSet() || headingCorrection)
        lf_fitTurnRate(*this, headingCorrection ? headingOffset : curveTurn, distance, travel);
    setNextDue(travel);
}

void LiveAircraft::finishGroundSegment()
{
    if (phase == MovementPhase::AIRBORNE || phase == MovementPhase::PARKED) {
        setPhase(MovementPhase::TAXI);
    } else if (!takeOffRoll) {
        if (rollOut)
            rollOutStep();
        else
            gf_setThrottle(*this, gf_groundThrottle(*this));
    } else {
        gf_setThrottle(*this, lf_takeOffRollThrottle(*this));
    }
    if (!rollOut && !takeOffRoll)
        decayTolerances();
    if (flareStage == 0 && phase != MovementPhase::TAKE_OFF) {
        pose.pitch = staticPitch;
        pose.bank = 0;
        pitchRate = 0;
        bankRate = 0;
    }
    const PositionSample& next = stream[1];
    if (curve.isSet())
        curveStep = 1.0 / std::max(shortestSegment, next.dueTick - gf_tickNow());
    segmentTas = phase == MovementPhase::PUSH_BACK ? -next.groundSpeed : next.groundSpeed;
    lf_testLiftOff(*this);
}

void LiveAircraft::splitSpeedChange()
{
    const PositionSample& front = stream[0];
    const PositionSample& next = stream[1];
    if ((front.groundSpeed > 0 || next.groundSpeed > 0) &&
        std::abs(front.groundSpeed - next.groundSpeed) > speedChange &&
        gf_sampleDistanceNm(front, next) * metresPerNm >= speedChangeMetres)
        insertMidpoint();
}

void LiveAircraft::insertMidpoint()
{
    const PositionSample& front = stream[0];
    const PositionSample& next = stream[1];
    PositionSample middle = front;
    middle.lat = (front.lat + next.lat) / 2.0;
    middle.lon = gf_normalizeLongitude(front.lon + gf_longitudeDiff(front.lon, next.lon) / 2.0);
    middle.groundSpeed = (front.groundSpeed + next.groundSpeed) / 2.0;
    middle.altitude = (front.altitude + next.altitude) / 2.0;
    middle.dueTick = static_cast<int32_t>(
        (static_cast<int64_t>(front.dueTick) + static_cast<int64_t>(next.dueTick)) / 2);
    middle.airborne = middle.altitude > 0;
    if (!middle.airborne)
        middle.altitude = 0;
    middle.stationary = false;
    stream.insert(stream.begin() + 1, middle);
}

void LiveAircraft::setTurnCurve()
{
    PositionSample& end = stream[2];
    if (end.groundSpeed == 0)
        end.groundSpeed = (stream[0].groundSpeed + stream[1].groundSpeed) / 2.0;
    const PositionSample& control = stream[1];
    curve.originLat = pose.latitude;
    curve.originLon = pose.longitude;
    curve.tStart = 0;
    curve.tEnd = 1;
    const double metresPerDegreeLon = gf_metresPerDegreeLon(curve.originLat);
    curve.controlNorth = (control.lat - curve.originLat) * metresPerDegreeLatitude;
    curve.controlEast = gf_longitudeDiff(curve.originLon, control.lon) * metresPerDegreeLon;
    curve.endNorth = (end.lat - curve.originLat) * metresPerDegreeLatitude;
    curve.endEast = gf_longitudeDiff(curve.originLon, end.lon) * metresPerDegreeLon;
    stream.erase(stream.begin() + 1);
}

void LiveAircraft::pushBack()
{
    extrapolationCount = 0;
    const double away = gf_wrapTwoPi(standHeading + pi);
    const ParkPos* stand = gf_findStandByNumber(standId);
    if (stand == nullptr)
        return;
    const int32_t now = gf_tickNow();
    const GeoPosition start = gf_positionOf(pose);
    const GeoPosition first =
        gf_destinationPoint(start, away, pushBackRadii * stand->radius * feetPerNm);
    const double speed = standEntrySpeed;
    stream.front().groundSpeed = speed;
    track = pose.heading;
    const int32_t firstTicks = gf_ticksToCover(gf_distanceNm(start, first), speed);
    stream.resize(1);
    stream.push_back(lf_standPoint(first, speed, now + firstTicks));
    insertMidpoint();
    // The tail turns to one side or the other: the end points lie a half span beside the first.
    const GeoPosition right =
        gf_destinationPoint(first, gf_wrapTwoPi(away + pi / 2), halfSpan * feetPerNm);
    const GeoPosition left =
        gf_destinationPoint(first, gf_wrapTwoPi(away - pi / 2), halfSpan * feetPerNm);
    const int32_t endDue = now + firstTicks / 2 +
                           gf_ticksToCover(gf_distanceNm(gf_positionOf(stream[1]), right), speed);
    pushBackAlternative = lf_standPoint(right, speed, endDue);
    stream.push_back(lf_standPoint(left, speed, endDue));
    gf_queueLights(objectId, light_patterns::departure);
    setPhase(MovementPhase::PUSH_BACK);
    pushBackCountdown = 2;
    if (LOG.current)
        gf_log(fmt::format("{:8}: {:8} push back {}", gf_standIdText(standId), callsign,
                           gf_trafficClockText()));
}

void LiveAircraft::pullOut()
{
    departurePending = false;
    extrapolationCount = 0;
    const GeoPosition ahead =
        gf_destinationPoint(standPosition, standHeading, pulledOutSpans * halfSpan * feetPerNm);
    stream.front().groundSpeed = standEntrySpeed;
    stream.resize(1);
    const int32_t ticks =
        gf_ticksToCover(gf_distanceNm(gf_positionOf(pose), ahead), standEntrySpeed);
    stream.push_back(lf_standPoint(ahead, standEntrySpeed, gf_tickNow() + ticks));
    setPhase(MovementPhase::TAXI);
    track = pose.heading;
    gf_queueLights(objectId, light_patterns::departure);
    gf_startEngines(*this);
    gf_setThrottle(*this, 0);
    gf_setFlaps(*this, 1);
    if (LOG.current)
        gf_log(fmt::format("{:8}: {:8} pull out {}", gf_standIdText(standId), callsign,
                           gf_trafficClockText()));
}

void LiveAircraft::notePushBackTurn(const PositionSample& sample)
{
    if (STRAIGHT_PBS_ONLY.current || pushBackCountdown != 2)
        return;
    if (!sample.hasTrueHeading && sample.heading == 0)
        return;
    const double heading =
        sample.hasTrueHeading ? sample.trueHeading : sample.heading * radiansPerDegree;
    pushBackTurnRight = gf_foldAngle(heading - pose.heading) > 0;
    pushBackTurnKnown = true;
}

bool LiveAircraft::movesOffAfterPushBack(PositionSample& sample)
{
    const double distance = gf_distanceNm(gf_positionOf(sample), gf_positionOf(pose));
    const bool movesOff = (distance > moveOffSpans * halfSpan && distance > pushedBackDistance) ||
                          distance > alwaysMoveOffSpans * halfSpan;
    if (!movesOff) {
        if (!holding) {
            holding = true;
            holdingSince = gf_tickNow();
        }
        pushedBackDistance = distance;
        return false;
    }
    sample.stationary = false;
    if (extrapolationCount > 0)
        endExtrapolation(true);
    pushBackTurnKnown = false;
    pushBackCountdown = 0;
    setPhase(MovementPhase::TAXI);
    holding = false;
    holdingSince = 0;
    return true;
}

void LiveAircraft::beginRoll(int32_t throttle, uint32_t spoilers)
{
    takeOffRoll = true;
    gf_setThrottle(*this, throttle);
    gf_setSpoilers(*this, spoilers);
    gf_setFlaps(*this, 1);
    approach = false;
    landedHere = false;
    goAroundDone = false;
    gf_queueLights(objectId, light_patterns::takeOffRoll);
    resetTolerances();
}

void LiveAircraft::startTakeOffRoll()
{
    if (towed && LOG.current)
        gf_logWarning("towed aircraft takes-off?");
    // The throttle opens with the speed of the roll's segments.
    beginRoll(0, spoilersRetracted);
    if (!airline.empty())
        gf_learnSoftOption(*this, true);
}
