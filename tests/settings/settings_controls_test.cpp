// The bound controls of the settings items on the headless window backend.

#include "settings/settings_items.h"

#include "platform/ui/headless_testing.h"
#include "settings/settings_keys.h"
#include "settings/settings_load.h"
#include "tests/settings/settings_fixture.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using settings_testing::SettingsFixture;
using ui::testing::gf_controlInfo;

// Creates a few bound controls as the main window does, and applies a checkbox click to LOG
// the way the window's command handler does.
class SettingsWindow : public ui::WindowHandler {
public:
    void onCreate() override
    {
        LOG.createControl(652);
        WEEK.createControl(71);
        AEROWINX.createControl(652);
        // The first argument is the left edge and the second the width; the item supplies the
        // rest. LATERAL_RANGE at 217 with width 34 ends at 251, as the layout test checks.
        LATERAL_RANGE.createEdit(217, 34);
        BLOCK_CALLSIGN.createEdit(217, 100);
        unblockButton.createControl(323, 70);
    }

    // Runs on the window thread, while the tests read toggles() from their own thread, so the list
    // is guarded by mutex_. Each click adds one entry, also when LOG was not the clicked item.
    void onCommand(ui::ControlId id, ui::Command command) override
    {
        if (command != ui::Command::Clicked)
            return;
        const bool toggled = gf_onCheckboxClick(id, LOG);
        const std::lock_guard lock(mutex_);
        toggles_.push_back(toggled);
    }

    std::vector<bool> toggles() const
    {
        const std::lock_guard lock(mutex_);
        return toggles_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<bool> toggles_;
};

class ControlsTest : public SettingsFixture {
protected:
    ControlsTest()
    {
        setenv("MORVANE_UI", "headless", 1);
        // The settings are loaded before the window thread starts, so the controls are created
        // from loaded values.
        gf_registerAndLoadParameters();
        // Creating the window, running its loop and destroying it stay on one thread. The
        // constructor returns without waiting for it, so each test first calls
        // gf_waitUntilRunning.
        windowThread_ = std::thread([this] {
            if (!ui::gf_createMainWindow({"Morvane", 400, 20}, window_))
                return;
            ui::gf_runMessageLoop();
            ui::gf_destroyMainWindow();
        });
    }

    ~ControlsTest() override
    {
        // The loop has to be told to end before the join, which would otherwise keep waiting. The
        // join in turn comes before the members go: the thread uses window_, and destroying a
        // joinable std::thread ends the process.
        ui::gf_quit(0);
        windowThread_.join();
    }

    SettingsWindow window_;
    std::thread windowThread_;
};

TEST_F(ControlsTest, ControlsAreCreatedAsTheirKindsRequire)
{
    ASSERT_TRUE(ui::testing::gf_waitUntilRunning());
    const auto checkbox = gf_controlInfo(LOG.controlId);
    ASSERT_TRUE(checkbox);
    EXPECT_EQ(checkbox->kind, ui::testing::ControlKind::Checkbox);
    EXPECT_EQ(checkbox->rect, (ui::Rect{652, 149, 664, 161}));
    EXPECT_TRUE(checkbox->checked);
    EXPECT_TRUE(checkbox->enabled);
    EXPECT_FALSE(gf_controlInfo(WEEK.controlId)->checked);

    const auto edit = gf_controlInfo(LATERAL_RANGE.controlId);
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->kind, ui::testing::ControlKind::Edit);
    EXPECT_EQ(edit->rect, (ui::Rect{217, 231, 251, 247}));
    EXPECT_FALSE(edit->enabled);

    const auto button = gf_controlInfo(unblockButton.controlId);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->kind, ui::testing::ControlKind::Button);
    EXPECT_EQ(button->rect, (ui::Rect{323, 257, 393, 277}));
    EXPECT_EQ(button->text, "Unblock");
    EXPECT_FALSE(button->enabled);
}

TEST_F(ControlsTest, ClickTogglesTheCheckboxAndSavesIt)
{
    ASSERT_TRUE(ui::testing::gf_waitUntilRunning());
    ASSERT_TRUE(ui::testing::gf_click(LOG.controlId));
    EXPECT_FALSE(gf_controlInfo(LOG.controlId)->checked);
    EXPECT_FALSE(LOG.current);
    EXPECT_EQ(storedValue("LOG"), "false");
    EXPECT_TRUE(logged("LOG=false"));

    ASSERT_TRUE(ui::testing::gf_click(LOG.controlId));
    EXPECT_TRUE(gf_controlInfo(LOG.controlId)->checked);
    EXPECT_TRUE(LOG.current);
    EXPECT_EQ(storedValue("LOG"), "true");

    // A click on another control is not this item's: nothing changes.
    const auto before = testing_support::readFile(file());
    ASSERT_TRUE(ui::testing::gf_click(WEEK.controlId));
    // The two LOG clicks are reported as handled and the WEEK click is not. The handler passes
    // only LOG, so nothing flips the WEEK box: a box does not change by itself when clicked.
    EXPECT_EQ(window_.toggles(), (std::vector<bool>{true, true, false}));
    EXPECT_TRUE(LOG.current);
    EXPECT_TRUE(gf_controlInfo(LOG.controlId)->checked);
    EXPECT_FALSE(gf_controlInfo(WEEK.controlId)->checked);
    EXPECT_EQ(testing_support::readFile(file()), before);
}

TEST_F(ControlsTest, LoadPutsTheValuesIntoTheControls)
{
    ASSERT_TRUE(ui::testing::gf_waitUntilRunning());
    // The file is changed while the window is up, and LOG, which starts checked, is stored as
    // false. The second load runs on the test thread and has to carry the values over to the
    // existing controls.
    writeEntries({{"PROGRAM_VERSION", "10.8.2"},
                  {"LATERAL_RANGE", "77"},
                  {"BLOCK_CALLSIGN", "ABC123"},
                  {"AEROWINX", "true"},
                  {"LOG", "false"}});
    gf_registerAndLoadParameters();
    EXPECT_EQ(gf_controlInfo(LATERAL_RANGE.controlId)->text, "77");
    EXPECT_EQ(gf_controlInfo(BLOCK_CALLSIGN.controlId)->text, "ABC123");
    EXPECT_TRUE(gf_controlInfo(AEROWINX.controlId)->checked);
    EXPECT_FALSE(gf_controlInfo(LOG.controlId)->checked);
}

// The window thread saves on each click while another thread loads and shows the values in the
// controls: neither waits for the other while it holds the settings file.
TEST_F(ControlsTest, ClicksDuringLoadsDoNotDeadlock)
{
    ASSERT_TRUE(ui::testing::gf_waitUntilRunning());
    std::atomic<int> finished{0};
    std::thread loader([&] {
        for (int i = 0; i < 30; ++i)
            gf_registerAndLoadParameters();
        ++finished;
    });
    std::thread clicker([&] {
        for (int i = 0; i < 60; ++i)
            ui::testing::gf_click(LOG.controlId);
        ++finished;
    });
    // Threads stuck in a deadlock cannot be joined, so an ordinary failed expectation would hang
    // in the clean-up. After 60 seconds the process ends at once, without running destructors.
    if (!testing_support::waitFor([&] { return finished == 2; }, std::chrono::seconds(60))) {
        std::fputs("settings load and checkbox clicks deadlocked\n", stderr);
        std::_Exit(1);
    }
    loader.join();
    clicker.join();
    // How the loads and clicks interleave is open, so the test expects no particular value, only
    // that the file and the item in memory agree at the end.
    EXPECT_EQ(storedValue("LOG"), LOG.current ? "true" : "false");
}

} // namespace
