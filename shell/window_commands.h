#pragma once
// The main window's commands: clicks on its checkboxes and push buttons, and the common reaction
// to a changed parking setting. Window thread only.

#include "platform/ui/window.h"

// A click on one of the window's checkboxes or push buttons: the checkbox's setting is toggled
// and saved and its consequences follow; a button asks the main loop for its action. False for
// an id of no checkbox or button.
bool gf_onCommand(ui::ControlId id);

// A changed parking setting (PARK_SOFT, PARK_FAKE, WEEK, CUSTOM_MAX_PARK, parking_percentage,
// MAX_FIT_FL): while parking is active the park airport's learned settings are marked changed and,
// unless INITIAL_LOAD_ONLY is on, a renewal of the static parked aircraft is requested for the
// main loop's next quarter minute.
void gf_requestParkingUpdate();
