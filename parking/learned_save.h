#pragma once
// The save of the park airport's learned file: what was learned there and the parking settings
// in force, written when the airport is left after something changed.
//
// The save is not built yet: nothing is written.
//
// Threads: main-loop thread, and the exit worker while the main loop is stopped.

// Saves the learned file of the loaded park airport.
void gf_saveLearnedFile();
