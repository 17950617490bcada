// The end of a live aircraft's data: on the taxiway it holds in place (3 s at a time, up to
// MAX_HOLDING_MINUTES, unless another taxiing aircraft is right beside it); otherwise it goes on
// for a few extrapolated samples (10 of 3 s on the ground, 8 of 8 s in the air, one a week later
// at the stand) before the stream advance lets it be removed.
//
// Threads: the main-loop thread.

#include "engine/aircraft_records.h"

#include "engine/movement_support.h"
#include "engine/traffic_engine.h"
#include "engine/traffic_intake.h"
#include "feed/traffic_reader.h"
#include "foundation/clock.h"
#include "parking/park_services.h"
#include "settings/settings_items.h"
#include "settings/settings_keys.h"
#include "simlink/received_data.h"

#include <algorithm>

namespace {

using namespace movement;

constexpr int32_t holdingStepTicks = 300;
constexpr double neighbourSpans = 1.2;
constexpr int32_t groundSampleSeconds = 3;
constexpr int32_t airSampleSeconds = 8;
constexpr int32_t parkedSampleSeconds = 604800; // a week
constexpr int32_t groundExtrapolations = 10;
constexpr int32_t airExtrapolations = 8;
// An airborne aircraft this close to the edge of the injection radius is not extrapolated.
constexpr double radiusEdgeNm = 0.5;

// The simulator reports a point near 0, 0 while the user position is not known.
bool lf_userPositionUnknown(const UserAircraftState& user)
{
    return user.latitude >= 0 && user.latitude <= 0.0009 && user.longitude >= 0 &&
           user.longitude <= 0.05;
}

// Another taxiing aircraft in the simulator so close that one of the two must give way.
bool lf_taxiingNeighbour(const LiveAircraft& aircraft)
{
    const GeoPosition here = gf_positionOf(aircraft.pose);
    return std::ranges::any_of(g_liveAircraft, [&](const LiveAircraft& other) {
        return other.onGround && other.phase == MovementPhase::TAXI &&
               other.simState == SimObjectState::IN_SIM && other.objectId != aircraft.objectId &&
               gf_distanceNm(gf_positionOf(other.pose), here) <=
                   (aircraft.halfSpan + other.halfSpan) * neighbourSpans;
    });
}

// Holding in place on the taxiway: true while it may go on.
bool lf_hold(LiveAircraft& aircraft)
{
    const int32_t now = gf_tickNow();
    if (lf_taxiingNeighbour(aircraft)) {
        aircraft.holding = false;
        aircraft.holdingSince = 0;
        return false;
    }
    if (aircraft.holding &&
        (now - aircraft.holdingSince) / ticksPerMinute > MAX_HOLDING_MINUTES.current)
        return false;
    if (!aircraft.holding)
        aircraft.holdingSince = now;
    aircraft.holding = true;
    PositionSample wait = aircraft.stream.back();
    wait.dueTick += holdingStepTicks;
    wait.groundSpeed = 0;
    wait.stationary = true;
    aircraft.stream.push_back(wait);
    aircraft.extrapolationCount = 1;
    return true;
}

// The number of samples to extrapolate when the data has just ended; 0 for none.
int32_t lf_firstExtrapolationCount(const LiveAircraft& aircraft)
{
    if (!gf_categoryWanted(aircraft.category))
        return 0;
    if (aircraft.onGround)
        return aircraft.phase == MovementPhase::PARKED ? 1 : groundExtrapolations;
    if (autoRangeAt10Nm.load())
        return 0;
    const UserAircraftState user = gf_userAircraft();
    if (lf_userPositionUnknown(user))
        return airExtrapolations;
    const double fromUser =
        gf_distanceNm(gf_positionOf(aircraft.pose), {user.latitude, user.longitude});
    return fromUser >= lateralRangeNm.load() - radiusEdgeNm ? 0 : airExtrapolations;
}

// The ground speed of an extrapolated sample in the roll-out and in the take-off roll.
double lf_rollOutSpeed(double speed)
{
    if (speed >= 140)
        return 100;
    if (speed >= 100)
        return 80;
    if (speed >= 80)
        return 60;
    if (speed >= 60)
        return 30;
    return 20;
}

void lf_setTakeOffRollSpeed(PositionSample& sample, double speed)
{
    const auto set = [&sample](double groundSpeed, double verticalRate) {
        sample.groundSpeed = groundSpeed;
        sample.verticalRate = verticalRate;
    };
    if (speed <= 30)
        sample.groundSpeed = 40;
    else if (speed <= 60)
        sample.groundSpeed = 80;
    else if (speed <= 100)
        sample.groundSpeed = 110;
    else if (speed <= 140)
        set(150, 600);
    else if (speed <= 160)
        set(170, 1200);
    else
        set(180, 2400);
}

void lf_standStill(PositionSample& sample)
{
    sample.groundSpeed = 0;
    sample.stationary = true;
}

} // namespace

bool LiveAircraft::onStreamEnd()
{
    if (phase == MovementPhase::INTO_STAND)
        arriveAtStand();
    else if (phase == MovementPhase::PUSHED_BACK ||
             (phase == MovementPhase::TAXI && !takeOffRoll && !rollOut))
        return lf_hold(*this);
    const int32_t count = extrapolationCount;
    if (count < 0)
        return false;
    if (count == 1) {
        extrapolationCount = -1;
        return false;
    }
    if (count > 1) {
        extrapolate(count - 1);
        return true;
    }
    const int32_t first = lf_firstExtrapolationCount(*this);
    if (first <= 0)
        return false;
    extrapolate(first);
    return true;
}

void LiveAircraft::extrapolate(int32_t count)
{
    extrapolationCount = count;
    const int32_t seconds = onGround ? groundSampleSeconds : airSampleSeconds;
    const PositionSample& last = stream.back();
    PositionSample next = last;
    const bool parked = phase == MovementPhase::PARKED;
    if (last.stationary || parked) {
        lf_standStill(next);
    } else if (onGround && rollOut) {
        next.groundSpeed = lf_rollOutSpeed(last.groundSpeed);
        next.verticalRate = 0;
    } else if (onGround && takeOffRoll) {
        lf_setTakeOffRollSpeed(next, last.groundSpeed);
    } else if (onGround) {
        lf_standStill(next);
    } else if (!approach || count >= 4) {
        // In the air the speed decays; on the approach only after its first samples.
        next.groundSpeed = std::max(last.groundSpeed * (approach ? 0.90 : 0.95), 1.0);
    }
    if (next.groundSpeed > 0) {
        const GeoPosition moved = gf_destinationPoint(gf_positionOf(last), pose.heading,
                                                      seconds * ticksPerSecond * next.groundSpeed *
                                                          feetPerNm / ticksPerHour);
        next.lat = moved.lat;
        next.lon = moved.lon;
        next.stationary = gf_samePosition(next, last);
        const bool descending = approach && flareStage == 0;
        if (descending || phase == MovementPhase::TAKE_OFF) {
            next.verticalRate = descending ? -667 : 1500;
            next.altitude = last.altitude + (descending ? -10.005 : 25.0) * seconds;
            next.airborne = next.altitude > 0;
            if (!next.airborne)
                next.altitude = 0;
        }
    }
    next.dueTick = last.dueTick + (parked ? parkedSampleSeconds : seconds) * ticksPerSecond;
    if (parked) {
        standDataLive = false;
        gf_clearLiveOccupied(standId);
    }
    stream.push_back(next);
}
