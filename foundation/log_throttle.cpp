/*
 * Lets a limited number of log lines through per period and counts the refused ones. The count
 * outlives the period, so gf_logThrottled can report it with the first line of the next one.
 */
#include "foundation/log_throttle.h"

#include "foundation/log.h"

#include <fmt/format.h>

LogThrottle::LogThrottle(int allowance, Clock::duration period)
    : allowance_(allowance), period_(period)
{
}

bool LogThrottle::allow()
{
    const auto now = Clock::now();
    // With 3 lines in 60 seconds, lines at 0, 10 and 20 pass, one at 30 is counted, and one at 60
    // opens a new period.
    if (used_ == 0 || now - periodStart_ >= period_) {
        periodStart_ = now;
        used_ = 0;
    }
    if (used_ < allowance_) {
        ++used_;
        return true;
    }
    ++leftOut_;
    return false;
}

uint64_t LogThrottle::takeLeftOut()
{
    const uint64_t leftOut = leftOut_;
    leftOut_ = 0;
    return leftOut;
}

void LogThrottle::reset()
{
    // Zero makes allow start a new period, so periodStart_ need not be touched.
    used_ = 0;
    leftOut_ = 0;
}

void gf_logThrottled(LogThrottle& throttle, void (*write)(std::string_view),
                     const std::function<std::string()>& text)
{
    if (!throttle.allow())
        return;
    if (const uint64_t leftOut = throttle.takeLeftOut(); leftOut > 0)
        gf_log(fmt::format("{} more line{} like the next one {} left out", leftOut,
                           leftOut == 1 ? "" : "s", leftOut == 1 ? "was" : "were"));
    write(text());
}
