// The real executable's settings at start: created, completed, clamped, migrated, and the
// window position rule.

#include "tests/support/child_process.h"
#include "tests/support/test_support.h"

#include <csignal>
#include <cstdlib>

#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace {

using namespace std::chrono_literals;
using testing_support::ChildProcess;
using testing_support::ProgramFolders;
using testing_support::readFile;
using testing_support::waitFor;
using testing_support::writeFile;

// Each test prepares the settings file, runs the program once and then compares two things: the
// log, which shows the value in use, and the file, which shows the value stored.
class SettingsAtStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("MORVANE_UI", "headless", 1);
        testing_support::copyReadyWorkingFolder(folders.work());
        std::filesystem::create_directories(settingsFolder());
    }

    std::filesystem::path settingsFolder() const { return folders.roaming() / "Morvane"; }
    std::filesystem::path settingsFile() const { return settingsFolder() / "parameters.xml"; }

    bool logHas(std::string_view text) const
    {
        return readFile(folders.work() / "Log.txt").find(text) != std::string::npos;
    }

    std::string storedValue(std::string_view key) const
    {
        // Read from disk at each call; a missing file or key gives an empty string.
        pugi::xml_document document;
        document.load_file(settingsFile().c_str());
        const std::string query = "/parameters/parameter[@name='" + std::string(key) + "']";
        return document.select_node(query.c_str()).node().attribute("value").value();
    }

    // Runs the program until its start-up has loaded the settings, then closes it.
    void runUntilLoaded()
    {
        ChildProcess program(MORVANE_EXECUTABLE, folders.work());
        // This text is the sign that the settings are loaded. It works because each test runs the
        // program once, with no earlier log in the folder.
        ASSERT_TRUE(waitFor([&] { return logHas("LATERAL_RANGE="); }));
        program.signal(SIGTERM);
        // The file is examined after the process has ended, so no write can still be under way.
        ASSERT_EQ(program.waitForExit(20s), 0);
    }

    ProgramFolders folders;
};

TEST_F(SettingsAtStart, FreshStartWritesEveryDefaultInOrder)
{
    // This removes the folder made in SetUp, which must still be empty: remove throws on a folder
    // with content.
    std::filesystem::remove(settingsFolder());
    runUntilLoaded();
    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(settingsFile().c_str()));
    const auto entries = document.select_nodes("/parameters/parameter");
    // The count covers the whole file, so adding or dropping a stored setting changes it.
    EXPECT_EQ(entries.size(), 48u);
    EXPECT_EQ(storedValue("PORT_NUMBER"), "10747");
    EXPECT_EQ(storedValue("MAX_LIVE"), "-1");
    EXPECT_EQ(storedValue("LATERAL_RANGE"), "40");
    EXPECT_EQ(storedValue("MAIN_WINDOW_X"), "400");
    EXPECT_EQ(storedValue("MAIN_WINDOW_Y"), "20");
}

// An out-of-range value is used clamped; the file keeps what the user typed until the item is
// next saved.
TEST_F(SettingsAtStart, OutOfRangeValuesAreClampedAndPositionLimitsReset)
{
    // The version equals the running one, so no migration alters the values under test.
    writeFile(settingsFile(), R"(<?xml version="1.0"?>
<parameters>
  <parameter name="PROGRAM_VERSION" value="10.8.2" />
  <parameter name="LATERAL_RANGE" value="500" />
  <parameter name="MAIN_WINDOW_X" value="-30000" />
  <parameter name="MAIN_WINDOW_Y" value="-29999" />
</parameters>
)");
    runUntilLoaded();
    // The line end belongs to the check: without it a value such as 1000 would match too.
    EXPECT_TRUE(logHas("LATERAL_RANGE=100\r\n"));
    EXPECT_EQ(storedValue("LATERAL_RANGE"), "500");
    // The limit lies between the two positions: -30000 is replaced by the default 400, while
    // -29999, one higher, is kept.
    EXPECT_EQ(storedValue("MAIN_WINDOW_X"), "400");
    EXPECT_EQ(storedValue("MAIN_WINDOW_Y"), "-29999");
}

TEST_F(SettingsAtStart, OlderVersionIsMigrated)
{
    writeFile(settingsFile(), R"(<?xml version="1.0"?>
<parameters>
  <parameter name="PROGRAM_VERSION" value="9.5.0" />
  <parameter name="MAX_LIVE" value="300" />
</parameters>
)");
    runUntilLoaded();
    EXPECT_TRUE(logHas("This is a version update from 9.5.0 -> 10.8.2"));
    EXPECT_EQ(storedValue("PROGRAM_VERSION"), "10.8.2");
    // The stored 300 is replaced by -1, the same value a fresh start writes, so a migration can
    // discard what the user had set.
    EXPECT_EQ(storedValue("MAX_LIVE"), "-1");
}

} // namespace
