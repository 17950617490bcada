/*
 * Sets single settings and compares three places: the value in memory, the entry in the file and
 * the line in the log. Each test first loads the defaults into the fixture's folder, so the items
 * start from known values. Setting an item clamps and saves, while gf_setLateralRange changes
 * memory alone.
 */
#include "settings/settings_items.h"

#include "settings/settings_keys.h"
#include "settings/settings_load.h"
#include "tests/settings/settings_fixture.h"

#include <gtest/gtest.h>

namespace {

using settings_testing::SettingsFixture;
using testing_support::readFile;

using ItemsTest = SettingsFixture;

// The cases show the limits: 2 to 100 for LATERAL_RANGE, -1 to 300 for MAX_LIVE. A value beyond
// them is stored as the nearest limit, so 1000 becomes 100 in all three places.
TEST_F(ItemsTest, SetClampsIntoTheRangeInMemoryAndFile)
{
    gf_registerAndLoadParameters();
    struct Case {
        IntParameter& item;
        int32_t value;
        int32_t expected;
    };
    const Case cases[] = {
        {LATERAL_RANGE, 1000, 100}, {LATERAL_RANGE, 1, 2},     {LATERAL_RANGE, 55, 55},
        {MAX_LIVE, -5, -1},         {MAX_LIVE, 301, 300},      {MAX_LIVE, 0, 0},
        {LAST_EPOCH_TIME, -1, 0},   {MAIN_WINDOW_X, -40000, -30000},
    };
    for (const auto& c : cases) {
        c.item.set(c.value);
        EXPECT_EQ(c.item.current, c.expected) << c.item.name << " " << c.value;
        EXPECT_EQ(storedValue(c.item.name), std::to_string(c.expected)) << c.item.name;
        EXPECT_TRUE(logged(c.item.name + "=" + std::to_string(c.expected)));
    }
}

// The entry stays with an empty value; it is not removed.
TEST_F(ItemsTest, EmptyTextIsStoredAsAnEmptyValue)
{
    gf_registerAndLoadParameters();
    BLOCK_CALLSIGN.set("ABC123");
    EXPECT_EQ(storedValue("BLOCK_CALLSIGN"), "ABC123");
    BLOCK_CALLSIGN.set("");
    EXPECT_EQ(BLOCK_CALLSIGN.get(), "");
    EXPECT_EQ(storedValue("BLOCK_CALLSIGN"), "");
    EXPECT_TRUE(logged("BLOCK_CALLSIGN="));
}

// The metres follow the clamped range: 500 becomes 100, and 100 * 1852 gives 185200. The file must
// stay byte for byte as it was.
TEST_F(ItemsTest, LateralRangeAndItsDerivedValuesStayInTheRange)
{
    gf_registerAndLoadParameters();
    const auto before = readFile(file());
    struct Case {
        int32_t value;
        int32_t range;
    };
    for (const auto& c : {Case{50, 50}, Case{500, 100}, Case{1, 2}, Case{-7, 2}, Case{100, 100}}) {
        gf_setLateralRange(c.value);
        EXPECT_EQ(LATERAL_RANGE.current, c.range) << c.value;
        EXPECT_EQ(lateralRangeNm, static_cast<double>(c.range)) << c.value;
        EXPECT_EQ(lateralRangeMetres, c.range * 1852) << c.value;
    }
    EXPECT_EQ(readFile(file()), before);
}

} // namespace
