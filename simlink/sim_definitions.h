#pragma once
// The program's own SimConnect ids: data definitions, requests, system and client events and the
// notification group of the AI objects, and the set-up that declares them on a new connection.

#include <cstdint>

#include "platform/simconnect/simconnect.h"

enum SimDefinition : std::uint32_t {
    DEF_AI_CONTROLS = 401,     // written to an AI object: spoilers, throttle 1 and 2 (24 bytes)
    DEF_AI_POSITION = 402,     // written to every AI object at every frame (64 bytes)
    DEF_USER_STATE = 403,      // read from the user aircraft (96 bytes)
    DEF_AIRCRAFT_NEARBY = 404, // read from every aircraft in range (56 bytes)
    DEF_STATIC_CG = 405,       // read once from a new live aircraft (16 bytes)
    DEF_USER_TITLE = 407,
    DEF_USER_MODEL = 408,
    DEF_USER_ON_GROUND = 409,
};

enum SimRequest : std::uint32_t {
    REQ_AIRCRAFT_IN_RANGE = 101,
    REQ_STATIC_CG = 102,
    REQ_RELEASE_CONTROL = 103,
    REQ_CREATE_AI = 104,
    REQ_REMOVE_AI = 105,
    REQ_USER_TITLE = 106,
    REQ_USER_MODEL = 107,
    REQ_USER_ON_GROUND = 108, // period SECOND: the program's one-second tick
    REQ_USER_POSITION = 109,
    REQ_FLIGHT_PLAN = 110,
};

enum SimEvent : std::uint32_t {
    // System events.
    EVENT_SIM = 201,
    EVENT_OBJECT_ADDED = 202,
    EVENT_OBJECT_REMOVED = 203,
    EVENT_FRAME = 204,
    EVENT_FLIGHT_LOADED = 205,
    // Client events, each mapped to the simulator event of its name.
    BEACON_LIGHTS_SET = 206,
    NAV_LIGHTS_SET = 207,
    TAXI_LIGHTS_SET = 208,
    STROBES_SET = 209,
    LANDING_LIGHTS_SET = 210,
    CABIN_LIGHTS_SET = 211,
    LOGO_LIGHTS_SET = 212,
    ALL_LIGHTS_TOGGLE = 213,
    FREEZE_LATITUDE_LONGITUDE_SET = 214,
    FREEZE_ALTITUDE_SET = 215,
    FREEZE_ATTITUDE_SET = 216,
    FLAPS_SET = 217,
    SPOILERS_SET = 218,
    GEAR_SET = 219,
    ENGINE_AUTO_START = 220,
    ENGINE_AUTO_SHUTDOWN = 221,
    THROTTLE_SET = 222,
};

// The notification group of every client event sent to an AI object.
inline constexpr std::uint32_t GROUP_AI = 301;

// Declares the events, data definitions, client events and the group on a freshly opened
// connection, in the fixed order the simulator link relies on. Results are not looked at.
void gf_setupSimConnect(SimConnectHandle handle);

// Clears the data definitions and unsubscribes the system events before a close.
void gf_teardownSimConnect(SimConnectHandle handle);
