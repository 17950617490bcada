// The quality factor over the stands, the pair's halves and its text.

#include "airportdata/quality_factor.h"
#include "tests/airportdata/airport_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using airport_testing::entry;
using airport_testing::halfHours;
using airport_testing::stand;

TEST(QualityPair, HalvesStayApartAlsoWhenOneIsMissing)
{
    const struct {
        int32_t real, soft;
    } cases[] = {{63, 0}, {-1, 20}, {30, -1}, {-1, -1}, {0, 0}, {100, 99}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.real << "/" << c.soft);
        const int64_t pair = gf_qualityPair(c.real, c.soft);
        EXPECT_EQ(gf_realQuality(pair), c.real);
        EXPECT_EQ(gf_softQuality(pair), c.soft);
    }
    EXPECT_EQ(gf_qualityPair(63, 0), 63);
    EXPECT_EQ(gf_qualityPair(-1, -1), -1);
    EXPECT_EQ(gf_qualityPair(30, 7), (int64_t{7} << 32) | 30);
}

TEST(QualityFactor, ScoresStandsByTheirEntries)
{
    std::vector<ParkPos> stands{stand("A1", 52.3, 4.7, 0, 20,
                                      {entry("", "KLM", "B738", 3, halfHours({20}))})};
    EXPECT_EQ(gf_QualityFactor(stands), 63) << "10122 x 0.00625 = 63.26, soft 0";

    stands.push_back(stand("A2", 52.3, 4.71));
    EXPECT_EQ(gf_QualityFactor(stands), 32) << "31.63 over two stands";

    ParkOption soft = entry("", "EZY", "A320", 4, halfHours({1, 2}), 2);
    soft.soft = true;
    stands[1].options.push_back(soft);
    EXPECT_EQ(gf_softQuality(gf_QualityFactor(stands)), 32) << "10124 / 2 x 0.00625 = 31.64";
    EXPECT_EQ(gf_realQuality(gf_QualityFactor(stands)), 32);
}

TEST(QualityFactor, EntryPointsWeekdaysAndHalfHoursAreCapped)
{
    HalfHourSet wholeDay;
    for (int32_t halfHour = 0; halfHour < 48; ++halfHour)
        wholeDay.insert(halfHour);
    std::vector<ParkOption> entries;
    for (int32_t index = 0; index < 210; ++index)
        entries.push_back(entry("", "KLM", "B738", index % 7 + 1, wholeDay, index + 1));
    const std::vector<ParkPos> stands{stand("E2", 52.3, 4.7, 0, 30, entries)};
    EXPECT_EQ(gf_QualityFactor(stands), 99) << "(4000 + 10000 + 700 + 1200) x 0.00625 = 99.4";
}

TEST(QualityFactor, WithoutAnyEntryThePairIsMissing)
{
    EXPECT_EQ(gf_QualityFactor({}), -1);
    EXPECT_EQ(gf_QualityFactor({stand("A1", 52.3, 4.7), stand("A2", 52.3, 4.71)}), -1);
    const std::vector<ParkPos> outOfUse{
        stand("A1", 52.3, 4.7, 0, 20, {entry("", "KLM", "B738", 3, halfHours({20}), 0)})};
    EXPECT_EQ(gf_QualityFactor(outOfUse), 0) << "an entry out of use is an entry, but scores 0";
}

TEST(QualityText, ShowsTheSoftFactorOnlyBelow45)
{
    const struct {
        int64_t pair;
        const char* text;
    } cases[] = {
        {gf_qualityPair(30, 7), "30/ 7"}, {gf_qualityPair(80, 7), "80"},
        {gf_qualityPair(45, 3), "45"},    {gf_qualityPair(44, 3), "44/ 3"},
        {-1, "  "},                       {gf_qualityPair(-1, 20), "-1/20"},
        {gf_qualityPair(5, -1), " 5/-1"}, {gf_qualityPair(100, 0), "100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(gf_qualityText(c.pair), c.text);
    }
}

} // namespace
