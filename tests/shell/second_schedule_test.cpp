/*
 * Checks which tasks fall due at a given count of seconds and how many minutes remain until the
 * next renewal. Both functions are called with plain numbers, so no clock or waiting is involved.
 */
#include "shell/second_schedule.h"

#include <gtest/gtest.h>

namespace {

// Pointers to members let a case name just the flags it expects.
SecondTasks lf_tasks(std::initializer_list<bool SecondTasks::*> set)
{
    SecondTasks tasks;
    for (const auto member : set)
        tasks.*member = true;
    return tasks;
}

// Each task has its own divisor, such as 16 or 59, but a multiple of 15 shuts out those of 16, 59,
// 61 and 62: 240 is 16 * 15 and has no parkAirportTick.
TEST(SecondSchedule, TasksFallOnTheirCountsAndQuarterMinutesWin)
{
    using T = SecondTasks;
    struct Case {
        int32_t n;
        bool renewalInProgress;
        SecondTasks expected;
    };
    // A running renewal also holds back parkAirportTick, as 16 and 1216 show, while the quarter
    // and half minutes go on.
    const Case cases[] = {
        {1, false, {}},
        {15, false, lf_tasks({&T::quarterMinute})},
        {16, false, lf_tasks({&T::parkAirportTick})},
        {16, true, {}},
        {30, false, lf_tasks({&T::quarterMinute, &T::halfMinute})},
        {59, false, lf_tasks({&T::feedLamps})},
        {60, false, lf_tasks({&T::quarterMinute, &T::halfMinute, &T::renewalCountdown})},
        {61, false, lf_tasks({&T::staticCopies})},
        {62, false, lf_tasks({&T::callsignFile})},
        {240, false, lf_tasks({&T::quarterMinute, &T::halfMinute, &T::renewalCountdown})}, // 16 * 15
        {256, false, lf_tasks({&T::parkAirportTick})},
        {885, false, lf_tasks({&T::quarterMinute})}, // 59 * 15: no lamp check
        {915, false, lf_tasks({&T::quarterMinute})}, // 61 * 15
        {930, false, lf_tasks({&T::quarterMinute, &T::halfMinute})}, // 62 * 15
        {944, false, lf_tasks({&T::parkAirportTick, &T::feedLamps})}, // 16 * 59
        {1200, false,
         lf_tasks({&T::quarterMinute, &T::halfMinute, &T::renewalCountdown, &T::renewalDue})},
        {1215, true, lf_tasks({&T::quarterMinute})},
        {1216, true, {}}, // between the renewal's passes
        {1230, true, lf_tasks({&T::quarterMinute, &T::halfMinute})},
        {86400, false,
         lf_tasks({&T::quarterMinute, &T::halfMinute, &T::renewalCountdown, &T::renewalDue,
                   &T::daily})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gf_secondTasks(c.n, c.renewalInProgress), c.expected) << "n = " << c.n;
}

// The renewal comes every 1200 seconds: at 1140 there are 60 seconds left, so 1. At 1200 itself
// the count starts again at 20, not 0.
TEST(SecondSchedule, MinutesToTheNextRenewal)
{
    const std::pair<int32_t, int32_t> cases[] = {{60, 19}, {1140, 1}, {1200, 20}, {2400, 20}};
    for (const auto& [n, minutes] : cases)
        EXPECT_EQ(gf_minutesToRenewal(n), minutes) << "n = " << n;
}

} // namespace
