#pragma once
// Every run ends the same way: a request with a reason starts the exit worker, which stops the
// workers, saves what must survive and then restarts the run or ends the program.

#include "foundation/run_control.h"

// Waits for the exit worker of the last request to end (process end, window thread).
void gf_joinExitWorker();
