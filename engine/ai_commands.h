#pragma once
// The commands the engine gives to AI objects: gear, flaps, throttle, and the configuration of
// a parked aircraft. Each goes to the outbox's client events under the outbox guard and is sent
// at the next simulator frame.
//
// Threads: the main-loop thread (the records are its own).

#include <cstdint>

#include "engine/aircraft_records.h"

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
