/*
 * Holds the shared exit state and the wait that an exit can interrupt. gf_exitPending joins two
 * process-wide flags with the calling thread's stop token, and gf_sleepUnlessExit asks it between
 * short sleeps. The token is thread-local, so a thread has to bind its own.
 */
#include "foundation/run_control.h"

#include <algorithm>
#include <string_view>
#include <thread>
#include <unordered_map>

std::atomic<bool> exitRequested{false};
std::atomic<ExitReason> exitReason{ExitReason::NOT_YET_SET};
std::atomic<bool> userClosed{false};
std::atomic<bool> restarting{false};
std::atomic<bool> startUpPhase{true};
std::atomic<int32_t> workerCount{0};

namespace {

// Until a token is bound this one has no stop state and never reports a request.
thread_local std::stop_token threadStop;
constexpr auto sleepStep = std::chrono::milliseconds(10);

const std::unordered_map<ExitReason, std::string_view>& lf_exitReasonTexts()
{
    // A new ExitReason needs an entry here, since gf_exitReasonText throws for a missing one.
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

} // namespace

bool gf_exitPending()
{
    return exitRequested.load() || userClosed.load() || threadStop.stop_requested();
}

void gf_bindStopRequest(std::stop_token stop) { threadStop = std::move(stop); }

bool gf_sleepUnlessExit(std::chrono::milliseconds time)
{
    // A fixed end time keeps late wake-ups from adding up; 25 ms is slept as about 10, 10 and 5.
    const auto until = std::chrono::steady_clock::now() + time;
    while (!gf_exitPending()) {
        const auto left = until - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return false;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(sleepStep, left));
    }
    return true;
}

std::string_view gf_exitReasonText(ExitReason reason) { return lf_exitReasonTexts().at(reason); }
