#include "foundation/clock.h"

#include <array>

#include <fmt/format.h>

namespace {

constexpr std::array<const char*, 7> weekdayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> monthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

} // namespace

std::string gf_utcTimeText(std::time_t seconds)
{
    // Formatted by hand: the C library's calendar text pads the day with a blank, not a zero.
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    return fmt::format("{} {} {:02} {:02}:{:02}:{:02} {:04}", weekdayNames.at(utc.tm_wday),
                       monthNames.at(utc.tm_mon), utc.tm_mday, utc.tm_hour, utc.tm_min,
                       utc.tm_sec, utc.tm_year + 1900);
}
