#pragma once
// Live aircraft that stand for the same real flight: a ghost ("callsign_") beside the aircraft
// of its callsign.
//
// Threads: the main-loop thread.

#include <string>

// Removes the ghost of the callsign. Not built yet: nothing is removed.
void gf_removeGhost(const std::string& callsign);
// Whether a live aircraft not on its way out has the callsign without its last character (the
// callsign of a ghost). Not built yet: false.
bool gf_liveCallsignExists(const std::string& callsign);
