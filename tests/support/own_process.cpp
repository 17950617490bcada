#include "tests/support/own_process.h"

#include "tests/support/child_process.h"
#include "tests/support/test_support.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace testing_support {

namespace {

// Names the one test the started process is for.
constexpr const char* ownTestVariable = "MORVANE_TEST_IN_OWN_PROCESS";
// Far above the longest whole-program test; the test runner's own timeout comes first.
constexpr auto longestRun = std::chrono::minutes(30);
// Taken at the start: a build during the run replaces the file the process was started from.
const std::filesystem::path testBinary = std::filesystem::read_symlink("/proc/self/exe");

} // namespace

bool inProcessOfItsOwn()
{
    const testing::UnitTest& unitTest = *testing::UnitTest::GetInstance();
    const testing::TestInfo& test = *unitTest.current_test_info();
    const std::string name = std::string(test.test_suite_name()) + "." + test.name();
    const char* own = std::getenv(ownTestVariable);
    if ((own != nullptr && name == own) || unitTest.test_to_run_count() == 1)
        return true;
    const ScopedEnvironment mark(ownTestVariable, name);
    // The run's own output goes first, then the child's.
    std::cout.flush();
    std::fflush(nullptr);
    ChildProcess run(testBinary, std::filesystem::current_path(), {"--gtest_filter=" + name});
    EXPECT_EQ(run.waitForExit(longestRun), std::optional<int>(0))
        << name << " failed in a process of its own";
    return false;
}

} // namespace testing_support
