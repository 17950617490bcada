// The sample stream of a live aircraft: every accepted report becomes a sample due 30 s later;
// the aircraft moves from its pose to the front sample and reaches it at its due tick, when the
// segment to the following sample is planned and the reached sample leaves the stream. Between
// samples the pose advances every tick by per-tick steps and rates. The ground and air plans
// of a segment are in ground_movement.cpp and flight_phases.cpp.
//
// Threads: the main-loop thread (the traffic tick); the aircraft list and every stream are its.

#include "engine/aircraft_records.h"

#include "engine/aircraft_removal.h"
#include "engine/movement_support.h"
#include "foundation/clock.h"
#include "foundation/log.h"
#include "parking/soft_learning.h"
#include "settings/settings_items.h"
#include "settings/settings_keys.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <fmt/format.h>

namespace {

using namespace movement;

// A sample that finds more samples than this waiting removes the aircraft.
constexpr std::size_t longestStream = 200;
// Samples this close (degrees, in both latitude and longitude) to the last one are taken as the
// aircraft standing still.
constexpr double standingStillDegrees = 0.00015;
// After a stop shorter than this, or a stop within this distance of where it began, the stop's
// samples are dropped when the aircraft moves on.
constexpr int32_t shortestKeptStopSeconds = 15;
constexpr double keptStopNm = 0.011879049676025918; // 22 m
// Two samples at this speed or more start the take-off roll.
constexpr double takeOffRollSpeed = 43.0; // kt
// While extrapolating in the air, a sample this far off the heading is dropped.
constexpr double extrapolationTurnLimit = 100.0; // degrees
// The heading turns toward its target only beyond this difference (and what rounding adds to
// it on the way through radians).
constexpr double headingDeadBand = 0.5 + 1e-9; // degrees
// The flare never raises the nose above 4 degrees.
constexpr double flarePitchLimit = -0.06981317007977318; // rad
constexpr double flareHeightLimit = 400.0;               // ft above the ground
constexpr double lastCurveParameter = 0.999999;
constexpr int32_t toleranceStep = 100;
constexpr int32_t baseTolerance = 1000;
constexpr int32_t widenedTolerance = 3000;
constexpr int32_t takeOffLateTolerance = 5000;

// A stop is compressed: a stationary sample after stationary samples leaves only the front one;
// a moving sample after a short stop drops the stop's samples (the one where it began stays).
void lf_compressStop(std::deque<PositionSample>& stream, const PositionSample& sample)
{
    if (sample.stationary) {
        if (std::ranges::all_of(stream, &PositionSample::stationary))
            stream.resize(1);
        return;
    }
    const PositionSample& back = stream.back();
    for (std::size_t k = 3; k <= 7 && stream.size() >= k; ++k) {
        const PositionSample& moving = stream[stream.size() - k];
        if (moving.stationary)
            continue;
        if ((back.dueTick - moving.dueTick) / ticksPerSecond < shortestKeptStopSeconds ||
            gf_sampleDistanceNm(sample, moving) <= keptStopNm)
            stream.resize(stream.size() - (k - 2));
        return;
    }
}

} // namespace

