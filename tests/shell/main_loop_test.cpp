// The main loop once an exit is under way: the exit worker removes what the program put into the
// simulator between two passes, and no pass after that may hand the simulator anything again.

#include "shell/main_loop.h"

#include "foundation/clock.h"
#include "foundation/run_control.h"
#include "simlink/sim_client.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace {

// The test stands in for the exit worker: it raises the exit request, and answers it at the end
// as the end of a restart's preparation does.
class MainLoop : public ::testing::Test {
protected:
    ~MainLoop() override { exitRequested = false; }

    testing_support::ProgramFolders folders;
};

TEST_F(MainLoop, NoTrafficTickRunsOnceAnExitIsRequested)
{
    flightRunning = true;
    exitRequested = true;
    const int32_t ticks = g_trafficTick.load();
    gf_mainLoop();
    EXPECT_EQ(g_trafficTick.load(), ticks);
}

} // namespace
