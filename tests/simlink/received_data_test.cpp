/*
 * Checks the conversion of the simulator's year, day and time to Unix seconds, and the test that
 * tells a real position from one near zero.
 */
#include "simlink/received_data.h"

#include <gtest/gtest.h>

namespace {

TEST(UserState, SimulatorTimeInUnixSeconds)
{
    struct Case {
        int64_t year, dayOfYear, time, expected;
    };
    // Days count from 1, so day 60 adds 59 whole days: 1704067200 + 59 * 86400 + 3600 =
    // 1709168400.
    for (const Case& c : {Case{2024, 60, 3600, 1709168400}, // 29 February 2024, 01:00
                          Case{2023, 1, 0, 1672531200},     // 1 January 2023
                          Case{2024, 366, 86399, 1735689599}}) {
        UserAircraftState user;
        user.zuluYear = c.year;
        user.zuluDayOfYear = c.dayOfYear;
        user.zuluTime = c.time;
        EXPECT_EQ(gf_simTimeEpoch(user), c.expected) << c.year << " " << c.dayOfYear;
    }
}

TEST(UserState, APointNearZeroZeroIsNoPosition)
{
    EXPECT_FALSE(gf_validUserPosition(0, 0));
    EXPECT_FALSE(gf_validUserPosition(0.0009, 0.05));
    EXPECT_TRUE(gf_validUserPosition(0.001, 0));
    // One coordinate outside its small range is enough.
    EXPECT_TRUE(gf_validUserPosition(0, 0.051));
    EXPECT_TRUE(gf_validUserPosition(-0.0001, 0.01));
    EXPECT_TRUE(gf_validUserPosition(52.3, 4.76));
}

} // namespace
