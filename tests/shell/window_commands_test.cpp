// The window's checkboxes and push buttons through the headless backend: toggles with their
// hints, requests to the main loop, the simulator family switch and the scan restarts.

#include "shell/window_commands.h"

#include "engine/auto_range.h"
#include "feed/traffic_reader.h"
#include "foundation/folders.h"
#include "foundation/run_control.h"
#include "foundation/status_line.h"
#include "liveries/livery_catalogue.h"
#include "liveries/livery_scan.h"
#include "liveries/saved_scan.h"
#include "liveries/saved_scan_maker.h"
#include "parking/park_airport.h"
#include "refdata/dbase.h"
#include "shell/app_messages.h"
#include "shell/window_requests.h"
#include "startup/startup_config.h"
#include "tests/shell/window_fixture.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using testing_support::waitFor;
using ui::testing::gf_click;
using window_testing::WindowFixture;

class WindowCommandsTest : public WindowFixture {
protected:
    WindowCommandsTest() { fillFields(); }

    // Reads the mark shown in the window, not the parameter, so the tests can compare the two. A
    // control that does not exist counts as unchecked.
    static bool checked(const CheckboxParameter& item)
    {
        const auto info = ui::testing::gf_controlInfo(item.controlId);
        return info && info->checked;
    }

    // Waits until the start-up message is among those posted to the window, and gives false if it
    // does not come. The restart runs apart from the click, so what it leaves behind may be read
    // just after this returned true.
    bool restartPosted() const
    {
        return waitFor([this] {
            const auto messages = window_.messages();
            return std::find(messages.begin(), messages.end(), app_messages::startUp) !=
                   messages.end();
        });
    }
};

TEST_F(WindowCommandsTest, ButtonsAskTheMainLoopAndWaitForIt)
{
    // Push buttons start out disabled. With no callsign blocked the click gives a notice and asks
    // for nothing.
    ui::gf_setEnabled(unblockButton.controlId, true);
    ASSERT_TRUE(gf_click(unblockButton.controlId));
    EXPECT_EQ(statusMessage(), "Nothing to block or unblock...");
    EXPECT_FALSE(blockChanged);

    ASSERT_TRUE(commit(BLOCK_CALLSIGN.controlId, "KLM123"));
    // The commit above raised the flag as well; lowered here, it shows what the click does by
    // itself.
    blockChanged = false;
    ASSERT_TRUE(gf_click(unblockButton.controlId));
    EXPECT_EQ(storedValue("BLOCK_CALLSIGN"), "");
    EXPECT_EQ(statusMessage(), "no more blocking of live aircraft \"KLM123\"");
    EXPECT_TRUE(blockChanged);
    EXPECT_FALSE(enabled(unblockButton.controlId));

    ui::gf_setEnabled(rereadButton.controlId, true);
    ASSERT_TRUE(gf_click(rereadButton.controlId));
    EXPECT_TRUE(rereadRequested);
    // Disabled by the click, together with the destination field, so neither can be used again
    // while the main loop still has the request to serve.
    EXPECT_FALSE(enabled(rereadButton.controlId));
    EXPECT_FALSE(enabled(DESTINATION.controlId));

    ui::gf_setEnabled(flushStaticButton.controlId, true);
    ASSERT_TRUE(gf_click(flushStaticButton.controlId));
    EXPECT_EQ(statusMessage(), "All static parked aircraft will be removed ...");
    EXPECT_TRUE(flushStaticRequested);
    EXPECT_FALSE(enabled(flushStaticButton.controlId));
    // None of the three buttons may end or restart the run.
    EXPECT_FALSE(exitRequested);
}

