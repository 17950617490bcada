// A download that never ends holds up neither a restart nor an exit: the download server answers
// everything but release/version.json, and the program is restarted from its window or ended
// by SIGTERM while it waits on that file.

#include "platform/ui/headless_testing.h"
#include "settings/settings_keys.h"
#include "shell/process_start.h"
#include "tests/support/child_process.h"
#include "tests/support/own_process.h"
#include "tests/support/test_support.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using testing_support::ChildProcess;
using testing_support::ProgramFolders;
using testing_support::readFile;
using testing_support::waitFor;

class StalledDownload : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("MORVANE_UI", "headless", 1);
        unsetenv("MORVANE_SIMULATOR");
        testing_support::copyReadyWorkingFolder(folders.work());
        testing_support::installFakeSimulator(folders);
        const auto portFile = folders.root() / "server.port";
        server = std::make_unique<ChildProcess>(
            testing_support::findOnPath("python3"), folders.root(),
            std::vector<std::string>{MORVANE_SOURCE_DIR "/tests/e2e/stalling_download_server.py",
                                     (folders.work() / "server").string(), portFile.string(),
                                     heldFile().string()});
        ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(portFile); }));
        const std::string base = "http://127.0.0.1:" + readFile(portFile);
        setenv("MORVANE_DOWNLOAD_BASE", base.c_str(), 1);
    }

    std::filesystem::path heldFile() const { return folders.root() / "version.held"; }
    bool versionRequestHeld() const { return std::filesystem::exists(heldFile()); }

    std::string log() const { return readFile(folders.work() / "Log.txt"); }
    std::size_t logCount(std::string_view text) const
    {
        const std::string all = log();
        std::size_t count = 0;
        for (auto at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
            ++count;
        return count;
    }

    ProgramFolders folders;
    std::unique_ptr<ChildProcess> server;
};

TEST_F(StalledDownload, ARestartFromTheWindowGoesOnAndTheCloseButtonEndsTheProgram)
{
    if (!testing_support::inProcessOfItsOwn())
        return;
    auto program = std::async(std::launch::async, gf_processStart);
    ASSERT_TRUE(ui::testing::gf_waitUntilRunning(20s));
    ASSERT_TRUE(waitFor([&] { return versionRequestHeld(); }, 20s)) << log();
    // Off and on again while the start-up waits: the liveries are to be scanned, by a restart.
    ASSERT_TRUE(ui::testing::gf_click(SCAN_LIVERIES.controlId));
    ASSERT_TRUE(ui::testing::gf_click(SCAN_LIVERIES.controlId));
    const bool restarted =
        waitFor([&] { return logCount("Waiting for MSFS 2020 ...") == 1; }, 30s);

    const auto closed = std::chrono::steady_clock::now();
    const bool closeServed = ui::testing::gf_pressClose();
    if (program.wait_for(10s) != std::future_status::ready) {
        // The program's threads cannot be stopped from here: end the test process.
        std::fprintf(stderr, "the program did not end within 10 s of the close button\n%s",
                     log().c_str());
        server.reset();
        std::_Exit(EXIT_FAILURE);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - closed, 10s);
    EXPECT_EQ(program.get(), 0);
    ASSERT_TRUE(restarted) << log();
    EXPECT_TRUE(closeServed);
    EXPECT_EQ(logCount("Exiting: RESTART_IPP"), 1u);
    EXPECT_EQ(logCount("Restarting after 2 seconds"), 1u);
    EXPECT_EQ(logCount("Exiting: USER CLOSED SIM"), 1u);
    // The old run ended at its update check; only the restarted one went on to the database.
    EXPECT_EQ(logCount("Program Version file not found?"), 1u);
    EXPECT_EQ(logCount("RealTraffic not detected at this PC"), 1u) << log();
}

TEST_F(StalledDownload, SigtermEndsTheProgramWithinTenSeconds)
{
    if (!testing_support::inProcessOfItsOwn())
        return;
    ChildProcess program(MORVANE_EXECUTABLE, folders.work());
    ASSERT_TRUE(waitFor([&] { return versionRequestHeld(); }, 20s)) << log();
    program.signal(SIGTERM);
    EXPECT_EQ(program.waitForExit(10s), 0) << log();
    EXPECT_EQ(logCount("Exiting: USER CLOSED SIM"), 1u);
}

} // namespace