void LiveAircraft::addSample(PositionSample sample)
{
    if (stream.size() > longestStream) {
        gf_removeAircraft(*this);
        return;
    }
    if (holding && !stream.empty() &&
        gf_sampleDistanceNm(sample, stream.front()) * metresPerNm >
            HOLDING_THRESHOLD_METERS.current) {
        holding = false;
        holdingSince = 0;
        gf_removeAircraft(*this);
        return;
    }
    if (stream.empty()) {
        stream.push_back(sample);
        return;
    }
    switch (phase) {
    case MovementPhase::NEW:
        if (!acceptSample(sample))
            return;
        if (stream.back().dueTick >= sample.dueTick)
            sample.dueTick = stream.back().dueTick + 1;
        stream.push_back(sample);
        return;
    case MovementPhase::INTO_STAND:
    case MovementPhase::PARKED:
        if (simState == SimObjectState::NONE || simState == SimObjectState::CREATE_REQUESTED ||
            !sampleAtStand(sample))
            return;
        break;
    case MovementPhase::PUSH_BACK: notePushBackTurn(sample); return;
    case MovementPhase::PUSHED_BACK:
        if (!movesOffAfterPushBack(sample))
            return;
        break;
    case MovementPhase::TAXI:
    case MovementPhase::TAKE_OFF:
    case MovementPhase::AIRBORNE:
        if (approach || rollOut) {
            if (!acceptLandingSample(sample))
                return;
            break;
        }
        if (!acceptSample(sample))
            return;
        if (extrapolationCount > 0) {
            if (!onGround && gf_angleBetweenDegrees(gf_initialBearing(gf_positionOf(stream.back()),
                                                                      gf_positionOf(sample)),
                                                    pose.heading) >= extrapolationTurnLimit)
                return;
            endExtrapolation(true);
            holding = false;
            holdingSince = 0;
        }
        break;
    }
    if (!sample.airborne && stream.back().stationary)
        lf_compressStop(stream, sample);
    const PositionSample& back = stream.back();
    if (back.dueTick >= sample.dueTick)
        sample.dueTick = back.dueTick + 1;
    if (!takeOffRoll && onGround && simState == SimObjectState::IN_SIM) {
        if (rollOut) {
            if (back.airborne && sample.airborne)
                touchAndGo();
        } else if (phase == MovementPhase::TAXI &&
                   (sample.airborne || (sample.groundSpeed >= takeOffRollSpeed &&
                                        back.groundSpeed >= takeOffRollSpeed))) {
            startTakeOffRoll();
        }
    }
    stream.push_back(sample);
    if (stream.size() == 2 && stream[0].stationary && stream[1].stationary) {
        stream[0].dueTick = gf_tickNow() + 1;
        stream[0].groundSpeed = stream[1].groundSpeed;
    }
}

bool LiveAircraft::acceptSample(PositionSample& sample) const
{
    if (stream.empty()) {
        sample.stationary = false;
        return true;
    }
    const PositionSample& back = stream.back();
    sample.stationary = gf_samePosition(sample, back);
    if (gf_isRotorcraft(*this))
        return true;
    // Standing still is refused in the air and during a fast take-off roll.
    const auto refused = [&](double rollSpeed) {
        return sample.airborne || (simState == SimObjectState::IN_SIM && !onGround) ||
               (takeOffRoll && sample.groundSpeed > 0 && back.groundSpeed >= rollSpeed);
    };
    if (sample.stationary) {
        if (refused(30.0))
            return false;
        sample.groundSpeed = std::min(sample.groundSpeed, 0.0);
        return true;
    }
    if (std::abs(sample.lat - back.lat) <= standingStillDegrees &&
        std::abs(gf_longitudeDiff(back.lon, sample.lon)) <= standingStillDegrees) {
        if (refused(50.0))
            return false;
        sample = back;
        sample.groundSpeed = 0;
        sample.stationary = true;
        return true;
    }
    if (sample.groundSpeed == 0 && (takeOffRoll || sample.airborne))
        return back.groundSpeed < 50.0;
    return true;
}

void LiveAircraft::advanceStream()
{
    // Each pass either leaves the loop, drops a sample or appends one of a bounded extrapolation
    // or holding; the bound only guards the main loop against a stream that never settles.
    constexpr int maxPasses = 64;
    for (int pass = 0;; ++pass) {
        if (pass == maxPasses || stream.empty()) {
            gf_removeAircraft(*this);
            return;
        }
        if (stream.size() > 1) {
            if (onGround || !stream[1].stationary || gf_isRotorcraft(*this))
                break;
            // A stationary sample in the air is skipped.
            stream.erase(stream.begin() + 1);
            continue;
        }
        if (onStreamEnd())
            continue;
        if (phase != MovementPhase::PARKED)
            gf_learnSoftOption(*this, phase != MovementPhase::AIRBORNE);
        gf_removeAircraft(*this);
        return;
    }
    planSegment();
}