TEST_F(WindowCommandsTest, SimulatorSwitchPreparesTheScansAndRestarts)
{
    fs::create_directories(paths::liveriesScanned.parent_path());
    // Put there so that its removal by the switch can be seen.
    testing_support::writeFile(paths::liveriesScanned, "<liveries/>");
    MYSIMADDON24_VERSION.set("1.2");
    ALL_INSTALL_PATH.assign("/sim/2020");
    gf_showStringValue(ALL_INSTALL_PATH);
    // Both scans start switched off, in value and in check mark, so the switch itself has to turn
    // them on.
    for (CheckboxParameter* scan : {&SCAN_AIRPORTS, &SCAN_LIVERIES}) {
        scan->current = false;
        scan->showCheckMark();
    }

    // The click takes the mark away, which selects the 2024 family. The saved scan, the path shown
    // and the add-on version belong to the simulator left behind, so the file is deleted and the
    // other two are emptied.
    ASSERT_TRUE(gf_click(MSFS_2020.controlId));
    EXPECT_FALSE(MSFS_2020.current);
    EXPECT_EQ(storedValue("MSFS_2020"), "false");
    EXPECT_EQ(statusMessage(), "Switching Simulator to MSFS 2024");
    EXPECT_TRUE(logged("Switching Simulator to MSFS 2024"));
    EXPECT_FALSE(fs::exists(paths::liveriesScanned));
    EXPECT_TRUE(catalogueRebuildRequested);
    for (const CheckboxParameter* scan : {&SCAN_AIRPORTS, &SCAN_LIVERIES}) {
        EXPECT_TRUE(scan->current) << scan->name;
        EXPECT_TRUE(checked(*scan)) << scan->name;
        EXPECT_EQ(storedValue(scan->name), "true") << scan->name;
    }
    EXPECT_EQ(fieldText(ALL_INSTALL_PATH.controlId), "");
    EXPECT_EQ(storedValue("MYSIMADDON24_VERSION"), "");
    EXPECT_EQ(exitReason, ExitReason::RESTART_IPP);
    EXPECT_TRUE(restartPosted());
}

TEST_F(WindowCommandsTest, SwitchBackToTheOlderFamilyKeepsTheAddOnPackVersion)
{
    MSFS_2020.current = false;
    // Brings the mark in line with the value set directly above, so the click starts from a
    // control that agrees with it.
    MSFS_2020.showCheckMark();
    MYSIMADDON24_VERSION.set("1.2");
    ASSERT_TRUE(gf_click(MSFS_2020.controlId));
    EXPECT_EQ(statusMessage(), "Switching Simulator to MSFS 2020");
    // Just the switch to 2024 empties this version; the way back leaves it alone.
    EXPECT_EQ(storedValue("MYSIMADDON24_VERSION"), "1.2");
    EXPECT_TRUE(restartPosted());
}

TEST_F(WindowCommandsTest, ScansSwitchedOnRestartOnlyDuringTheStartUp)
{
    startUpPhase = false;
    // The scans start switched on, so the first click turns this one off and the second on again.
    // Outside the start-up phase, switching on merely leaves a hint for the next start.
    ASSERT_TRUE(gf_click(SCAN_LIVERIES.controlId));
    EXPECT_FALSE(SCAN_LIVERIES.current);
    ASSERT_TRUE(gf_click(SCAN_LIVERIES.controlId));
    EXPECT_EQ(statusMessage(),
              "Your liveries will be scanned at the next start of Morvane, recommended after you "
              "have add/removed AI aircraft models/liveries");
    EXPECT_FALSE(catalogueRebuildRequested);
    EXPECT_FALSE(exitRequested);

    startUpPhase = true;
    // Off first: even during the start-up, switching a scan off says nothing and restarts nothing.
    ASSERT_TRUE(gf_click(SCAN_AIRPORTS.controlId));
    EXPECT_EQ(statusMessage(), "");
    EXPECT_FALSE(exitRequested);
    // Switched on while the start-up still runs, the scan cannot wait for the next start, so the
    // program restarts at once.
    ASSERT_TRUE(gf_click(SCAN_AIRPORTS.controlId));
    EXPECT_EQ(statusMessage(), "Your airports will be scanned");
    EXPECT_TRUE(logged("Your airports will be scanned"));
    EXPECT_EQ(exitReason, ExitReason::RESTART_IPP);
    EXPECT_TRUE(restartPosted());
}

