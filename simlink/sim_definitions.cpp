/*
 * Declares on a new connection, from tables, what the program reads, writes and triggers in the
 * simulator, and withdraws the definitions and subscriptions before a close. The order in which
 * variables join a definition is the layout of its data block, so an entry here and the structure
 * that is read or written with it must change together. Client events are mapped to their
 * simulator names first and join the notification group afterwards.
 */
#include "simlink/sim_definitions.h"

#include <array>
#include <initializer_list>
#include <utility>

namespace {

// One variable of a data block. Its type decides how many bytes it takes: 8 for the two number
// types below, 32 for a STRING32.
struct Datum {
    const char* variable;
    const char* units; // empty: none
    std::uint32_t type;
};

constexpr auto F64 = SIMCONNECT_DATATYPE_FLOAT64;
constexpr auto I64 = SIMCONNECT_DATATYPE_INT64;

// The pose every position definition begins with; pitch, bank and heading are asked in radians
// although their names say degrees.
constexpr std::array<Datum, 6> poseData{{
    {"Plane Latitude", "degree", F64},
    {"Plane Longitude", "degree", F64},
    {"Plane Pitch degrees", "radians", F64},
    {"Plane Bank degrees", "radians", F64},
    {"Plane Heading degrees true", "radians", F64},
    {"Plane Altitude", "feet", F64},
}};

// No datum ids are given, so the values of a block are told apart by their position alone.
void lf_add(SimConnectHandle handle, SimDefinition definition, const Datum& datum)
{
    SimConnect_AddToDataDefinition(handle, definition, datum.variable, datum.units, datum.type, 0,
                                   SIMCONNECT_UNUSED);
}

// Appends to whatever the definition already holds: called after lf_definePose, it puts its data
// behind the pose.
void lf_define(SimConnectHandle handle, SimDefinition definition, std::initializer_list<Datum> data)
{
    for (const auto& datum : data)
        lf_add(handle, definition, datum);
}

void lf_definePose(SimConnectHandle handle, SimDefinition definition)
{
    for (const auto& datum : poseData)
        lf_add(handle, definition, datum);
}

// The id on the left is the one the simulator sends back when the named event happens.
constexpr std::array<std::pair<SimEvent, const char*>, 5> systemEvents{{
    {EVENT_SIM, "Sim"},
    {EVENT_OBJECT_ADDED, "ObjectAdded"},
    {EVENT_OBJECT_REMOVED, "ObjectRemoved"},
    {EVENT_FLIGHT_LOADED, "FlightLoaded"},
    {EVENT_FRAME, "Frame"},
}};

// In the order they are mapped.
constexpr std::array<std::pair<SimEvent, const char*>, 17> clientEvents{{
    {GEAR_SET, "GEAR_SET"},
    {ENGINE_AUTO_START, "ENGINE_AUTO_START"},
    {ENGINE_AUTO_SHUTDOWN, "ENGINE_AUTO_SHUTDOWN"},
    {THROTTLE_SET, "THROTTLE_SET"},
    {FLAPS_SET, "FLAPS_SET"},
    {SPOILERS_SET, "SPOILERS_SET"},
    {NAV_LIGHTS_SET, "NAV_LIGHTS_SET"},
    {BEACON_LIGHTS_SET, "BEACON_LIGHTS_SET"},
    {LANDING_LIGHTS_SET, "LANDING_LIGHTS_SET"},
    {TAXI_LIGHTS_SET, "TAXI_LIGHTS_SET"},
    {STROBES_SET, "STROBES_SET"},
    {LOGO_LIGHTS_SET, "LOGO_LIGHTS_SET"},
    {CABIN_LIGHTS_SET, "CABIN_LIGHTS_SET"},
    {ALL_LIGHTS_TOGGLE, "ALL_LIGHTS_TOGGLE"},
    {FREEZE_LATITUDE_LONGITUDE_SET, "FREEZE_LATITUDE_LONGITUDE_SET"},
    {FREEZE_ALTITUDE_SET, "FREEZE_ALTITUDE_SET"},
    {FREEZE_ATTITUDE_SET, "FREEZE_ATTITUDE_SET"},
}};

// Every client event but ENGINE_AUTO_START, in the order they join the group.
constexpr std::array<SimEvent, 16> groupEvents{
    NAV_LIGHTS_SET,   BEACON_LIGHTS_SET, LANDING_LIGHTS_SET,  TAXI_LIGHTS_SET,
    STROBES_SET,      LOGO_LIGHTS_SET,   CABIN_LIGHTS_SET,    ALL_LIGHTS_TOGGLE,
    FLAPS_SET,        SPOILERS_SET,      GEAR_SET,            ENGINE_AUTO_SHUTDOWN,
    THROTTLE_SET,     FREEZE_LATITUDE_LONGITUDE_SET, FREEZE_ALTITUDE_SET, FREEZE_ATTITUDE_SET,
};

void lf_defineReadData(SimConnectHandle handle)
{
    // The title is a string of variable length, so its reply has no fixed size, while the model
    // below takes a fixed 32 bytes.
    lf_define(handle, DEF_USER_TITLE, {{"TITLE", "", SIMCONNECT_DATATYPE_STRINGV}});
    lf_define(handle, DEF_USER_MODEL, {{"ATC MODEL", "", SIMCONNECT_DATATYPE_STRING32}});
    lf_define(handle, DEF_USER_ON_GROUND, {{"SIM ON GROUND", "Bool", I64}});
    // Six pose values and two speeds make 8 doubles, the 64 bytes that lf_sendPositions passes for
    // each object.
    lf_definePose(handle, DEF_AI_POSITION);
    lf_define(handle, DEF_AI_POSITION,
              {{"Vertical Speed", "feet per second", F64}, {"Airspeed True", "knots", F64}});
    // Pose 6 x 8 = 48 bytes, then two doubles and four 64-bit integers, 48 more: the 96 bytes of
    // UserAircraftState, in the order of its fields. A change here needs the same change there.
    lf_definePose(handle, DEF_USER_STATE);
    lf_define(handle, DEF_USER_STATE,
              {{"Plane Alt Above Ground", "feet", F64},
               {"Ground Velocity", "knots", F64},
               {"ZULU TIME", "Seconds", I64},
               {"ZULU DAY OF YEAR", "Number", I64},
               {"ZULU YEAR", "Number", I64},
               {"LIGHT STATES", "Mask", I64}});
    lf_define(handle, DEF_STATIC_CG,
              {{"Static CG to Ground", "feet", F64}, {"Static Pitch", "radians", F64}});
    // Three values of 8 bytes and a string of 32 make the 56 bytes of the block. The on-ground
    // flag is asked as a 64-bit integer, which keeps the numbers aligned without padding.
    lf_define(handle, DEF_AIRCRAFT_NEARBY,
              {{"Plane Alt Above Ground", "feet", F64},
               {"Ground Altitude", "feet", F64},
               {"SIM ON GROUND", "Bool", I64},
               {"ATC ID", "", SIMCONNECT_DATATYPE_STRING32}});
}

} // namespace

