#pragma once
// Every settings item of the program, a global object named by its key in parameters.xml, and
// the three command buttons that share the items' control mechanism. 62 keys: 26 flags,
// 15 integers, 1 float and 20 texts; all are stored except parking_percentage, MAX_FIT_FL,
// ALL_INSTALL_PATH and CALLSIGN_2_OBJECTID, which only the window shows.
//
// Window rows (rowY) run every 28 pixels from 119; a checkbox sits 2 pixels below its row and
// the buttons 2 pixels above the edit fields of theirs.

#include <atomic>
#include <cstdint>

#include "settings/settings_items.h"

// Flags, each shown by a checkbox unless plain.
extern CheckboxParameter MSFS_2020; // on = MSFS 2020, off = MSFS 2024
extern CheckboxParameter LOG;       // traffic lines go to the log only while on
extern CheckboxParameter SCAN_LIVERIES;
extern CheckboxParameter LIG_AUTOMATIC;
extern CheckboxParameter LIG_PRIORITIZE;
extern CheckboxParameter SUPPRESS_STUB;
extern CheckboxParameter ALWAYS_ON_TOP;
extern CheckboxParameter LEARN_SOFT;
extern CheckboxParameter SCAN_AIRPORTS;
extern CheckboxParameter NAV_LIGHTS_WHILE_PARKED;
extern CheckboxParameter LIGHT_AIRCRAFT;
extern CheckboxParameter HELICOPTERS;
extern CheckboxParameter HIGH_PERF_AIRCRAFT;
extern CheckboxParameter AEROWINX; // on: no TCP server for RealTraffic
extern CheckboxParameter GUID_CHANGES;
extern CheckboxParameter AUTO_RANGE;
extern CheckboxParameter CALLSIGN_OBJECTIDS;
extern CheckboxParameter COLLISION_USER_AIR;
extern CheckboxParameter COLLISION_USER_GND;
extern CheckboxParameter COLLISION_LIVE_PARKED_GND;
extern CheckboxParameter STRAIGHT_PBS_ONLY;
extern CheckboxParameter INITIAL_LOAD_ONLY;
extern CheckboxParameter PARK_SOFT;
extern CheckboxParameter PARK_FAKE;
extern CheckboxParameter WEEK;
extern BoolParameter RANDOM; // random choices on

// Integers, each shown by an edit field unless plain.
extern EditIntParameter MATCHING_DEPTH;
extern EditIntParameter LATERAL_RANGE;           // injection radius in NM, see lateralRangeNm
extern EditIntParameter AUTO_RANGE_ABOVE_HEIGHT; // feet
extern EditIntParameter MAX_LIVE;                // -1: no limit
extern EditIntParameter CUSTOM_MAX_PARK;
extern EditIntParameter AIRPORT_RANGE;
extern EditIntParameter AIRPORT_HEIGHT;
extern EditIntParameter MAX_FIT; // no control of its own: shown and edited through MAX_FIT_FL
extern EditIntParameter parking_percentage; // never stored
extern IntParameter HOLDING_THRESHOLD_METERS;
extern IntParameter MAX_HOLDING_MINUTES;
extern IntParameter CUSTOM_PARKING_PERCENTAGE;
extern IntParameter LAST_EPOCH_TIME;
extern IntParameter MAIN_WINDOW_X;
extern IntParameter MAIN_WINDOW_Y;

// MAX_FIT in hours (MAX_FIT x 0.5 + 0.5); never stored.
extern EditFloatParameter MAX_FIT_FL;

// Texts, plain unless shown by an edit field.
extern StringParameter PROGRAM_VERSION; // the version of the program that last ran
extern StringParameter PROGRAM_INSTALL_PATH;
extern StringParameter MYSIMADDON24_VERSION;
extern StringParameter MSFS_INSTALL_PATH;
extern StringParameter MSFS_2024_INSTALL_PATH;
extern StringParameter PORT_NUMBER; // TCP port for RealTraffic, decimal text
// Livery folders named by the user; kept in the file only while not empty.
extern StringParameter lfolder0;
extern StringParameter lfolder1;
extern StringParameter lfolder2;
extern StringParameter lfolder3;
extern StringParameter lfolder4;
extern StringParameter lfolder5;
extern StringParameter lfolder6;
extern StringParameter lfolder7;
extern StringParameter lfolder8;
extern StringParameter lfolder9;
extern EditStringParameter DESTINATION;
extern EditStringParameter BLOCK_CALLSIGN;
extern EditStringParameter ALL_INSTALL_PATH;    // never stored
extern EditStringParameter CALLSIGN_2_OBJECTID; // never stored

// Command buttons, never stored.
extern CommandButton unblockButton;
extern CommandButton rereadButton;
extern CommandButton flushStaticButton;

// The injection radius kept beside LATERAL_RANGE: in NM and in metres (x 1852). Whoever
// changes the radius sets both, through gf_setLateralRange or gf_changeLateralRange, which
// write the three values one thread at a time (the window's commit and the automatic radius
// would otherwise lose each other's value).
extern std::atomic<double> lateralRangeNm;
extern std::atomic<int32_t> lateralRangeMetres;

// LATERAL_RANGE = n clamped into its range, not saved; the derived values follow the clamped
// value.
void gf_setLateralRange(int32_t n);
// As gf_setLateralRange, but only when the clamped value differs from the current one, tested
// in the same step as the change; true when it changed. Not saved.
bool gf_changeLateralRange(int32_t n);