// The restart after the switch empties the catalogue once the run has stopped; the next
// start-up then builds it anew from the saved scan, with the similar-model tables after it.
TEST_F(WindowCommandsTest, TheSwitchRestartEmptiesTheCatalogueForTheNextStartUp)
{
    fs::create_directories(paths::output);
    dbase.similar_types = {{"A320", "A321"}};
    scannedLiveries = gf_parseLiveryList("DLH; A320; Lufthansa A320");
    gf_writeLiveriesScanned();
    // Builds a first catalogue from the saved list. A320 has a livery and is paired with A321, so
    // A321 gets an entry in the similar-model table. Without this content the emptiness checked
    // below would prove nothing.
    ASSERT_TRUE(gf_scanLiveries(false, false, false, {}));
    ASSERT_TRUE(dbase.similarModelsWithLivery.contains("A321"));

    ASSERT_TRUE(gf_click(MSFS_2020.controlId));
    // Has to come before the checks below: the catalogue is emptied during the restart, ahead of
    // the start-up message. By then the rebuild request has been served and is down again.
    ASSERT_TRUE(restartPosted());
    EXPECT_FALSE(catalogueRebuildRequested);
    EXPECT_FALSE(liveryCatalogue.catalogueBuilt);
    EXPECT_TRUE(liveryCatalogue.byAirline.empty());
    EXPECT_TRUE(liveryCatalogue.paxByType.empty());
    EXPECT_TRUE(dbase.similarModelsWithLivery.empty());

    // The roles are swapped this time: A321 has the livery and A320 needs the similar model.
    // Anything left over from the first scan would show up as DLH.
    scannedLiveries = gf_parseLiveryList("KLM; A321; KLM A321");
    gf_writeLiveriesScanned();
    ASSERT_TRUE(gf_scanLiveries(false, false, false, {}));
    EXPECT_TRUE(liveryCatalogue.catalogueBuilt);
    EXPECT_TRUE(liveryCatalogue.byAirline.contains("KLM"));
    EXPECT_FALSE(liveryCatalogue.byAirline.contains("DLH"));
    EXPECT_EQ(dbase.similarModelsWithLivery.at("A320"), (std::vector<std::string>{"A321"}));
}

TEST_F(WindowCommandsTest, AutoRangeHandsTheRadiusBackAndForth)
{
    // Above the limit of 100, so handing it back has to clamp it just like a typed number.
    manualLateralRange = 150;
    autoRangeAt10Nm = true;
    // AUTO_RANGE starts switched on, so this click hands the radius back to the user. It applies
    // the manual value, derives 100 * 1852 = 185200 metres from it and rewrites the field.
    ASSERT_TRUE(gf_click(AUTO_RANGE.controlId));
    EXPECT_FALSE(AUTO_RANGE.current);
    EXPECT_EQ(LATERAL_RANGE.current, 100);
    EXPECT_EQ(lateralRangeMetres, 185200);
    EXPECT_EQ(fieldText(LATERAL_RANGE.controlId), "100");
    EXPECT_FALSE(autoRangeAt10Nm);
    EXPECT_TRUE(parkingParametersChanged);
    // One of the two fields is open at a time: the radius while it is set by hand, the height
    // while it is automatic.
    EXPECT_TRUE(enabled(LATERAL_RANGE.controlId));
    EXPECT_FALSE(enabled(AUTO_RANGE_ABOVE_HEIGHT.controlId));
    EXPECT_FALSE(autoRangeRequested);

    ASSERT_TRUE(commit(LATERAL_RANGE.controlId, "60"));
    // Switching on again first saves the typed 60 as the manual radius, the value a later
    // switch-off would go back to, and then asks the main loop for an automatic one.
    ASSERT_TRUE(gf_click(AUTO_RANGE.controlId));
    EXPECT_EQ(manualLateralRange, 60);
    EXPECT_TRUE(autoRangeRequested);
    EXPECT_FALSE(enabled(LATERAL_RANGE.controlId));
    EXPECT_TRUE(enabled(AUTO_RANGE_ABOVE_HEIGHT.controlId));
}