void LiveAircraft::planSegment()
{
    curve.tStart = curve.tEnd = curve.controlEast = curve.controlNorth = CurveSegment::none;
    curveT = 0;
    {
        PositionSample& next = stream[1];
        if (!next.stationary && gf_samePosition(next, stream[0]))
            next.stationary = true;
        if (!next.stationary)
            track = gf_initialBearing(gf_positionOf(stream[0]), gf_positionOf(next));
    }
    if (onGround)
        planGroundSegment();
    else
        timeAirSegment();
    // The plans keep a next sample; an aircraft left without one could never move again.
    if (stream.size() < 2) {
        gf_removeAircraft(*this);
        return;
    }
    const PositionSample& next = stream[1];
    if (next.stationary) {
        latStep = lonStep = 0;
        if (!rollOut && !takeOffRoll)
            decayTolerances();
    } else {
        const int32_t ticks = std::max(shortestSegment, next.dueTick - gf_tickNow());
        latStep = (next.lat - pose.latitude) / ticks;
        lonStep = gf_longitudeDiff(pose.longitude, next.lon) / ticks;
        if (onGround)
            finishGroundSegment();
        else
            planAirSegment();
    }
    stream.pop_front();
}

void LiveAircraft::setNextDue(int32_t travelTicks)
{
    const int32_t now = gf_tickNow();
    PositionSample& next = stream[1];
    int32_t arrival = now + travelTicks;
    if (extrapolationCount <= 0) {
        if (arrival > next.dueTick + lateTolerance)
            arrival = next.dueTick + lateTolerance;
        else if (arrival < next.dueTick - earlyTolerance)
            arrival = next.dueTick - earlyTolerance;
    }
    next.dueTick = std::max(arrival, now);
}

void LiveAircraft::timeAirSegment()
{
    const PositionSample& front = stream[0];
    const PositionSample& next = stream[1];
    if (next.stationary) {
        if (gf_isRotorcraft(*this))
            timeGroundSegment();
        return;
    }
    const double speed = approach && !next.airborne
                             ? (front.groundSpeed > 0 ? front.groundSpeed : 100.0)
                             : segmentSpeed();
    setNextDue(std::max(shortestSegment, gf_ticksToCover(gf_sampleDistanceNm(front, next), speed)));
}

double LiveAircraft::segmentSpeed() const
{
    const PositionSample& front = stream[0];
    const PositionSample& next = stream[1];
    const double mean = (front.groundSpeed + next.groundSpeed) / 2.0;
    if (mean > 0)
        return mean;
    // Standing in the data (or a speed no report should carry): the speed that keeps the time.
    const int32_t ticks = std::max(shortestSegment, next.dueTick - front.dueTick);
    return std::max(gf_sampleDistanceNm(front, next) * ticksPerHour / ticks, slowestSpeed);
}

double LiveAircraft::nextTurn() const
{
    if (stream.size() < 3)
        return 0.0;
    const double bearing = gf_initialBearing(gf_positionOf(stream[1]), gf_positionOf(stream[2]));
    return gf_foldAngle(bearing - pose.heading);
}

bool LiveAircraft::followingAllAirborne() const
{
    return std::ranges::all_of(stream.begin() + 1, stream.end(), &PositionSample::airborne);
}

bool LiveAircraft::followingAboveLiftOff() const
{
    const double speed = gf_liftOffSpeed(*this);
    return std::all_of(stream.begin() + 1, stream.end(),
                       [speed](const PositionSample& s) { return s.groundSpeed >= speed; });
}

void LiveAircraft::setBankForTurn(double turn, int32_t ticks)
{
    const double bankLimit = gf_maxBank(*this);
    const double rateLimit = gf_maxBankRate(*this);
    const double target = -std::clamp(turn, -bankLimit, bankLimit);
    bankRate = std::clamp((target - pose.bank) / ticks, -rateLimit, rateLimit);
}

void LiveAircraft::endExtrapolation(bool frontDueNow)
{
    if (frontDueNow && !stream.empty())
        stream.front().dueTick = gf_tickNow() + 1;
    extrapolationCount = 0;
    resetTolerances();
}

void LiveAircraft::decayTolerances()
{
    earlyTolerance = std::max(baseTolerance, earlyTolerance - toleranceStep);
    lateTolerance = std::max(baseTolerance, lateTolerance - toleranceStep);
}

