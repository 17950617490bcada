/*
 * Defines the start-up flag, false until the configuration sets it.
 */
#include "foundation/startup_config.h"

bool rtOnThisPc = false;
