#pragma once
// The commits of the main window's four text fields: the callsign to block, the destination
// airport, the callsign whose simulator object id is shown, and the simulator's install path.
// Window thread only. What the traffic must do is handed to the main loop as a request
// (shell/window_requests.h).

#include <string>

#include "platform/ui/window.h"

// Enter in one of the four text fields: commits its text. False for an id of no text field.
bool gf_onTextFieldEnter(ui::ControlId id);

// Ends the blocking of BLOCK_CALLSIGN, when there is one: emptied and saved, the "Unblock"
// button disabled, the main loop told.
void gf_unblockCallsign();

// Makes the airport the destination: DESTINATION stored and shown, the airport handed to the
// main loop for the front of the park airport list, the "Re-read" button disabled.
void gf_newDestination(const std::string& code, double latitude, double longitude);
