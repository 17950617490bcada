#include "foundation/clock.h"

#include "feed/realtraffic_link.h"
#include "feed/traffic_reader.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>

#include <fmt/format.h>

std::atomic<int32_t> g_trafficTick{0};

namespace {

constexpr std::array<const char*, 7> weekdayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 12> monthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Positions in the UTC time text "Tue Jan 07 09:15:02 2025".
constexpr std::size_t clockStart = 11;
constexpr std::size_t clockLength = 8;
constexpr std::size_t monthDayStart = 4;
constexpr std::size_t monthDayLength = 6;
constexpr std::size_t yearStart = 20;

// The whole seconds of the last traffic timestamp, or 0 when there is none. The timestamp comes
// from the wire: one that is not a number or that the UTC calendar cannot show counts as none.
std::time_t lf_trafficSeconds()
{
    const double seconds = std::trunc(trafficReader.lastTimestamp.load());
    constexpr double limit = 0x1p63;
    if (!(seconds >= -limit && seconds < limit))
        return 0;
    const auto time = static_cast<std::time_t>(seconds);
    std::tm utc{};
    if (gmtime_r(&time, &utc) == nullptr)
        return 0;
    return time;
}

} // namespace

std::string gf_utcTimeText(std::time_t seconds)
{
    // Formatted by hand: the C library's calendar text pads the day with a blank, not a zero.
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    // The year is widened first: far times have a tm_year close to the largest int.
    return fmt::format("{} {} {:02} {:02}:{:02}:{:02} {:04}", weekdayNames.at(utc.tm_wday),
                       monthNames.at(utc.tm_mon), utc.tm_mday, utc.tm_hour, utc.tm_min,
                       utc.tm_sec, static_cast<int64_t>(utc.tm_year) + 1900);
}

std::time_t gf_now()
{
    if (rtProfessional.load()) {
        const std::time_t traffic = lf_trafficSeconds();
        if (traffic != 0)
            return traffic;
    }
    return std::time(nullptr);
}

std::string gf_trafficClockText()
{
    return gf_utcTimeText(gf_now()).substr(clockStart, clockLength);
}

std::string gf_utcClockText()
{
    return gf_utcTimeText(std::time(nullptr)).substr(clockStart, clockLength);
}

int64_t gf_systemTime100ns()
{
    using namespace std::chrono;
    return duration_cast<duration<int64_t, std::ratio<1, 10'000'000>>>(
               system_clock::now().time_since_epoch())
        .count();
}

std::string gf_dateText()
{
    const std::string text = gf_utcTimeText(std::time(nullptr));
    return text.substr(monthDayStart, monthDayLength) + ", " + text.substr(yearStart, 4);
}
