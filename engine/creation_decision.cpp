#include "engine/creation_decision.h"

void gf_decideCreation(LiveAircraft&) {}
