#pragma once
// Log lines that outside input can repeat at any rate (one per datagram) are written only a few
// times a period; the lines left out are counted, and the count is written just before the next
// line that is let through, so the log stays small and still tells how much was left out.
//
// Threads: one throttle belongs to one thread at a time (the reader whose lines it counts).

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class LogThrottle {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int defaultAllowance = 3;
    static constexpr std::chrono::seconds defaultPeriod{60};

    explicit LogThrottle(int allowance = defaultAllowance,
                         Clock::duration period = defaultPeriod);

    // True when a line may be written now: at most `allowance` lines in a period that starts with
    // the first line let through. Otherwise the line is counted as left out.
    bool allow();
    // The lines left out since the last call; 0 afterwards.
    uint64_t takeLeftOut();
    // Back to the start: no period running, nothing left out.
    void reset();

private:
    int allowance_;
    Clock::duration period_;
    Clock::time_point periodStart_{};
    int used_ = 0;
    uint64_t leftOut_ = 0;
};

// Writes the line with `write` when the throttle lets it through, after the line
// "{n} more lines like the next one were left out" when lines were left out before it. The text
// is only made when it is written.
void gf_logThrottled(LogThrottle& throttle, void (*write)(std::string_view),
                     const std::function<std::string()>& text);
