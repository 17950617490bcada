// The main loop once an exit is under way: the exit worker removes what the program put into the
// simulator between two passes, and no pass after that may hand the simulator anything again.

#include "shell/main_loop.h"

#include "foundation/clock.h"
#include "foundation/run_control.h"
#include "simlink/sim_client.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace {

TEST(MainLoop, NoTrafficTickRunsOnceAnExitIsRequested)
{
    testing_support::ProgramFolders folders;
    flightRunning = true;
    exitRequested = true;
    const int32_t ticks = g_trafficTick.load();
    gf_mainLoop();
    EXPECT_EQ(g_trafficTick.load(), ticks);
}

} // namespace
