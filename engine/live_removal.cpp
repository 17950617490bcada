#include "engine/live_removal.h"

// The engine keeps no live aircraft yet, so there is nothing to remove.
void gf_removeAllLive() {}
