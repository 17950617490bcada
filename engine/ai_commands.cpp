/*
 * Turns the engine's decisions into simulator commands for AI objects, mostly by queueing client
 * events by object id. The flaps and throttle setters compare the wanted index with the one kept
 * in the record, so an unchanged index is not sent again, while the other commands keep no memory
 * and repeat. The aircraft's category decides which commands are left out.
 */
#include "engine/ai_commands.h"

#include "engine/traffic_engine.h"
#include "foundation/random_choice.h"
#include "settings/settings_keys.h"
#include "simlink/sim_definitions.h"
#include "simlink/sim_outbox.h"

#include <array>
#include <cstddef>
#include <stdexcept>

#include <fmt/format.h>

namespace {

// Index 4, the mark for no flaps command sent yet, has an entry too and gives 0 like index 0.
constexpr std::array<uint32_t, 5> flapsValues{0, 3072, 10240, 16383, 0};
constexpr std::array<uint32_t, 5> throttleValues{0, 4914, 8191, 11468, 16383};

bool lf_isHelicopter(const TrafficAircraft& aircraft)
{
    return aircraft.category == AircraftCategory::ROTORCRAFT;
}

uint32_t lf_cabinLight(const TrafficAircraft& aircraft)
{
    if (aircraft.cargoStand)
        return 0;
    // One aircraft in ten has a dark cabin (with RANDOM off the draw is always 0).
    return gf_randomIndex(10) == 9 ? 0 : 1;
}

uint32_t lf_navLightsWhileParked() { return NAV_LIGHTS_WHILE_PARKED.current ? 1 : 0; }

} // namespace

void gf_setFlaps(TrafficAircraft& aircraft, int32_t index)
{
    // The lookup comes first, so an index outside 0..4 throws even for a helicopter; a negative
    // one becomes a huge size_t and is caught too.
    const uint32_t value = flapsValues.at(static_cast<std::size_t>(index));
    if (lf_isHelicopter(aircraft) || index == aircraft.flapsIndex)
        return;
    gf_queueClientEvent(aircraft.objectId, FLAPS_SET, value);
    aircraft.flapsIndex = index;
}

void gf_setGear(const TrafficAircraft& aircraft, bool down)
{
    if (!lf_isHelicopter(aircraft))
        gf_queueClientEvent(aircraft.objectId, GEAR_SET, down ? 1 : 0);
}

void gf_setThrottle(TrafficAircraft& aircraft, int32_t index)
{
    // Index 5 passes this test but has no table entry, so the send below skips it. Once it is
    // stored, the next index from 0 to 4 differs from it and goes out.
    if (index < 0 || index > noThrottleSent)
        throw std::out_of_range(fmt::format("throttle index {}", index));
    if (index == aircraft.throttleIndex)
        return;
    if (index != noThrottleSent)
        gf_queueClientEvent(aircraft.objectId, THROTTLE_SET,
                            throttleValues[static_cast<std::size_t>(index)]);
    aircraft.throttleIndex = index;
}

void gf_setParkedLights(TrafficAircraft& aircraft)
{
    gf_setThrottle(aircraft, 0);
    gf_setFlaps(aircraft, 0);
    gf_queueClientEvent(aircraft.objectId, ENGINE_AUTO_SHUTDOWN, 0);
    LightSet lights;
    lights.nav = lf_navLightsWhileParked();
    lights.logo = 1;
    // Drawn at each call, so configuring the same aircraft again can change its cabin light.
    lights.cabin = lf_cabinLight(aircraft);
    gf_queueLights(aircraft.objectId, lights);
}

void gf_setParkedNavLights()
{
    const int32_t nav = static_cast<int32_t>(lf_navLightsWhileParked());
    for (const StaticAircraft& aircraft : g_staticAircraft)
        if (aircraft.simState == SimObjectState::IN_SIM)
            gf_queueNavLights(aircraft.objectId, nav);
    for (const LiveAircraft& aircraft : g_liveAircraft)
        if (aircraft.simState == SimObjectState::IN_SIM && aircraft.phase == MovementPhase::PARKED)
            gf_queueNavLights(aircraft.objectId, nav);
}

void gf_setSpoilers(const TrafficAircraft& aircraft, uint32_t value)
{
    if (!lf_isHelicopter(aircraft))
        gf_queueClientEvent(aircraft.objectId, SPOILERS_SET, value);
}

void gf_setAiControls(const TrafficAircraft& aircraft, double spoilers, double throttle)
{
    // Calls the overload that takes an object id, with the one throttle value for both levers.
    if (aircraft.category != AircraftCategory::LIGHT)
        gf_setAiControls(aircraft.objectId, spoilers, throttle, throttle);
}

void gf_startEngines(const TrafficAircraft& aircraft)
{
    gf_queueClientEvent(aircraft.objectId, ENGINE_AUTO_START, 0);
}

int32_t gf_climbThrottle(const TrafficAircraft& aircraft)
{
    // Indices for gf_setThrottle: 4 sends 16383, 3 sends 11468.
    return lf_isHelicopter(aircraft) ? 4 : 3;
}

int32_t gf_groundThrottle(const TrafficAircraft& aircraft)
{
    return lf_isHelicopter(aircraft) ? 4 : 0;
}
