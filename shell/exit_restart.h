#pragma once
// Every run ends the same way: a request with a reason starts the exit worker, which stops the
// workers, saves what must survive and then restarts the run or ends the program.

#include "foundation/run_control.h"

// Puts back everything a new traffic run starts fresh: the status line, the feed, the main
// loop's and the simulator link's state, the traffic and the park airport, the panels. A
// restart calls it before its countdown, and every test before it starts (tests/support).
// Never beside a running traffic run.
void gf_resetRunState();

// Waits for the exit worker of the last request to end (process end, window thread).
void gf_joinExitWorker();
