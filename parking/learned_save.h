#pragma once
// The save of the park airport's learned file: what was learned there (entries, enlarged stands,
// changed cargo flags, stands made by hand, or the whole hand-made file) and the parking settings
// in force, written in the learned form into the learned folder of the airport's publisher when
// the airport is left after something changed. The learned-update count and the changed-setting
// flag are cleared whether the file could be written or not.
//
// Every entry saved is numbered anew, 1 upwards in the stand's order, as a renewal numbers them:
// an entry that the last calculation took out of use is still learned and stays in the file.
//
// Threads: main-loop thread, and the exit worker while the main loop is stopped.

// Saves the learned file of the loaded park airport and shows the result on the status line.
// A publisher folder that cannot be created throws std::filesystem::filesystem_error.
void gf_saveLearnedFile();
