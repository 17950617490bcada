#include "shell/exit_restart.h"

#include "engine/aircraft_removal.h"
#include "engine/traffic_engine.h"
#include "feed/feed_lamps.h"
#include "feed/realtraffic_link.h"
#include "foundation/errors.h"
#include "foundation/log.h"
#include "foundation/reader_error.h"
#include "foundation/status_line.h"
#include "foundation/wait_scale.h"
#include "foundation/window_state.h"
#include "liveries/livery_catalogue.h"
#include "liveries/livery_matching.h"
#include "parking/park_airport.h"
#include "parking/park_airport_choice.h"
#include "parking/park_services.h"
#include "platform/ui/window.h"
#include "settings/settings_keys.h"
#include "shell/app_messages.h"
#include "shell/main_loop.h"
#include "shell/startup_worker.h"
#include "shell/traffic_run.h"
#include "shell/window_requests.h"
#include "simlink/flight_plans.h"
#include "simlink/received_data.h"
#include "simlink/sim_client.h"
#include "simlink/sim_outbox.h"

#include <chrono>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>

namespace {

std::mutex exitWorkerMutex;
std::thread exitWorker;

// A close that finds an exit under way counts all the same: a restart being prepared gives way
// to it. requestMutex orders the close against the end of the restart's preparation, where
// exitRequested is cleared, so that a close is never lost in between.
std::mutex requestMutex;
bool closeDuringExit = false; // under requestMutex

constexpr int workerWaitSteps = 61;
constexpr auto workerWaitStep = std::chrono::milliseconds(100);
constexpr auto startUpWorkerLook = std::chrono::milliseconds(20);

bool lf_restartReason(ExitReason reason)
{
    return reason == ExitReason::RESTART || reason == ExitReason::RESTART_IPP;
}

void lf_waitForOtherWorkers()
{
    for (int step = 0; step < workerWaitSteps && workerCount.load() > 1; ++step)
        std::this_thread::sleep_for(workerWaitStep);
}

// True when the countdown ran to its end; a new exit request or a closed window ends it early.
bool lf_restartCountdown(int32_t seconds)
{
    if (seconds <= 0)
        return true;
    gf_log(fmt::format("Restarting after {} seconds\n\n\n\n\n", seconds));
    for (int32_t i = 0; i < seconds; ++i) {
        if (gf_exitPending())
            return false;
        const int32_t left = seconds - i;
        gf_showStatus(fmt::format("Restarting after {} second{}", left, left == 1 ? "" : "s"),
                      false);
        if (gf_sleepUnlessExit(gf_fixedWait(std::chrono::seconds(1))))
            return false;
    }
    return true;
}

// A restart resets what the old run's start-up worker uses: it waits for that worker to end,
// however long its last step takes (every wait of the worker ends on the exit request).
void lf_waitForStartUpWorker()
{
    while (gf_startUpWorkerAlive())
        std::this_thread::sleep_for(startUpWorkerLook);
}

// Removes what the program put into the simulator; never beside a main-loop pass.
void lf_removeProgramObjects()
{
    const std::lock_guard pass(mainLoopPassMutex);
    gf_removeEngineAircraft();
    while (!g_removalQueue.empty()) {
        gf_queueRemove(g_removalQueue.front());
        g_removalQueue.pop_front();
    }
}

void lf_saveForFinalExit()
{
    DESTINATION.set("");
    BLOCK_CALLSIGN.set("");
    // The summaries read what the main loop fills.
    const std::lock_guard pass(mainLoopPassMutex);
    gf_logMatchingSummary();
    gf_logUnmatched();
}

// The main loop's containers are touched only by it or under the pass mutex.
void lf_forgetLiveryChoices()
{
    const std::lock_guard pass(mainLoopPassMutex);
    g_liveryChoiceCache.clear();
}

bool lf_parkAirportInUse()
{
    const std::lock_guard lock(parkAirportMutex);
    return !currentParkAirport.icao.empty();
}

void lf_restartReset(ExitReason reason)
{
    if (reason != ExitReason::RESTART_IPP) {
        for (auto* scan : {&SCAN_LIVERIES, &SCAN_AIRPORTS}) {
            scan->current = false;
            scan->save();
            scan->showCheckMark();
        }
    }
    gf_resetRunState();
    if (catalogueRebuildRequested.exchange(false)) {
        // The main loop matches from the catalogue: never beside one of its passes.
        const std::lock_guard pass(mainLoopPassMutex);
        gf_emptyLiveryCatalogue();
    }
}

// The end of a restart's preparation: from here a new request starts a new exit worker. False
// when the window was closed during the preparation: the exit stays under way.
bool lf_endRestartPreparation()
{
    const std::lock_guard lock(requestMutex);
    if (closeDuringExit)
        return false;
    exitRequested = false;
    return true;
}

bool lf_closedDuringExit()
{
    const std::lock_guard lock(requestMutex);
    return closeDuringExit;
}

// The window was closed while a restart was being prepared: the program ends instead, as the
// close asked.
void lf_giveUpRestart()
{
    gf_log(fmt::format("The restart is given up: {} was closed", "Morvane"));
    gf_log(fmt::format("User closed {}", "Morvane"));
    userClosed = true;
    restarting = false;
    lf_saveForFinalExit();
}

// The steps of an exit, in their order; true when a restart is to follow.
bool lf_exitSteps(int32_t delay)
{
    const ExitReason reason = exitReason.load();
    gf_log(fmt::format("Exiting: {}", gf_exitReasonText(reason)));
    if (reason == ExitReason::RESTART)
        gf_showStatus("Prepare for a restart ...", true);
    gf_stopReaders();
    std::this_thread::sleep_for(gf_fixedWait(std::chrono::milliseconds(500)));
    lf_removeProgramObjects();
    std::this_thread::sleep_for(gf_fixedWait(std::chrono::seconds(1)));
    gf_closeRealTrafficLink();
    if (reason == ExitReason::SYSTEM_ERROR)
        std::this_thread::sleep_for(gf_fixedWait(std::chrono::seconds(5)));
    if (reason == ExitReason::USER_CLOSED_SIM) {
        gf_log(fmt::format("User closed {}", "Morvane"));
        userClosed = true;
    }
    gf_requestSimThreadStop();
    lf_forgetLiveryChoices();
    gf_removeFlightPlanFolder();
    restarting = lf_restartReason(reason);
    if (!restarting)
        lf_saveForFinalExit();
    if (lf_parkAirportInUse()) {
        const std::lock_guard pass(mainLoopPassMutex);
        gf_removeAllParked();
    }
    lf_waitForOtherWorkers();
    if (restarting && lf_closedDuringExit())
        lf_giveUpRestart();
    if (!restarting) {
        gf_serveUserStandRequest();
        const std::lock_guard pass(mainLoopPassMutex);
        g_blockedCallsigns.clear();
        return false;
    }
    // A restart starts only once the old run's threads have really ended.
    gf_stopSimThread();
    gf_joinReaders();
    lf_waitForStartUpWorker();
    gf_serveUserStandRequest();
    lf_restartReset(reason);
    if (!lf_endRestartPreparation()) {
        lf_giveUpRestart();
        g_blockedCallsigns.clear();
        return false;
    }
    return lf_restartCountdown(delay);
}

// The exit worker's thread body.
void FinalExit(int32_t delay)
{
    ++workerCount;
    bool restart = false;
    bool completed = false;
    try {
        restart = lf_exitSteps(delay);
        completed = true;
    } catch (...) {
        gf_reportException("FinalExit");
    }
    // A restart whose countdown a new request ended is given up: that request's own exit worker
    // decides. After a failure the program still ends: the window could otherwise never be
    // closed.
    const bool givenUp = completed && restarting && !restart;
    if (ui::gf_mainWindowExists() && !givenUp)
        ui::gf_post(restart ? app_messages::startUp : app_messages::finalExit);
    --workerCount;
}

} // namespace


