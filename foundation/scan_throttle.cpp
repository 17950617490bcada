#include "foundation/scan_throttle.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

std::mutex g_slotMutex;
std::condition_variable g_slotFreed;

// A worker that lowers the count without gf_workerDone is still noticed after this long.
constexpr std::chrono::milliseconds lookAgainAfter{1};

} // namespace

int32_t gf_hardwareThreadCount()
{
    return std::max<int32_t>(1, static_cast<int32_t>(std::thread::hardware_concurrency()));
}

std::atomic<int32_t> scanWorkersRunning{0};
int32_t scanWorkerLimit = gf_hardwareThreadCount();

void gf_resetScanThrottle()
{
    scanWorkerLimit = gf_hardwareThreadCount();
    scanWorkersRunning = 0;
}

void gf_waitForWorkerSlot()
{
    std::unique_lock lock(g_slotMutex);
    while (scanWorkersRunning.load() >= scanWorkerLimit)
        g_slotFreed.wait_for(lock, lookAgainAfter);
}

void gf_workerDone()
{
    {
        // Lowered under the mutex so that a waiter between its test and its wait cannot miss it.
        const std::lock_guard lock(g_slotMutex);
        scanWorkersRunning.fetch_sub(1);
    }
    g_slotFreed.notify_one();
}
