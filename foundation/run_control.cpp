#include "foundation/run_control.h"

#include <string_view>
#include <unordered_map>

std::atomic<bool> exitRequested{false};
std::atomic<ExitReason> exitReason{ExitReason::NOT_YET_SET};
std::atomic<bool> userClosed{false};
std::atomic<bool> restarting{false};
std::atomic<bool> startUpPhase{true};
std::atomic<int32_t> workerCount{0};

namespace {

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

} // namespace

std::string_view gf_exitReasonText(ExitReason reason) { return lf_exitReasonTexts().at(reason); }
