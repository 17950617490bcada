/*
 * Turns UTC time into weekday and half-hour slots and does the arithmetic on them across the ends
 * of the day and the week. Weekdays compare as plain numbers except for the pair of Sunday and
 * Monday, where the week wraps. The distance asks the order function which slot is later and then
 * corrects for the same pair, so the two must keep treating it alike. The shared slot only gets
 * its start value here.
 */
#include "foundation/week_slots.h"

#include "foundation/clock.h"
#include "foundation/log.h"

#include <array>
#include <ctime>
#include <stdexcept>
#include <string_view>

#include <fmt/format.h>

static_assert(std::atomic<WeekSlot>::is_always_lock_free);

std::atomic<WeekSlot> currentSlot{WeekSlot{}};

namespace {

constexpr int32_t halfHoursPerDay = 48;
constexpr int32_t lastHalfHour = halfHoursPerDay - 1;
constexpr int32_t halfHoursPerWeek = 7 * halfHoursPerDay;
constexpr int32_t monday = 1;
constexpr int32_t sunday = 7;

// 1..7 for "Mon" ... "Sun"; any other text is logged and gives 0.
int32_t lf_decodeDay(std::string_view text)
{
    // The position decides the number: "Wed" is at index 2 and gives 3.
    constexpr std::array<std::string_view, 7> days{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    for (std::size_t i = 0; i < days.size(); ++i) {
        if (text == days[i])
            return static_cast<int32_t>(i) + 1;
    }
    gf_log(fmt::format("lf_decodeDay ?  {}", text));
    return 0;
}

int32_t lf_halfHourOf(std::time_t seconds)
{
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    // 17:45 gives 2 * 17 + 1 = 35.
    return (2 * utc.tm_hour + (utc.tm_min >= 30 ? 1 : 0)) % halfHoursPerDay;
}

} // namespace

uint64_t WeekSlot::packed() const
{
    // Each part goes through uint32_t first; a negative weekday widened directly would fill the
    // high half with ones and destroy the half-hour.
    return (static_cast<uint64_t>(static_cast<uint32_t>(halfHour)) << 32) |
           static_cast<uint32_t>(weekday);
}

WeekSlot WeekSlot::unpack(uint64_t packed)
{
    return {static_cast<int32_t>(static_cast<uint32_t>(packed)),
            static_cast<int32_t>(static_cast<uint32_t>(packed >> 32))};
}

std::string WeekSlot::toString() const { return fmt::format("day={} hh={}", weekday, halfHour); }

bool HalfHourSet::contains(int32_t halfHour) const
{
    // The range is tested before the shift, because shifting by a negative count or by 64 and more
    // is undefined.
    if (halfHour < 0 || halfHour >= halfHoursPerDay)
        return false;
    return (bits >> halfHour) & 1U;
}

void HalfHourSet::insert(int32_t halfHour)
{
    if (halfHour < 0 || halfHour >= halfHoursPerDay)
        return;
    bits |= uint64_t{1} << halfHour;
}

int32_t gf_nowHalfHour() { return lf_halfHourOf(gf_now()); }

WeekSlot gf_nowSlot()
{
    // The clock is read once for both parts, so midnight cannot fall between them and pair the old
    // weekday with half-hour 0.
    const std::time_t now = gf_now();
    return {lf_decodeDay(gf_utcTimeText(now).substr(0, 3)), lf_halfHourOf(now)};
}

const std::string& gf_weekdayName(int32_t weekday)
{
    static const std::array<std::string, 8> names{"wrong day", "Monday",   "Tuesday",
                                                  "Wednesday", "Thursday", "Friday",
                                                  "Saturday",  "Sunday"};
    if (weekday < monday || weekday > sunday)
        return names[0];
    return names[static_cast<std::size_t>(weekday)];
}

int32_t gf_weekdayAfter(int32_t weekday) { return weekday == sunday ? monday : weekday + 1; }

int32_t gf_weekdayBefore(int32_t weekday) { return weekday == monday ? sunday : weekday - 1; }

WeekSlot gf_slotBefore(const WeekSlot& slot, int32_t fit)
{
    const int32_t halfHour = slot.halfHour - fit;
    // At most one day is borrowed: Monday half-hour 3 with fit 5 gives -2, which becomes Sunday
    // half-hour 46.
    const WeekSlot target = halfHour >= 0 ? WeekSlot{slot.weekday, halfHour}
                                          : WeekSlot{gf_weekdayBefore(slot.weekday),
                                                     halfHour + halfHoursPerDay};
    // With fit 60 from half-hour 3 the borrowed day still leaves -9, and a negative fit can pass
    // 47; both end here.
    if (target.halfHour < 0 || target.halfHour > lastHalfHour)
        throw std::out_of_range(fmt::format("half-hour {} outside 0..47", target.halfHour));
    return target;
}

WeekSlot gf_slotAfter(const WeekSlot& slot)
{
    if (slot.halfHour < lastHalfHour)
        return {slot.weekday, slot.halfHour + 1};
    return {gf_weekdayAfter(slot.weekday), 0};
}

bool gf_slotIsLater(const WeekSlot& a, const WeekSlot& b)
{
    // The two wrap pairs come before the plain comparison, which would put Monday (1) before
    // Sunday (7).
    if (a.weekday == monday && b.weekday == sunday)
        return true;
    if (a.weekday == sunday && b.weekday == monday)
        return false;
    if (a.weekday != b.weekday)
        return a.weekday > b.weekday;
    return a.halfHour > b.halfHour;
}

int32_t gf_slotDistance(const WeekSlot& a, const WeekSlot& b)
{
    // Equal slots make both names refer to different arguments of the same value, and the distance
    // is 0.
    const WeekSlot& later = gf_slotIsLater(a, b) ? a : b;
    const WeekSlot& earlier = gf_slotIsLater(a, b) ? b : a;
    // Wide arithmetic: slots read from files may hold any numbers.
    int64_t distance = (int64_t{later.weekday} - earlier.weekday) * halfHoursPerDay +
                       (int64_t{later.halfHour} - earlier.halfHour);
    // Monday half-hour 1 against Sunday half-hour 47 gives (1 - 7) * 48 + (1 - 47) = -334, and
    // adding 336 makes it 2.
    if (later.weekday == monday && earlier.weekday == sunday)
        distance += halfHoursPerWeek;
    return static_cast<int32_t>(distance);
}
