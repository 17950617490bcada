#include "shell/exit_restart.h"

#include "foundation/errors.h"
#include "foundation/log.h"
#include "platform/ui/window.h"
#include "shell/app_messages.h"
#include "shell/status_line.h"

#include <chrono>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include <fmt/format.h>

std::atomic<bool> exitRequested{false};
std::atomic<ExitReason> exitReason{ExitReason::NOT_YET_SET};
std::atomic<bool> userClosed{false};
std::atomic<bool> restarting{false};
std::atomic<bool> startUpPhase{true};
std::atomic<int32_t> workerCount{0};

namespace {

std::mutex exitWorkerMutex;
std::thread exitWorker;

constexpr int workerWaitSteps = 61;
constexpr auto workerWaitStep = std::chrono::milliseconds(100);

const std::unordered_map<ExitReason, std::string_view>& lf_exitReasonTexts()
{
    static const std::unordered_map<ExitReason, std::string_view> texts{
        {ExitReason::NOT_YET_SET, "NOT_YET_SET"},
        {ExitReason::SIM_WAS_CLOSED, "SIM WAS CLOSED"},
        {ExitReason::RESTART, "RESTART"},
        {ExitReason::RESTART_IPP, "RESTART_IPP"},
        {ExitReason::USER_CLOSED_SIM, "USER CLOSED SIM"},
        {ExitReason::SYSTEM_ERROR, "SYSTEM ERROR"},
    };
    return texts;
}

void lf_waitForOtherWorkers()
{
    for (int step = 0; step < workerWaitSteps && workerCount.load() > 1; ++step)
        std::this_thread::sleep_for(workerWaitStep);
}

void lf_finalExitSteps()
{
    const ExitReason reason = exitReason.load();
    gf_log(fmt::format("Exiting: {}", gf_exitReasonText(reason)));
    if (reason == ExitReason::RESTART)
        gf_showStatus("Prepare for a restart ...", true);
    if (reason == ExitReason::SYSTEM_ERROR)
        std::this_thread::sleep_for(std::chrono::seconds(5));
    if (reason == ExitReason::USER_CLOSED_SIM) {
        gf_log(fmt::format("User closed {}", "Morvane"));
        userClosed = true;
    }
    restarting = reason == ExitReason::RESTART || reason == ExitReason::RESTART_IPP;
    lf_waitForOtherWorkers();
}

// The exit worker's thread body.
void FinalExit(int32_t)
{
    ++workerCount;
    bool completed = false;
    try {
        lf_finalExitSteps();
        completed = true;
    } catch (...) {
        gf_reportException("FinalExit");
    }
    // After a failure the program still ends: the window could otherwise never be closed.
    if (ui::gf_mainWindowExists())
        ui::gf_post(completed && restarting ? app_messages::startUp : app_messages::finalExit);
    --workerCount;
}

} // namespace

std::string_view gf_exitReasonText(ExitReason reason) { return lf_exitReasonTexts().at(reason); }

void gf_requestExit(ExitReason reason, int32_t delaySeconds)
{
    if (exitRequested.exchange(true))
        return;
    exitReason = reason;
    const std::lock_guard lock(exitWorkerMutex);
    if (exitWorker.joinable())
        exitWorker.join();
    exitWorker = std::thread(FinalExit, delaySeconds);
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
