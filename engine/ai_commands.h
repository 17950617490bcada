#pragma once
// The commands the engine gives to AI objects: gear, flaps, throttle, spoilers, engines, the light
// patterns of the movement and the configuration of a parked aircraft. Each goes to the outbox's
// client events under the outbox guard and is sent at the next simulator frame; the AI controls
// are written at once under the same guard.
//
// Threads: the main-loop thread (the records are its own).

#include <cstdint>

#include "engine/aircraft_records.h"
#include "simlink/sim_outbox.h"

// The lights of the movement, in the order nav, beacon, landing, taxi, strobes, logo, cabin.
namespace light_patterns {
inline constexpr LightSet departure{1, 1, 0, 1, 0, 1, 0};   // push back and pull out
inline constexpr LightSet takeOffRoll{1, 1, 1, 1, 1, 1, 0}; // and a touch-and-go
inline constexpr LightSet highAltitude{1, 1, 0, 0, 0, 0, 1}; // at or above 10,000 ft
inline constexpr LightSet lowAltitude{1, 1, 1, 1, 1, 1, 1};  // below 10,000 ft
inline constexpr LightSet runwayLeft{1, 1, 0, 1, 0, 1, 1};   // after the landing
} // namespace light_patterns

// The spoiler handle values of the client event.
inline constexpr uint32_t spoilersRetracted = 0;
inline constexpr uint32_t spoilersDeployed = 16383;

// Flaps by index 0..3 (4: the index while no command was sent); nothing for a helicopter or
// when the index was the last one sent. std::out_of_range outside 0..4.
void gf_setFlaps(TrafficAircraft& aircraft, int32_t index);
// Sent every time, except to a helicopter.
void gf_setGear(const TrafficAircraft& aircraft, bool down);
// Throttle by index 0..4; 5 sends nothing but is remembered. Nothing when the index was the last
// one. std::out_of_range outside 0..5.
void gf_setThrottle(TrafficAircraft& aircraft, int32_t index);
// Throttle 0, flaps 0, engines off, and the lights of a parked aircraft: nav lights by
// NAV_LIGHTS_WHILE_PARKED, the logo on, the cabin dark on a cargo stand and in one aircraft of
// ten at random.
void gf_setParkedLights(TrafficAircraft& aircraft);
// NAV_LIGHTS_WHILE_PARKED changed: every static aircraft in the simulator and every parked live
// one gets the nav lights it asks for.
void gf_setParkedNavLights();
// The spoilers by the client event; nothing for a helicopter.
void gf_setSpoilers(const TrafficAircraft& aircraft, uint32_t value);
// The AI controls, spoilers handle and both throttle levers in percent; nothing for a light
// aircraft.
void gf_setAiControls(const TrafficAircraft& aircraft, double spoilers, double throttle);
// The engines started by the simulator's automatic start.
void gf_startEngines(const TrafficAircraft& aircraft);
// The throttle of the climb (3), of a helicopter's flight (4) or of the ground (0).
int32_t gf_climbThrottle(const TrafficAircraft& aircraft);
int32_t gf_groundThrottle(const TrafficAircraft& aircraft);
