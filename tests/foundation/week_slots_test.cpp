/*
 * Checks the clock texts, the choice between system time and traffic time, and the arithmetic on
 * half-hour slots of the week. Tests of the current time either set the feed's globals, which
 * makes the result fixed, or compare with the system clock through a helper that retries when the
 * second changes. The slot tests work on plain values, apart from one that stores into the shared
 * current slot. Weekdays run from 1 for Monday to 7 for Sunday, and half hours from 0 to 47.
 */
#include "feed/realtraffic_link.h"
#include "feed/traffic_reader.h"
#include "foundation/clock.h"
#include "foundation/week_slots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <functional>
#include <limits>
#include <string>

namespace {

// Monday 2025-01-06 00:00:00 UTC.
constexpr std::time_t mondayMidnight = 1736121600;
constexpr std::time_t day = 86400;

// Runs the check with the system clock's seconds read before and after; retries while a second
// boundary falls between them, so the check sees the same second as the code under test.
template <typename Result>
void expectAtSystemSecond(const std::function<Result()>& call,
                          const std::function<Result(std::time_t)>& expected)
{
    // If the second changed during the call, the result may belong to either one, so it is
    // discarded unchecked. Only a pass within one second is compared, and it ends the loop before
    // the failure below.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const std::time_t before = std::time(nullptr);
        const Result result = call();
        if (std::time(nullptr) == before) {
            EXPECT_EQ(result, expected(before));
            return;
        }
    }
    FAIL() << "the system clock kept changing its second";
}

// The feed level and the timestamp are globals that gf_now reads, so they are reset after each
// test; otherwise a replayed time would leak into later tests.
class TimeRule : public testing::Test {
protected:
    void TearDown() override { setFeed(false, 0.0); }
    static void setFeed(bool professional, double timestamp)
    {
        rtProfessional = professional;
        trafficReader.lastTimestamp = timestamp;
    }
};

