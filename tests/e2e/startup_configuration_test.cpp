// The real executable's start-up configuration, run from a copy of the build's ready working
// folder: without network, with and without a simulator installation on this PC.

#include "tests/support/child_process.h"
#include "tests/support/test_support.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::ChildProcess;
using testing_support::ProgramFolders;
using testing_support::readFile;
using testing_support::waitFor;
using testing_support::writeFile;

// Each test starts the program itself, so it can first add what it needs to the folders SetUp has
// filled. The results are read from Log.txt and the working folder, and close() ends the run.
class ConfigurationRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("MORVANE_UI", "headless", 1);
        unsetenv("MORVANE_DOWNLOAD_BASE");
        testing_support::copyReadyWorkingFolder(folders.work());
    }

    bool logHas(std::string_view text) const
    {
        // The file is read anew on every call, so a waitFor around it sees lines the running
        // program has added since the last poll.
        return readFile(folders.work() / "Log.txt").find(text) != std::string::npos;
    }

    fs::path installSimulator() const { return testing_support::installFakeSimulator(folders); }

    static void close(ChildProcess& program)
    {
        // The status is checked with EXPECT, so a wrong one still lets the caller look at the last
        // log lines.
        program.signal(SIGTERM);
        EXPECT_EQ(program.waitForExit(20s), 0);
    }

    ProgramFolders folders;
};

TEST_F(ConfigurationRun, CompletesFromTheReadyWorkingFolder)
{
    // The installation has to be there before the program starts; the returned folder is the one
    // the log must name.
    const fs::path packages = installSimulator();
    fs::create_directories(folders.roaming() / "InsideSystems");
    writeFile(folders.roaming() / "InsideSystems" / "RealTraffic.jar", "jar");

    ChildProcess program(MORVANE_EXECUTABLE, folders.work());
    // The checks below do not wait, so their lines must already be in the log when this one
    // appears.
    ASSERT_TRUE(waitFor([&] { return logHas("RealTraffic detected at this PC\r\n"); }, 20s));
    // With the line end included, a longer path that merely starts with this folder does not
    // match.
    EXPECT_TRUE(logHas("PROGRAM_INSTALL_PATH=" + folders.work().string() + "\r\n"));
    EXPECT_TRUE(logHas("UserCfg.opt: InstalledPackagesPath=" + packages.string() + "\r\n"));
    EXPECT_TRUE(logHas("MSFS_INSTALL_PATH=" + packages.string() + "\r\n"));
    EXPECT_FALSE(logHas("failed?"));
    EXPECT_FALSE(logHas("Error"));
    EXPECT_TRUE(fs::is_directory(folders.work() / "airports" / "learned" / "stock"));
    EXPECT_FALSE(fs::exists(folders.work() / "input" / "temp2.xml"));
    EXPECT_TRUE(program.running());
    close(program);
    EXPECT_TRUE(logHas("Exiting: USER CLOSED SIM"));
}

TEST_F(ConfigurationRun, WithoutAnInstallationShowsError150AndKeepsRunning)
{
    ChildProcess program(MORVANE_EXECUTABLE, folders.work());
    ASSERT_TRUE(waitFor(
        [&] {
            return logHas("Error 150: No install path detected, type full path to your Community "
                          "folder above, and press Enter\r\n");
        },
        20s));
    EXPECT_TRUE(logHas("No UserCfg.opt found?"));
    // A user error leaves the program open; a system error would request its exit at once.
    EXPECT_FALSE(waitFor([&] { return logHas("Exiting"); }, 1s));
    EXPECT_TRUE(program.running());
    // Closing comes after the look for "Exiting", because it writes a line with that word itself.
    close(program);
    EXPECT_TRUE(logHas("Exiting: USER CLOSED SIM"));
}

} // namespace
