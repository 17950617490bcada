#pragma once
// The start-up worker: started by the window thread at the start of the process and after every
// restart; checks the working folder and configures the run.

#include <thread>

// Starts a new start-up worker, then stops and joins the previous one (window thread).
void gf_startStartUpWorker();
// Stops and joins the current start-up worker (process end).
void gf_stopStartUpWorker();
