#include "shell/process_start.h"

#include "foundation/folders.h"
#include "foundation/log.h"
#include "platform/system/instance_lock.h"
#include "platform/ui/window.h"
#include "settings/settings_keys.h"
#include "shell/app_messages.h"
#include "shell/exit_restart.h"
#include "shell/main_window.h"
#include "shell/startup_worker.h"
#include "shell/traffic_run.h"
#include "shell/window_position.h"
#include "simlink/sim_client.h"

#include <cstdio>
#include <exception>
#include <filesystem>

namespace {

constexpr int startFailed = 1;

MainWindowHandler mainWindowHandler;

bool initInstance(std::string_view title)
{
    gf_loadWindowPosition();
    const ui::WindowSpec windowSpec{std::string(title), MAIN_WINDOW_X.current, MAIN_WINDOW_Y.current};
    return ui::gf_createMainWindow(windowSpec, mainWindowHandler);
}

// On this platform the application-data folder itself may be missing on a fresh account.
void lf_createAppDataFolder()
{
    const auto& folder = paths::appDataFolder();
    if (!std::filesystem::exists(folder))
        std::filesystem::create_directories(folder);
}

int lf_runApplication()
{
    if (!initInstance("Morvane")) {
        gf_log("initInstance failed");
        std::fputs("Morvane: the main window cannot be created\n", stderr);
        return startFailed;
    }
    lf_createAppDataFolder();
    ui::gf_post(app_messages::startUp);
    int code = startFailed;
    try {
        code = ui::gf_runMessageLoop();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Morvane: %s\n", error.what());
        gf_log(error.what());
        // Every wait of the workers ends on these, so the threads below can be joined.
        userClosed = true;
        exitRequested = true;
    }
    gf_stopStartUpWorker();
    gf_joinExitWorker();
    gf_stopSimThread();
    gf_stopReaders();
    gf_joinReaders();
    ui::gf_destroyMainWindow();
    return code;
}

} // namespace

int gf_processStart()
{
    // Before anything else: a close signal in the first moments ends the program the usual way.
    ui::gf_catchCloseSignals();
    if (!gf_acquireInstanceLock("Local\\$Morvane$"))
        return -1;
    try {
        gf_openLog();
        return lf_runApplication();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Morvane: %s\n", error.what());
        gf_log(error.what());
        return startFailed;
    }
}