void LiveAircraft::resetTolerances()
{
    earlyTolerance = widenedTolerance;
    lateTolerance = takeOffRoll ? takeOffLateTolerance : widenedTolerance;
}

namespace {

// The heading moves by the turn rate toward the target on the shorter side, never beyond it.
void lf_turnHeadingToward(LiveAircraft& aircraft, double target)
{
    const double diff = gf_foldAngle(target - aircraft.pose.heading);
    if (std::abs(diff) * degreesPerRadian <= headingDeadBand)
        return;
    const double turn = std::min(aircraft.turnRate, std::abs(diff));
    aircraft.pose.heading = gf_wrapTwoPi(aircraft.pose.heading + (diff > 0 ? turn : -turn));
}

void lf_stepAlongCurve(LiveAircraft& aircraft)
{
    aircraft.curveT = std::min(aircraft.curveT + aircraft.curveStep, lastCurveParameter);
    GeoPosition position;
    double tangent = 0.0;
    if (!gf_curvePoint(aircraft.curve, position, tangent, aircraft.curveT)) {
        gf_log(
            fmt::format("{} error in curve at index: {:.2F}", aircraft.callsign, aircraft.curveT));
        return;
    }
    aircraft.pose.latitude = position.lat;
    aircraft.pose.longitude = position.lon;
    // Pushed back, the aircraft rolls tail first.
    if (aircraft.phase == MovementPhase::PUSH_BACK)
        tangent = gf_wrapTwoPi(tangent + pi);
    lf_turnHeadingToward(aircraft, tangent);
}

void lf_stepStraight(LiveAircraft& aircraft)
{
    PoseBlock& pose = aircraft.pose;
    switch (aircraft.phase) {
    case MovementPhase::PUSH_BACK:
    case MovementPhase::PUSHED_BACK:
    case MovementPhase::TAXI:
        if (aircraft.headingCorrection)
            lf_turnHeadingToward(aircraft, aircraft.track);
        break;
    case MovementPhase::INTO_STAND: lf_turnHeadingToward(aircraft, aircraft.track); break;
    case MovementPhase::TAKE_OFF:
    case MovementPhase::AIRBORNE:
    case MovementPhase::PARKED:
    case MovementPhase::NEW: pose.heading = gf_wrapTwoPi(pose.heading + aircraft.headingRate);
    }
    if (aircraft.phase == MovementPhase::PUSHED_BACK)
        return;
    pose.latitude += aircraft.latStep;
    pose.longitude += aircraft.lonStep;
}

void lf_stepAttitude(LiveAircraft& aircraft)
{
    PoseBlock& pose = aircraft.pose;
    if (aircraft.approach && !aircraft.onGround && aircraft.heightAboveGround <= flareHeightLimit)
        aircraft.flareStep();
    if (aircraft.touchdownSettling) {
        pose.pitch += aircraft.pitchRate;
        // Settled once the nose is down at the standing pitch (a ground segment may have set it
        // there already).
        if (pose.pitch >= aircraft.staticPitch) {
            pose.pitch = aircraft.staticPitch;
            aircraft.pitchRate = 0;
            pose.bank = 0;
            aircraft.bankRate = 0;
            aircraft.touchdownSettling = false;
            aircraft.flareStage = 0;
        }
        pose.bank += aircraft.bankRate;
    } else if (aircraft.flareStage != 0) {
        pose.bank += aircraft.bankRate;
        pose.altitude += aircraft.altitudeRate;
        pose.pitch = std::max(pose.pitch + aircraft.pitchRate, flarePitchLimit);
    } else if (aircraft.onGround) {
        pose.pitch = aircraft.staticPitch;
        pose.bank = 0;
    } else {
        pose.bank += aircraft.bankRate;
        pose.altitude += aircraft.altitudeRate;
        pose.pitch += aircraft.pitchRate;
    }
}

} // namespace

void LiveAircraft::stepPose()
{
    if (curve.isSet())
        lf_stepAlongCurve(*this);
    else
        lf_stepStraight(*this);
    if (phase == MovementPhase::TAKE_OFF)
        climbOutStep();
    else
        lf_stepAttitude(*this);
    pose.longitude = gf_normalizeLongitude(pose.longitude);
}
