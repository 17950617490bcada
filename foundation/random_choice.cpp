/*
 * Draws picks, shuffles and jitter from the calling thread's engine; the picks and shuffles ask
 * gf_randomEnabled first.
 */
#include "foundation/random_choice.h"

#include "settings/settings_keys.h"

#include <algorithm>
#include <random>

thread_local std::mt19937 threadRandomEngine{std::random_device{}()};

namespace {

template <class Element>
void lf_shuffleIfRandom(std::vector<Element>& list)
{
    if (!gf_randomEnabled() || list.size() < 2)
        return;
    std::shuffle(list.begin(), list.end(), threadRandomEngine);
}

} // namespace

// Relaxed is enough because no other data is read on the strength of this flag.
bool gf_randomEnabled() { return RANDOM.current.load(std::memory_order_relaxed); }

int64_t gf_randomIndex(int64_t count)
{
    if (!gf_randomEnabled() || count < 2)
        return 0;
    // Widened before the division, so the draw cannot turn negative: 10 with a count of 4 gives 2.
    return static_cast<int64_t>(threadRandomEngine()) % count;
}

void gf_shuffleIfRandom(std::vector<std::string>& list) { lf_shuffleIfRandom(list); }

void gf_shuffleIfRandom(std::vector<int32_t>& list) { lf_shuffleIfRandom(list); }

double gf_randomJitter(double value, double percent)
{
    // A value of 200 with 5 percent becomes 190 or 210, nothing between.
    const double offset = percent > 0.0 ? value * percent / 100.0 : 0.0;
    const uint32_t draw = threadRandomEngine();
    return draw % 2 == 1 ? value - offset : value + offset;
}
