#pragma once
// The simulator object id shown next to the CALLSIGN_2_OBJECTID field, for users who address AI
// objects in other tools.
//
// Threads: g_shownObjectId is the main-loop thread's; the window paints the answer text
// (windowState.objectIdAnswer), which is replaced under statusMutex.

#include <cstdint>

// The object whose id is shown; 0 when none.
extern uint32_t g_shownObjectId;

// When the object's id is the one shown: no id shown any more, the answer emptied and its area
// repainted; true then. False, and nothing changed, for any other object (and for 0).
bool gf_forgetShownObjectId(uint32_t objectId);
