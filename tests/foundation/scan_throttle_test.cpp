#include "foundation/scan_throttle.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;
using testing_support::waitFor;

// Each test starts from the throttle as a start-up sets it.
class ScanThrottle : public ::testing::Test {
protected:
    ScanThrottle() { gf_resetScanThrottle(); }
};

// Fills the four slots, then lets a driver thread wait for a fifth; release frees one slot.
template <typename Release>
void expectFifthWorkerWaitsForRelease(Release release)
{
    scanWorkerLimit = 4;
    for (int worker = 0; worker < 4; ++worker) {
        gf_waitForWorkerSlot();
        ++scanWorkersRunning;
    }
    std::atomic<bool> fifthStarted{false};
    std::thread driver([&] {
        gf_waitForWorkerSlot();
        ++scanWorkersRunning;
        fifthStarted = true;
    });
    EXPECT_FALSE(waitFor([&] { return fifthStarted.load(); }, 100ms));
    release();
    EXPECT_TRUE(waitFor([&] { return fifthStarted.load(); }, 5s));
    EXPECT_EQ(scanWorkersRunning.load(), 4);
    scanWorkersRunning = 0;  // frees the driver even when the release failed
    driver.join();
}

TEST_F(ScanThrottle, AFifthWorkerStartsOnlyAfterOneOfFourHasEnded)
{
    expectFifthWorkerWaitsForRelease([] { std::thread([] { gf_workerDone(); }).join(); });
}

TEST_F(ScanThrottle, ADecrementWithoutTheDoneCallIsSeenToo)
{
    expectFifthWorkerWaitsForRelease([] { --scanWorkersRunning; });
}

TEST_F(ScanThrottle, TheLimitIsTheHardwareThreadsAtLeastOne)
{
    EXPECT_GE(gf_hardwareThreadCount(), 1);
    EXPECT_EQ(scanWorkerLimit, gf_hardwareThreadCount());
}

} // namespace
