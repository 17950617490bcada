// The whole program in this process with the headless window, used the way a user does: a
// checkbox clicked, a number and a callsign typed with Enter, then the close button; and started
// with a saved liveries scan, whose catalogue the window shows. Each test runs in its own
// process, so the program's single-instance lock and log are this test's own.

#include "liveries/saved_scan_maker.h"
#include "platform/ui/headless_testing.h"
#include "settings/settings_keys.h"
#include "shell/process_start.h"
#include "tests/support/own_process.h"
#include "tests/support/test_support.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace {

using namespace std::chrono_literals;
using testing_support::ProgramFolders;
using testing_support::readFile;
using testing_support::waitFor;

class WindowUse : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("MORVANE_UI", "headless", 1);
        unsetenv("MORVANE_SIMULATOR");
        testing_support::copyReadyWorkingFolder(folders.work());
        // With an installation the start-up goes on until it waits for the (absent) simulator.
        testing_support::installFakeSimulator(folders);
    }

    // A test that stopped early still closes the program, so that the process can end.
    void TearDown() override
    {
        if (program.valid())
            closeProgram();
    }

    void startProgram() { program = std::async(std::launch::async, gf_processStart); }

    // The close button, as the user presses it; the program's exit code.
    int closeProgram()
    {
        ui::testing::gf_pressClose();
        if (program.wait_for(60s) != std::future_status::ready) {
            // The program's threads cannot be stopped from here: end the test process.
            std::fputs("the program did not end after the close button\n", stderr);
            std::_Exit(EXIT_FAILURE);
        }
        return program.get();
    }

    bool logHas(std::string_view text) const
    {
        return readFile(folders.work() / "Log.txt").find(text) != std::string::npos;
    }

    std::filesystem::path settingsFile() const
    {
        return folders.roaming() / "Morvane" / "parameters.xml";
    }

    std::string storedValue(std::string_view key) const
    {
        pugi::xml_document document;
        document.load_file(settingsFile().c_str());
        const std::string query = "/parameters/parameter[@name='" + std::string(key) + "']";
        return document.select_node(query.c_str()).node().attribute("value").value();
    }

    static bool typeAndEnter(const ParameterControl& field, std::string_view text)
    {
        return ui::testing::gf_typeText(field.controlId, text) &&
               ui::testing::gf_pressEnter(field.controlId);
    }

    ProgramFolders folders;
    std::future<int> program;
};

TEST_F(WindowUse, ClicksAndTypedValuesReachTheSettingsFileAndTheLog)
{
    if (!testing_support::inProcessOfItsOwn())
        return;
    startProgram();
    ASSERT_TRUE(ui::testing::gf_waitUntilRunning(20s));
    ASSERT_TRUE(waitFor([&] { return logHas("LATERAL_RANGE="); }, 20s));
    // The controls are enabled by then; the start-up now waits for the simulator.
    ASSERT_TRUE(waitFor([&] { return logHas("Waiting for MSFS 2020 ..."); }, 20s));
    ASSERT_EQ(storedValue("NAV_LIGHTS_WHILE_PARKED"), "true");
    ASSERT_EQ(storedValue("AUTO_RANGE"), "true");

    EXPECT_TRUE(ui::testing::gf_click(NAV_LIGHTS_WHILE_PARKED.controlId));
    EXPECT_EQ(storedValue("NAV_LIGHTS_WHILE_PARKED"), "false");

    // The radius is typed once the automatic radius is off.
    EXPECT_FALSE(ui::testing::gf_controlInfo(LATERAL_RANGE.controlId)->enabled);
    EXPECT_TRUE(ui::testing::gf_click(AUTO_RANGE.controlId));
    EXPECT_EQ(storedValue("AUTO_RANGE"), "false");
    EXPECT_TRUE(typeAndEnter(LATERAL_RANGE, "50"));
    EXPECT_EQ(storedValue("LATERAL_RANGE"), "50");
    EXPECT_EQ(ui::testing::gf_controlInfo(LATERAL_RANGE.controlId)->text, "50");

    EXPECT_TRUE(typeAndEnter(BLOCK_CALLSIGN, "dlh4tw"));
    EXPECT_EQ(storedValue("BLOCK_CALLSIGN"), "DLH4TW");
    EXPECT_TRUE(logHas("live aircraft with callsign \"DLH4TW\" will be blocked"));
    // Every saved setting is logged as it is stored.
    for (const char* line : {"NAV_LIGHTS_WHILE_PARKED=false", "AUTO_RANGE=false",
                             "LATERAL_RANGE=50", "BLOCK_CALLSIGN=DLH4TW"})
        EXPECT_TRUE(logHas(line)) << line;

    EXPECT_EQ(closeProgram(), 0);
    EXPECT_EQ(storedValue("LATERAL_RANGE"), "50") << "the exit keeps what was typed";
    EXPECT_EQ(storedValue("NAV_LIGHTS_WHILE_PARKED"), "false");
    EXPECT_EQ(storedValue("BLOCK_CALLSIGN"), "") << "a final exit unblocks";
    EXPECT_EQ(storedValue("HELICOPTERS"), "true")
        << "the installation has a livery of every category";
}

