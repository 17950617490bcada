// Starts every test of a binary from the state a new traffic run starts from, through the reset
// the program itself makes before a restart's run (gf_resetRunState): a test never leans on, or
// trips over, what an earlier test of the same process left in the run's globals. A binary runs
// its tests on one thread, so the reset comes between them, never beside one.

#include <gtest/gtest.h>

#include "shell/exit_restart.h"

namespace {

class RunReset : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo& /*test*/) override { gf_resetRunState(); }
};

// The listeners list owns the listener.
[[maybe_unused]] const bool installed = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new RunReset);
    return true;
}();

} // namespace
