/*
 * Tests random picks, shuffles and jitter by repeating the calls and judging the set of outcomes,
 * since no single draw can be predicted. The tests switch the RANDOM setting, which the whole
 * process shares, by writing its current value. Picks and shuffles obey the setting, while jitter
 * ignores it.
 */
#include "foundation/random_choice.h"
#include "settings/settings_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

class RandomChoice : public testing::Test {
protected:
    // Puts the setting back to on, the state that OnByDefault expects, so the order of the tests
    // does not matter.
    void TearDown() override { RANDOM.current = true; }
};

// Enough draws that a value missing from them by chance is beyond belief.
constexpr int draws = 400;

TEST_F(RandomChoice, OnByDefault) { EXPECT_TRUE(gf_randomEnabled()); }

TEST_F(RandomChoice, IndexIsZeroWhenOffOrForFewerThanTwo)
{
    // A count of zero or less also gives index 0, so a caller has to rule out an empty list before
    // using the result.
    const struct {
        bool random;
        int64_t count;
    } cases[] = {
        {false, 0}, {false, 1}, {false, 2}, {false, 10}, {false, int64_t{1} << 40},
        {true, 1},  {true, 0},  {true, -5},
    };
    for (const auto& c : cases) {
        RANDOM.current = c.random;
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(gf_randomIndex(c.count), 0) << c.random << " " << c.count;
    }
}

TEST_F(RandomChoice, IndexCoversTheWholeRange)
{
    std::set<int64_t> seen;
    for (int i = 0; i < draws; ++i) {
        const int64_t index = gf_randomIndex(3);
        ASSERT_GE(index, 0);
        ASSERT_LT(index, 3);
        seen.insert(index);
    }
    // With the range already checked, three distinct values mean that 0, 1 and 2 have all come up.
    EXPECT_EQ(seen.size(), 3u);
    // One 32-bit draw: a count beyond it gives an index below 2^32.
    for (int i = 0; i < 20; ++i) {
        const int64_t index = gf_randomIndex(int64_t{1} << 40);
        EXPECT_GE(index, 0);
        EXPECT_LT(index, int64_t{1} << 32);
    }
}

TEST_F(RandomChoice, ShuffleOnlyWhenOnAndWithTwoOrMore)
{
    const std::vector<std::string> original{"A320", "B738", "A21N", "B77W", "E190", "CRJ9"};
    RANDOM.current = false;
    for (int i = 0; i < 20; ++i) {
        std::vector<std::string> list = original;
        gf_shuffleIfRandom(list);
        ASSERT_EQ(list, original);
    }

    RANDOM.current = true;
    // Taken by value because the shuffle needs a list it may change, and elements of an
    // initializer list are const.
    for (std::vector<std::string> small : {std::vector<std::string>{},
                                           std::vector<std::string>{"A320"}}) {
        const auto before = small;
        gf_shuffleIfRandom(small);
        EXPECT_EQ(small, before);
    }

    // A true shuffle can return the original order, for six different entries once in 720 times,
    // so up to 20 attempts are allowed before it counts as a failure.
    bool reordered = false;
    for (int i = 0; i < 20 && !reordered; ++i) {
        std::vector<std::string> list = original;
        gf_shuffleIfRandom(list);
        // Entries may change places but must not be lost or doubled.
        ASSERT_TRUE(std::is_permutation(list.begin(), list.end(), original.begin()));
        reordered = list != original;
    }
    EXPECT_TRUE(reordered);
}

TEST_F(RandomChoice, JitterLowersOrRaisesByThePercentWhateverRandomSays)
{
    // The result is one of two end values and nothing between: 2.5 percent of 8 is 0.2, so 7.8 or
    // 8.2. A percentage of zero or below leaves the value as it is.
    const struct {
        double value, percent;
        std::set<double> results;
    } cases[] = {
        {100.0, 5.0, {95.0, 105.0}},
        {100.0, 0.0, {100.0}},
        {100.0, -5.0, {100.0}},
        {-100.0, 5.0, {-95.0, -105.0}},
        {8.0, 2.5, {7.8, 8.2}},
    };
    for (const bool random : {true, false}) {
        RANDOM.current = random;
        for (const auto& c : cases) {
            std::set<double> seen;
            for (int i = 0; i < draws; ++i)
                seen.insert(gf_randomJitter(c.value, c.percent));
            // The sets must match exactly, so both directions have to occur and a third value
            // fails.
            EXPECT_EQ(seen, c.results) << random << " " << c.value << " " << c.percent;
        }
    }
}

} // namespace
