/*
 * Passes the window's events on to the code that serves them and keeps no state of its own. Two
 * application messages frame the run: one launches the start-up worker, the other saves the window
 * position, closes the log and ends the message loop.
 */
#include "shell/main_window.h"

#include "foundation/log.h"
#include "foundation/run_control.h"
#include "foundation/status_line.h"
#include "shell/app_messages.h"
#include "shell/settings_controls.h"
#include "shell/startup_worker.h"
#include "shell/window_commands.h"
#include "shell/window_paint.h"
#include "shell/window_position.h"

#include <fmt/format.h>

namespace {

// The last steps of a final exit, once the exit worker has stopped the other workers.
void lf_finalWindowSteps()
{
    // Without a window rectangle nothing is saved here.
    if (const auto outer = ui::gf_windowRect())
        gf_saveWindowPosition(*outer);
    gf_closeLog();
    ui::gf_quit(0);
}

} // namespace

void MainWindowHandler::onCreate() { gf_createControls(); }

void MainWindowHandler::onPaint(ui::Painter& painter) { gf_paintWindow(painter); }

void MainWindowHandler::onClose()
{
    gf_showStatus(fmt::format("Close window button clicked, closing {} ...", "Morvane"), false);
    // Only a request: the window is destroyed after the message loop has returned.
    gf_requestExit(ExitReason::USER_CLOSED_SIM, 0);
}

void MainWindowHandler::onCommand(ui::ControlId id, ui::Command command)
{
    if (command == ui::Command::Clicked)
        gf_onCommand(id);
    else
        gf_onEditEnter(id);
}

void MainWindowHandler::onAppMessage(unsigned message)
{
    if (message == app_messages::startUp)
        gf_startStartUpWorker();
    else if (message == app_messages::finalExit)
        lf_finalWindowSteps();
}
