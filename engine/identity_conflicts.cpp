#include "engine/identity_conflicts.h"

void gf_removeGhost(const std::string&) {}

bool gf_liveCallsignExists(const std::string&) { return false; }