void gf_setupSimConnect(SimConnectHandle handle)
{
    for (const auto& [event, name] : systemEvents)
        SimConnect_SubscribeToSystemEvent(handle, event, name);
    lf_defineReadData(handle);
    for (const auto& [event, name] : clientEvents)
        SimConnect_MapClientEventToSimEvent(handle, event, name);
    // The order and the percent unit are those of the array gf_setAiControls sends.
    lf_define(handle, DEF_AI_CONTROLS,
              {{"SPOILERS HANDLE POSITION", "percent", F64},
               {"GENERAL ENG THROTTLE LEVER POSITION:1", "percent", F64},
               {"GENERAL ENG THROTTLE LEVER POSITION:2", "percent", F64}});
    // Comes after the mapping above, since an id means nothing to the simulator until it is
    // mapped.
    for (const SimEvent event : groupEvents)
        SimConnect_AddClientEventToNotificationGroup(handle, GROUP_AI, event, true);
    SimConnect_SetNotificationGroupPriority(handle, GROUP_AI, SIMCONNECT_GROUP_PRIORITY_HIGHEST);
}

// Lists every definition and system event that the set-up declares; one added there must be added
// here too. The results are not looked at, so a failed call does not keep the others from running.
void gf_teardownSimConnect(SimConnectHandle handle)
{
    for (const SimDefinition definition :
         {DEF_USER_TITLE, DEF_USER_MODEL, DEF_USER_ON_GROUND, DEF_AI_POSITION, DEF_USER_STATE,
          DEF_AI_CONTROLS, DEF_AIRCRAFT_NEARBY, DEF_STATIC_CG})
        SimConnect_ClearDataDefinition(handle, definition);
    for (const SimEvent event :
         {EVENT_SIM, EVENT_OBJECT_ADDED, EVENT_OBJECT_REMOVED, EVENT_FRAME, EVENT_FLIGHT_LOADED})
        SimConnect_UnsubscribeFromSystemEvent(handle, event);
}
