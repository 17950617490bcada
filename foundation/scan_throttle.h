#pragma once
// The throttle that keeps the number of scan worker threads (the livery scan and the add-on
// airport scan) at the number of hardware threads. One driver thread starts the workers:
//   gf_waitForWorkerSlot(); ++scanWorkersRunning; start the worker;
// and every worker calls gf_workerDone when it ends, on success and on failure alike. Because
// only the driver adds workers, the wait and the increment need no common lock.

#include <atomic>
#include <cstdint>

// The scan workers now running.
extern std::atomic<int32_t> scanWorkersRunning;
// The most scan workers at once, at least 1: the hardware threads of the machine. Written by the
// start-up worker before the scans start.
extern int32_t scanWorkerLimit;

// The hardware threads of the machine, at least 1.
int32_t gf_hardwareThreadCount();
// The throttle as every start-up sets it before the scans: no worker running, the limit the
// hardware threads.
void gf_resetScanThrottle();

// Returns when fewer than scanWorkerLimit scan workers run.
void gf_waitForWorkerSlot();
// One scan worker has ended.
void gf_workerDone();
