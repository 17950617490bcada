// The landing of a live aircraft at the park airport: the flare in four stages by height, the
// touchdown with its spoilers and the settling of the attitude, the roll-out until the runway is
// left, a touch-and-go, and the filter of the samples that arrive meanwhile. An aircraft that
// lands elsewhere only touches down.
//
// Threads: the main-loop thread. Commands go to the outbox under its guard (ai_commands.h).

#include "engine/aircraft_records.h"

#include "engine/ai_commands.h"
#include "engine/movement_support.h"
#include "engine/traffic_engine.h"
#include "foundation/clock.h"
#include "foundation/log.h"
#include "parking/park_airport.h"
#include "settings/settings_items.h"
#include "settings/settings_keys.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include <fmt/format.h>

namespace {

using namespace movement;

constexpr double flarePitch = -0.06981317007977318; // 4 degrees nose up
constexpr double runwayLeftTurn = 15.0;             // degrees off the touchdown heading
constexpr double rollOutSlowSpeed = 90.0;           // kt
constexpr double landingSpeedLimit = 40.0;          // kt
constexpr double behindTheAircraft = 90.0;          // degrees
constexpr double behindTheRollOut = 150.0;          // degrees

// One flare stage: below this height above the static reference point, the descent per tick and
// the front sample's vertical rate.
struct FlareStage {
    double height;       // ft above staticCgHeight
    double altitudeRate; // ft per tick
    double verticalRate; // ft/min
};
constexpr std::array<FlareStage, 4> flareStages{{
    {30, -0.1, -601},
    {20, -0.075, -450},
    {10, -0.05, -300},
    {3, -0.025, -150},
}};

// The first stage also compares the height over the park airport's elevation; the pitch starts
// toward 4 degrees nose up.
bool lf_flareBegins(LiveAircraft& aircraft)
{
    if (!aircraft.flareReference) {
        if (const auto park = gf_parkAirportInUse())
            aircraft.flareReference = park->elevation;
    }
    const double height = aircraft.flareReference
                              ? aircraft.pose.altitude - *aircraft.flareReference
                              : aircraft.heightAboveGround;
    aircraft.flareHeight = height;
    if (std::min(aircraft.heightAboveGround, height) >
        aircraft.staticCgHeight + flareStages[0].height)
        return false;
    aircraft.pitchRate = (flarePitch - aircraft.pose.pitch) / aircraft.flareTicks;
    return true;
}

// Ground after landing: spoilers in, AI controls back to 0.
void lf_retractSpoilers(LiveAircraft& aircraft)
{
    gf_setSpoilers(aircraft, spoilersRetracted);
    gf_setAiControls(aircraft, 0, 0);
}

} // namespace

void LiveAircraft::flareStep()
{
    if (flareStage >= static_cast<int32_t>(flareStages.size()))
        return;
    const FlareStage& stage = flareStages[static_cast<std::size_t>(flareStage)];
    if (flareStage == 0) {
        if (!lf_flareBegins(*this))
            return;
    } else {
        if (heightAboveGround > staticCgHeight + stage.height)
            return;
        flareReference.reset();
        if (flareStage == 2)
            gf_setThrottle(*this, 0);
    }
    altitudeRate = stage.altitudeRate;
    if (!stream.empty())
        stream.front().verticalRate = stage.verticalRate;
    ++flareStage;
}

void LiveAircraft::landed()
{
    if (simState == SimObjectState::REMOVE_REQUESTED || phase == MovementPhase::TAKE_OFF)
        return;
    if (flareStage != 0 || approach) {
        // A landing at the park airport.
        touchdownSettling = true;
        rollOut = true;
        touchdownHeading = pose.heading;
        approach = false;
        landedHere = true;
        if (LOG.current) {
            const auto park = gf_parkAirportInUse();
            const bool toHere =
                !origin.empty() && !destination.empty() && park && destination == park->iata;
            gf_logIndented(fmt::format("{:8} landed{} {}", callsign,
                                       toHere ? " from " + origin : std::string{},
                                       gf_trafficClockText()));
        }
        gf_setSpoilers(*this, spoilersDeployed);
        gf_setAiControls(*this, 100, fsltlLivery ? -100 : 100);
        pitchRate = (staticPitch - pose.pitch) / touchdownTicks;
        bankRate = -pose.bank / touchdownTicks;
        g_newLiveCheckList.push_back(hexid);
    }
    onGround = true;
    altitudeRate = 0;
    rotationCounter = 1;
}

void LiveAircraft::rollOutStep()
{
    if (gf_angleBetweenDegrees(pose.heading, touchdownHeading) >= runwayLeftTurn) {
        gf_setFlaps(*this, 0);
        rollOut = false;
        touchdownHeading = 0;
        gf_setThrottle(*this, gf_groundThrottle(*this));
        lf_retractSpoilers(*this);
        gf_queueLights(objectId, light_patterns::runwayLeft);
        return;
    }
    if (stream[0].groundSpeed > rollOutSlowSpeed)
        return;
    lf_retractSpoilers(*this);
    gf_setFlaps(*this, 1);
}

void LiveAircraft::touchAndGo()
{
    setPhase(MovementPhase::TAXI);
    beginRoll(3, spoilersDeployed);
}

bool LiveAircraft::acceptLandingSample(PositionSample& sample)
{
    if (gf_samePosition(sample, stream.back()))
        return false;
    const auto offHeading = [&](const PositionSample& from) {
        return gf_angleBetweenDegrees(gf_initialBearing(gf_positionOf(from), gf_positionOf(sample)),
                                      pose.heading);
    };
    if (stream.size() >= 2) {
        // Samples behind the aircraft are dropped: it does not turn back on the runway.
        if (offHeading(stream.back()) >= behindTheAircraft)
            stream.pop_back();
        if (stream.size() >= 2 && offHeading(stream.back()) >= behindTheAircraft)
            stream.pop_back();
    } else {
        const double off = offHeading(stream.front());
        if (approach && off >= behindTheAircraft)
            return false;
        if (rollOut && off >= behindTheRollOut) {
            if (extrapolationCount > 0)
                return false;
            PositionSample here = stream.front();
            here.lat = pose.latitude;
            here.lon = pose.longitude;
            here.dueTick = gf_tickNow() + 1;
            stream.front() = here;
        }
    }
    if (extrapolationCount > 0)
        endExtrapolation(false);
    const PositionSample& back = stream.back();
    sample.stationary = gf_samePosition(sample, back);
    if (!sample.stationary && sample.groundSpeed > back.groundSpeed &&
        sample.groundSpeed > landingSpeedLimit)
        sample.groundSpeed = back.groundSpeed;
    return true;
}