TEST_F(WindowCommandsTest, ParkingCheckboxesAskForARenewalWhileParkingIsActive)
{
    // Without an active park airport the click is saved but neither announces nor requests a
    // renewal.
    ASSERT_TRUE(gf_click(PARK_SOFT.controlId));
    EXPECT_EQ(storedValue("PARK_SOFT"), "false");
    EXPECT_EQ(statusMessage(), "");
    EXPECT_FALSE(staticRenewalRequested);

    parkingActive = true;
    // One second before the next multiple of 15. At 15 itself that multiple has just been reached,
    // so the next click announces a full 15 seconds.
    secondCounter = 14;
    ASSERT_TRUE(gf_click(PARK_SOFT.controlId));
    EXPECT_EQ(statusMessage(), "Morvane will respond in 1 second ...");
    EXPECT_TRUE(staticRenewalRequested.exchange(false));
    secondCounter = 15;
    ASSERT_TRUE(gf_click(WEEK.controlId));
    EXPECT_EQ(statusMessage(), "Morvane will respond in 15 seconds ...");
    EXPECT_TRUE(staticRenewalRequested.exchange(false));

    // Static aircraft are then not renewed, so the click must not promise a response.
    INITIAL_LOAD_ONLY.current = true;
    ASSERT_TRUE(gf_click(PARK_FAKE.controlId));
    EXPECT_EQ(statusMessage(), "");
    EXPECT_FALSE(staticRenewalRequested);
    EXPECT_TRUE(parkingParametersChanged);
}

// The status line expected after each of two clicks on one checkbox. An empty text means the line
// is emptied, not left alone.
struct HintCase {
    CheckboxParameter* item;
    std::string first;  // the status line after the first click
    std::string second; // after the second
};

TEST_F(WindowCommandsTest, CheckboxesToggleWithTheirHints)
{
    // One direction of each toggle gives the hint and the other empties the line; which click
    // comes first depends on the state the checkbox starts in. LOG has no hint and leaves the line
    // untouched, hence "before" twice.
    const std::vector<HintCase> cases{
        {&LIG_AUTOMATIC, "The liveries defined by your lfolder parameters will be scanned", ""},
        {&LIG_PRIORITIZE, "Liveries in lower lfolders that are already available will be skipped",
         ""},
        {&SUPPRESS_STUB, "", "Exclude FSLTL-liveries titles ending with _STUB from scan"},
        {&GUID_CHANGES,
         "Be aware, no more livery updates: you miss correct data for Learn, LittleNavMap, etc..",
         ""},
        {&ALWAYS_ON_TOP, "Morvane's window will remain visible", ""},
        {&AEROWINX, "Note: This mode is for Aerowinx PSX users only, please re-start Morvane", ""},
        {&INITIAL_LOAD_ONLY,
         "Initial Load Only: static parked aircraft are generated once, no renewal every 20 "
         "minutes",
         ""},
        {&COLLISION_USER_GND, "Be aware, no collision avoidance with user aircraft on the ground",
         ""},
        {&COLLISION_USER_AIR, "Be aware, no collision avoidance with user aircraft in the air", ""},
        {&COLLISION_LIVE_PARKED_GND, "",
         "Be aware, no collision avoidance with live aircraft vs parked static on the ground"},
        {&LOG, "before", "before"},
    };
    for (const HintCase& c : cases) {
        const bool was = c.item->current;
        for (const std::string& expected : {c.first, c.second}) {
            // A known text before each click tells a line that was emptied from one that was not
            // touched.
            gf_showStatus("before", false);
            ASSERT_TRUE(gf_click(c.item->controlId)) << c.item->name;
            EXPECT_EQ(statusMessage(), expected) << c.item->name;
            EXPECT_EQ(checked(*c.item), c.item->current.load()) << c.item->name;
            EXPECT_EQ(storedValue(c.item->name), c.item->current ? "true" : "false")
                << c.item->name;
            // This setting also acts on the window at once, in both directions.
            if (c.item == &ALWAYS_ON_TOP) {
                EXPECT_EQ(ui::gf_isTopmost(), ALWAYS_ON_TOP.current.load());
            }
        }
        // Two clicks must bring the value back, so later steps meet the state the test began with.
        EXPECT_EQ(c.item->current, was) << c.item->name;
    }
    EXPECT_FALSE(parkingParametersChanged) << "no park airport";
    EXPECT_FALSE(exitRequested);

    // The main loop is asked to apply the lights; the click itself just raises the request.
    ASSERT_TRUE(gf_click(NAV_LIGHTS_WHILE_PARKED.controlId));
    EXPECT_TRUE(navLightsRequested);
    parkingActive = true;
    // With a park airport active, a click on one of its settings counts as a change to its
    // parameters. The clicks above came without one and left the flag down.
    ASSERT_TRUE(gf_click(LEARN_SOFT.controlId));
    EXPECT_TRUE(parkingParametersChanged);
}

} // namespace
