#pragma once
// The start-up worker: started by the window thread at the start of the process and after every
// restart; checks the working folder and configures the run.

#include <thread>

// Starts a new start-up worker, then stops and joins the previous one (window thread). The
// worker's stop request ends its waits, as an exit request does.
void gf_startStartUpWorker();
// True from the start of a worker until its last step; any thread (the exit worker waits on it
// before a restart resets what the worker uses).
bool gf_startUpWorkerAlive();
// Stops and joins the current start-up worker (process end).
void gf_stopStartUpWorker();