void gf_requestExit(ExitReason reason, int32_t delaySeconds)
{
    {
        const std::lock_guard lock(requestMutex);
        if (exitRequested.exchange(true)) {
            closeDuringExit = closeDuringExit || reason == ExitReason::USER_CLOSED_SIM;
            return;
        }
        closeDuringExit = false;
    }
    exitReason = reason;
    const std::lock_guard lock(exitWorkerMutex);
    if (exitWorker.joinable())
        exitWorker.join();
    exitWorker = std::thread(FinalExit, delaySeconds);
}

void gf_resetRunState()
{
    gf_resetStatus();
    gf_resetFeedState();
    secondTick = false;
    readerError = false;
    userClosed = false;
    gf_resetMainLoopState();
    gf_storeUserAircraft({});
    rtProfessional = false;
    startUpPhase = true;
    gf_setLateralRange(LATERAL_RANGE.current);
    gf_resetSimLink();
    gf_resetTraffic();
    gf_resetWindowPanels();
    exitReason = ExitReason::NOT_YET_SET;
}

void gf_joinExitWorker()
{
    const std::lock_guard lock(exitWorkerMutex);
    if (exitWorker.joinable())
        exitWorker.join();
}

void gf_reportException(std::string_view routine)
{
    const auto reportAndExit = [routine](const std::exception& error) {
        gf_showError(fmt::format("{}: {}", routine, error.what()));
        gf_requestExit(ExitReason::SYSTEM_ERROR, 0);
    };
    try {
        throw;
    } catch (const vtm::UserErrorException& error) {
        gf_showError(error.what());
    } catch (const fmt::format_error& error) {
        gf_showError(fmt::format("std::format error: {}", error.what()));
    } catch (const std::exception& error) {
        reportAndExit(error);
    } catch (...) {
        gf_showError("Unknown exception");
    }
}
