#pragma once
// The main window on the headless backend with its settings controls, over temporary program
// folders and a loaded parameters.xml, for the tests of the controls and commands. The fields
// are filled and enabled as the start-up configuration leaves them.

#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/wait_scale.h"
#include "foundation/window_state.h"
#include "platform/ui/headless_testing.h"
#include "settings/settings_keys.h"
#include "settings/settings_load.h"
#include "shell/exit_restart.h"
#include "shell/main_window.h"
#include "tests/settings/settings_fixture.h"
#include "tests/support/test_support.h"

namespace window_testing {

// The program's window handler; application messages (such as the start-up a restart posts) are
// only recorded, so no start-up worker runs.
class TestMainWindow : public MainWindowHandler {
public:
    void onAppMessage(unsigned message) override
    {
        const std::lock_guard lock(mutex_);
        messages_.push_back(message);
    }

    std::vector<unsigned> messages() const
    {
        const std::lock_guard lock(mutex_);
        return messages_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<unsigned> messages_;
};

class WindowFixture : public settings_testing::SettingsFixture {
protected:
    WindowFixture()
    {
        // The restarts the commands ask for count down at a twentieth of the real seconds.
        gf_setWaitScale(0.05);
        setenv("MORVANE_UI", "headless", 1);
        gf_registerAndLoadParameters();
        windowThread_ = std::thread([this] {
            if (!ui::gf_createMainWindow({"Morvane", 400, 20}, window_))
                return;
            ui::gf_runMessageLoop();
            ui::gf_destroyMainWindow();
        });
        EXPECT_TRUE(ui::testing::gf_waitUntilRunning());
    }

    ~WindowFixture() override
    {
        gf_joinExitWorker();
        ui::gf_quit(0);
        windowThread_.join();
    }

    // Every edit field shows its value and is enabled.
    static void fillFields()
    {
        for (EditIntParameter* item :
             {&LATERAL_RANGE, &MATCHING_DEPTH, &parking_percentage, &AIRPORT_RANGE,
              &AIRPORT_HEIGHT, &MAX_LIVE, &AUTO_RANGE_ABOVE_HEIGHT, &CUSTOM_MAX_PARK})
            showAndEnable(*item, [item] { gf_showIntValue(*item); });
        showAndEnable(MAX_FIT_FL, [] { gf_showFloatValue(MAX_FIT_FL); });
        for (EditStringParameter* item :
             {&BLOCK_CALLSIGN, &DESTINATION, &CALLSIGN_2_OBJECTID, &ALL_INSTALL_PATH})
            showAndEnable(*item, [item] { gf_showStringValue(*item); });
    }

    // Types the text into the field and presses Enter; true when both reached the window.
    static bool commit(ui::ControlId id, const std::string& text)
    {
        return ui::testing::gf_typeText(id, text) && ui::testing::gf_pressEnter(id);
    }

    static std::string fieldText(ui::ControlId id)
    {
        const auto info = ui::testing::gf_controlInfo(id);
        return info ? info->text : "<no control>";
    }

    static bool enabled(ui::ControlId id)
    {
        const auto info = ui::testing::gf_controlInfo(id);
        return info && info->enabled;
    }

    static std::string statusMessage()
    {
        const std::lock_guard lock(windowState.statusMutex);
        return windowState.message;
    }

    TestMainWindow window_;

private:
    template <typename Show>
    static void showAndEnable(const ParameterControl& control, Show show)
    {
        show();
        ui::gf_setEnabled(control.controlId, true);
    }

    std::thread windowThread_;
};

} // namespace window_testing
