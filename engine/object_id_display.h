#pragma once
// The simulator object ids of the live aircraft, for users who address AI objects in other
// tools: the id of one callsign shown next to the CALLSIGN_2_OBJECTID field, and the file
// Callsign2ObjectId.txt with the ids of all live aircraft in the simulator.
//
// Threads: g_shownObjectId is the main-loop thread's; the window paints the answer text
// (windowState.objectIdAnswer), which is replaced under statusMutex.

#include <cstdint>
#include <string>
#include <vector>

// The object whose id is shown; 0 when none.
extern uint32_t g_shownObjectId;

// When the object's id is the one shown: no id shown any more, the answer emptied and its area
// repainted; true then. False, and nothing changed, for any other object (and for 0).
bool gf_forgetShownObjectId(uint32_t objectId);

// Shows the object id of the live aircraft in the simulator whose callsign is the value of
// CALLSIGN_2_OBJECTID; with none, the answer is emptied and "callsign "{}" is unknown" shown.
void gf_showObjectIdOfCallsign();
// Rewrites Callsign2ObjectId.txt whole: one sorted line per live aircraft in the simulator.
// Nothing is written, and nothing reported, when the file cannot be opened.
void gf_writeCallsign2ObjectId();
// The lines of that file, sorted.
std::vector<std::string> gf_callsign2ObjectIdLines();
