#pragma once
// The user aircraft's title as the simulator reports it, for the status panel.

#include <cstddef>
#include <string>

#include "platform/simconnect/simconnect.h"

// Titles are kept to at most this many bytes, never ending inside a UTF-8 character.
inline constexpr std::size_t userTitleMaxBytes = 48;

// The title last received; the simulator thread's.
extern std::string userTitle;

// The reply to the title request (simulator thread, inside the dispatch).
void gf_onUserTitle(const SIMCONNECT_RECV_SIMOBJECT_DATA& record);
