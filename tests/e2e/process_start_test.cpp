// The real executable as a user starts it: single instance, log, close by signal.

#include "tests/support/child_process.h"
#include "tests/support/test_support.h"

#include <csignal>
#include <cstdlib>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using testing_support::ChildProcess;
using testing_support::ProgramFolders;
using testing_support::readFile;
using testing_support::readLines;
using testing_support::waitFor;

class ProgramRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("MORVANE_UI", "headless", 1);
        unsetenv("MORVANE_SIMULATOR");
        testing_support::copyReadyWorkingFolder(folders.work());
        // With an installation the start-up reaches the wait for the (absent) simulator.
        testing_support::installFakeSimulator(folders);
    }

    bool logHas(std::string_view text) const
    {
        return readFile(folders.work() / "Log.txt").find(text) != std::string::npos;
    }

    ProgramFolders folders;
};

TEST_F(ProgramRun, SecondInstanceEndsAtOnceAndLeavesTheFirstAlone)
{
    ChildProcess first(MORVANE_EXECUTABLE, folders.work());
    ASSERT_TRUE(waitFor([&] { return logHas("(utc) Morvane version 10.8.2 for MSFS 2020/2024"); }));
    // The last line of a start without a simulator: the first instance writes no more.
    ASSERT_TRUE(waitFor([&] { return logHas("Waiting for MSFS 2020 ..."); }));
    const std::string firstLog = readFile(folders.work() / "Log.txt");

    ChildProcess second(MORVANE_EXECUTABLE, folders.work());
    EXPECT_EQ(second.waitForExit(10s), 255); // -1 as an exit status
    // The first instance goes on writing its own log; the second neither kept a generation nor
    // started a log of its own.
    const std::string log = readFile(folders.work() / "Log.txt");
    EXPECT_TRUE(log.starts_with(firstLog));
    EXPECT_EQ(log.find("(utc) Morvane version"), log.rfind("(utc) Morvane version"));
    EXPECT_FALSE(std::filesystem::exists(folders.work() / "Log0.txt"));
    EXPECT_TRUE(first.running());

    first.signal(SIGTERM);
    EXPECT_EQ(first.waitForExit(20s), 0);
}

TEST_F(ProgramRun, TerminationSignalClosesLikeTheCloseButton)
{
    ChildProcess program(MORVANE_EXECUTABLE, folders.work());
    // Once the start-up worker has started the simulator thread, which is waiting by now.
    ASSERT_TRUE(waitFor([&] { return logHas("Waiting for MSFS 2020 ..."); }));
    program.signal(SIGTERM);
    EXPECT_EQ(program.waitForExit(20s), 0);

    const auto lines = readLines(folders.work() / "Log.txt");
    ASSERT_GE(lines.size(), 4u);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Exiting: USER CLOSED SIM"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "User closed Morvane"), lines.end());
    EXPECT_EQ(lines.back().size(), 24u) << "the last line is the UTC time: " << lines.back();
    EXPECT_TRUE(std::filesystem::is_directory(folders.roaming() / "Morvane"));
}

TEST_F(ProgramRun, WithoutDocsFolderTheErrorShowsAndTheWindowStays)
{
    std::filesystem::remove_all(folders.work() / "docs");
    ChildProcess program(MORVANE_EXECUTABLE, folders.work());
    ASSERT_TRUE(waitFor(
        [&] { return logHas("Error 41: Morvane must be run from the Morvane folder!"); }));
    EXPECT_FALSE(logHas("Exiting"));
    EXPECT_TRUE(program.running());
    program.signal(SIGINT);
    EXPECT_EQ(program.waitForExit(20s), 0);
    EXPECT_TRUE(logHas("Exiting: USER CLOSED SIM"));
}

} // namespace
