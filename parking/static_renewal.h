#pragma once
// The renewal of the static aircraft every 20 minutes and after a parking setting changed.
//
// The renewal is not built yet: it decides no removal.
//
// Threads: main-loop thread, and the exit worker while the main loop is stopped.

// Forgets the removals the renewal decided (the park airport is left).
void gf_clearRenewalRemovals();