TEST(UtcTimeText, FixedFormWithZeroPaddedDay)
{
    // The day is padded with a zero, where the standard asctime uses a blank. The last row is the
    // largest time whose year still fits a 32-bit tm_year: 2147483647 + 1900 = 2147485547.
    const struct {
        std::time_t seconds;
        const char* text;
    } cases[] = {
        {0, "Thu Jan 01 00:00:00 1970"},
        {1736241302, "Tue Jan 07 09:15:02 2025"},
        {-1, "Wed Dec 31 23:59:59 1969"},
        {1709251199, "Thu Feb 29 23:59:59 2024"},
        {4102444800, "Fri Jan 01 00:00:00 2100"},
        {67768036191676799, "Wed Dec 31 23:59:59 2147485547"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gf_utcTimeText(c.seconds), c.text) << c.seconds;
}

TEST_F(TimeRule, NowFollowsTheTrafficTimestampOnlyAtTheProfessionalLevel)
{
    const double replayed = 1000000000.75; // Sun Sep 09 01:46:40 2001
    const double none = std::numeric_limits<double>::quiet_NaN();
    const double huge = 1e300;
    // A timestamp counts only if it is still positive as whole seconds, so 0.5 is passed over like
    // 0. 1e17 would fit a 64-bit time_t, but its year would no longer fit a tm, and 1e300 and NaN
    // have no integer value at all.
    const struct {
        bool professional;
        double timestamp;
        bool followsTimestamp;
    } cases[] = {
        {true, replayed, true},  {false, replayed, false}, {true, 0.0, false},
        {true, 0.5, false},      {true, -0.5, false},      {true, none, false},
        {true, huge, false},     {true, -huge, false},     {true, 1e17, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.professional << " " << c.timestamp);
        setFeed(c.professional, c.timestamp);
        if (c.followsTimestamp) {
            EXPECT_EQ(gf_now(), 1000000000);
            EXPECT_EQ(gf_trafficClockText(), "01:46:40");
            continue;
        }
        expectAtSystemSecond<std::time_t>(gf_now, [](std::time_t now) { return now; });
    }
}

TEST_F(TimeRule, SystemClockTextsIgnoreTheTrafficTimestamp)
{
    // A traffic time in 2001 makes any mix-up of the two clocks show in the texts.
    setFeed(true, 1000000000.0);
    expectAtSystemSecond<std::string>(gf_utcClockText, [](std::time_t now) {
        return gf_utcTimeText(now).substr(11, 8);
    });
    // Cuts the expected date out of the fixed form: "Tue Jan 07 09:15:02 2025" gives "Jan 07,
    // 2025".
    expectAtSystemSecond<std::string>(gf_dateText, [](std::time_t now) {
        const std::string text = gf_utcTimeText(now);
        return text.substr(4, 6) + ", " + text.substr(20, 4);
    });
    expectAtSystemSecond<std::string>(gf_trafficClockText,
                                      [](std::time_t) { return std::string("01:46:40"); });
}

TEST_F(TimeRule, SlotOfNowAtHalfHourBoundariesAndOnEveryWeekday)
{
    // The half hour is twice the hour, plus one from minute 30 on: 08:45 gives 2 * 8 + 1 = 17. The
    // rows one second before a boundary show that nothing is rounded up.
    const struct {
        std::time_t seconds;
        WeekSlot slot;
        const char* clock;
    } cases[] = {
        {mondayMidnight, {1, 0}, "00:00:00"},
        {mondayMidnight + 29 * 60 + 59, {1, 0}, "00:29:59"},
        {mondayMidnight + 30 * 60, {1, 1}, "00:30:00"},
        {mondayMidnight + 12 * 3600 + 30 * 60, {1, 25}, "12:30:00"},
        {mondayMidnight + day - 1, {1, 47}, "23:59:59"},
        {mondayMidnight + day, {2, 0}, "00:00:00"},
        {mondayMidnight + 2 * day + 3600, {3, 2}, "01:00:00"},
        {mondayMidnight + 3 * day + 8 * 3600 + 45 * 60, {4, 17}, "08:45:00"},
        {mondayMidnight + 4 * day, {5, 0}, "00:00:00"},
        {mondayMidnight + 5 * day, {6, 0}, "00:00:00"},
        {mondayMidnight + 7 * day - 1, {7, 47}, "23:59:59"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        setFeed(true, static_cast<double>(c.seconds));
        EXPECT_EQ(gf_nowSlot(), c.slot);
        EXPECT_EQ(gf_nowHalfHour(), c.slot.halfHour);
        EXPECT_EQ(gf_trafficClockText(), c.clock);
    }
}

TEST(WeekSlot, TextPackingAndTheSharedSlot)
{
    const WeekSlot slot{3, 17};
    EXPECT_EQ(slot.toString(), "day=3 hh=17");
    EXPECT_EQ(WeekSlot{}.toString(), "day=0 hh=0");
    EXPECT_EQ(slot.packed(), (uint64_t{17} << 32) | 3);
    EXPECT_EQ(WeekSlot::unpack(slot.packed()), slot);
    // The weekday takes the low 32 bits. A negative one must be narrowed to 32 bits before it is
    // combined, or its sign bits would overwrite the half hour above it.
    EXPECT_EQ(WeekSlot::unpack(WeekSlot{-1, 47}.packed()), (WeekSlot{-1, 47}));

    // Expects the default value, so no earlier test in the same process may store into
    // currentSlot.
    EXPECT_EQ(currentSlot.load(), WeekSlot{});
    currentSlot = slot;
    EXPECT_EQ(currentSlot.load(), slot);
}

TEST(WeekSlot, WeekdayNames)
{
    const struct {
        int32_t weekday;
        const char* name;
    } cases[] = {
        {1, "Monday"},   {2, "Tuesday"}, {3, "Wednesday"}, {4, "Thursday"},  {5, "Friday"},
        {6, "Saturday"}, {7, "Sunday"},  {0, "wrong day"}, {8, "wrong day"}, {-1, "wrong day"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gf_weekdayName(c.weekday), c.name) << c.weekday;
}

TEST(WeekSlot, WeekdaysBeforeAndAfterWrapAtTheWeeksEnd)
{
    // Going one day on and then one back must return to the start for all seven days, including
    // across the week's end.
    for (int32_t weekday = 1; weekday <= 7; ++weekday) {
        EXPECT_EQ(gf_weekdayAfter(weekday), weekday == 7 ? 1 : weekday + 1) << weekday;
        EXPECT_EQ(gf_weekdayBefore(gf_weekdayAfter(weekday)), weekday) << weekday;
    }
    EXPECT_EQ(gf_weekdayBefore(1), 7);
}

TEST(WeekSlot, DistanceWrapsOnlyFromSundayToMonday)
{
    // The distance is 48 per day plus the difference in half hours. Between Sunday and Monday,
    // Monday counts as day 8: from {7, 40} to {1, 5} it is 48 + 5 - 40 = 13. Other pairs do not
    // take the shorter way round, so Monday to Saturday is 5 * 48 = 240. Weekday 0 counts as the
    // day before Monday.
    const struct {
        WeekSlot a, b;
        int32_t distance;
    } cases[] = {
        {{7, 47}, {1, 0}, 1},
        {{1, 5}, {7, 40}, 13},
        {{7, 0}, {1, 47}, 95},
        {{2, 0}, {1, 0}, 48},
        {{3, 17}, {3, 17}, 0},
        {{3, 10}, {3, 20}, 10},
        {{1, 0}, {6, 0}, 240},
        {{0, 10}, {1, 0}, 38},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a.toString() + " " + c.b.toString());
        EXPECT_EQ(gf_slotDistance(c.a, c.b), c.distance);
        EXPECT_EQ(gf_slotDistance(c.b, c.a), c.distance);
    }
}

TEST(WeekSlot, OrderByDayThenHalfHourWithMondayAfterSunday)
{
    // Equal slots are not later than each other, and Monday's first slot is later than Sunday's
    // last.
    const struct {
        WeekSlot a, b;
        bool aIsLater;
    } cases[] = {
        {{1, 0}, {7, 47}, true},  {{7, 47}, {1, 0}, false}, {{3, 10}, {3, 9}, true},
        {{3, 9}, {3, 10}, false}, {{3, 10}, {3, 10}, false}, {{2, 0}, {1, 47}, true},
        {{7, 0}, {6, 47}, true},  {{1, 5}, {2, 0}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gf_slotIsLater(c.a, c.b), c.aIsLater) << c.a.toString() << " " << c.b.toString();
}

TEST(HalfHourSet, HoldsTheHalfHoursOfOneDay)
{
    HalfHourSet set;
    // 48 and 63 would fit the 64-bit mask but are no half hours of a day, so they must be ignored.
    // For -1 a check has to come before the shift, which C++ leaves undefined for such a count.
    for (const int32_t halfHour : {0, 25, 47, 48, 63, -1})
        set.insert(halfHour);
    EXPECT_EQ(set.bits, (uint64_t{1} << 0) | (uint64_t{1} << 25) | (uint64_t{1} << 47));
    for (const int32_t halfHour : {0, 25, 47})
        EXPECT_TRUE(set.contains(halfHour)) << halfHour;
    for (const int32_t halfHour : {1, 46, 48, 64, -1})
        EXPECT_FALSE(set.contains(halfHour)) << halfHour;
}

} // namespace