// The start-up reads the saved scan instead of scanning, builds the catalogue, logs its summary,
// shows the livery count and switches off the traffic of a category without liveries.
TEST_F(WindowUse, ASavedScanGivesTheCatalogueAndTheLiveryCount)
{
    if (!testing_support::inProcessOfItsOwn())
        return;
    std::filesystem::create_directories(settingsFile().parent_path());
    testing_support::writeFile(settingsFile(), R"(<?xml version="1.0"?>
<parameters>
  <parameter name="SCAN_LIVERIES" value="false" />
  <parameter name="SCAN_AIRPORTS" value="false" />
</parameters>
)");
    testing_support::writeFile(folders.root() / "liveries.txt", R"(
        KLM; B738; KLM Boeing 737-800; PH-BXA
        KLM; B77W; KLM Boeing 777-300ER
        MPH; B744; Martinair Boeing 747-400F; ; cargo
        PVT; C172; Private Cessna 172)");
    gf_makeSavedScan(folders.root() / "liveries.txt",
                     folders.work() / "output" / "LiveriesScanned.xml");

    startProgram();
    ASSERT_TRUE(ui::testing::gf_waitUntilRunning(20s));
    ASSERT_TRUE(waitFor([&] { return logHas("Waiting for MSFS 2020 ..."); }, 30s))
        << readFile(folders.work() / "Log.txt");
    const std::string log = readFile(folders.work() / "Log.txt");
    for (const char* lines :
         {"No scan done, 4 liveries read from output/LiveriesScanned.xml\r\n",
          "3 airlines, 3 pax aircraft models and 1 cargo aircraft models\r\n",
          "Category Light: 1 pax liverie\r\n  C172\r\n",
          "Category Heavy: 1 pax liverie and 1 cargo liverie\r\n  B744,B77W\r\n",
          "Category Rotorcraft: No livery found\r\n"})
        EXPECT_NE(log.find(lines), std::string::npos) << lines << log;
    EXPECT_EQ(log.find("Error"), std::string::npos) << log;

    const auto paint = ui::testing::gf_paintNow();
    ASSERT_TRUE(paint);
    EXPECT_TRUE(paint->findText("# liveries: 4"));
    EXPECT_EQ(storedValue("HELICOPTERS"), "false");
    EXPECT_FALSE(ui::testing::gf_controlInfo(HELICOPTERS.controlId)->enabled);
    EXPECT_TRUE(ui::testing::gf_controlInfo(LIGHT_AIRCRAFT.controlId)->enabled);
    EXPECT_EQ(closeProgram(), 0);
}

} // namespace
