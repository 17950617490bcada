/*
 * Rates how well occupancy entries cover a list of stands and packs the REAL and SOFT results into
 * one 64-bit value. Each stand gets a point score per kind, the scores are averaged over all
 * stands, including those that score 0, and the average is scaled to a factor. The packing and
 * unpacking functions are inverses, and the text function works from the packed value alone.
 */
#include "airportdata/quality_factor.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include <fmt/format.h>

namespace {

// Below this real factor the soft factor is shown too.
constexpr int32_t softShownBelow = 45;

constexpr int64_t perEntry = 20;
constexpr int64_t entryPointsCap = 4000;
constexpr int64_t perStandWithEntries = 10000;
constexpr int64_t perWeekday = 100;
constexpr int64_t perHalfHour = 2;
constexpr int64_t halfHoursCap = 600;
constexpr double scorePerPoint = 0.00625;

// The stand's score for the entries in use of one kind: their number, weekdays and half-hours.
int64_t lf_standScore(const ParkPos& stand, bool soft)
{
    int64_t entries = 0;
    int64_t halfHours = 0;
    uint32_t weekdays = 0; // bit d for weekday d
    for (const ParkOption& entry : stand.options) {
        if (entry.sequence == 0 || entry.soft != soft)
            continue;
        ++entries;
        halfHours += std::popcount(entry.halfHours.bits);
        // A day outside 1..7 adds no weekday, and the test also keeps the shift within the word.
        if (entry.day >= 1 && entry.day <= 7)
            weekdays |= 1U << entry.day;
    }
    if (entries == 0)
        return 0;
    return std::min(perEntry * entries, entryPointsCap) + perStandWithEntries +
           perWeekday * std::popcount(weekdays) + perHalfHour * std::min(halfHours, halfHoursCap);
}

int32_t lf_factor(const std::vector<ParkPos>& stands, bool soft)
{
    int64_t sum = 0;
    for (const ParkPos& stand : stands)
        sum += lf_standScore(stand, soft);
    const double factor =
        std::round(static_cast<double>(sum) / static_cast<double>(stands.size()) * scorePerPoint);
    return static_cast<int32_t>(std::clamp(factor, 0.0, 100.0));
}

} // namespace

int64_t gf_qualityPair(int32_t real, int32_t soft)
{
    const uint64_t high = static_cast<uint32_t>(soft);
    return static_cast<int64_t>((high << 32) | static_cast<uint32_t>(real));
}

int32_t gf_realQuality(int64_t pair)
{
    return static_cast<int32_t>(static_cast<uint32_t>(pair));
}

int32_t gf_softQuality(int64_t pair)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(pair) >> 32));
}

int64_t gf_QualityFactor(const std::vector<ParkPos>& stands)
{
    const bool anyEntry = std::ranges::any_of(
        stands, [](const ParkPos& stand) { return !stand.options.empty(); });
    // An empty stand list ends here too, which keeps lf_factor from dividing by zero.
    if (!anyEntry)
        return gf_qualityPair(-1, -1);
    return gf_qualityPair(lf_factor(stands, false), lf_factor(stands, true));
}

std::string gf_qualityText(int64_t pair)
{
    const int32_t real = gf_realQuality(pair);
    const int32_t soft = gf_softQuality(pair);
    if (real < 0 && soft < 0)
        return "  ";
    if (real < softShownBelow)
        return fmt::format("{:2}/{:2}", real, soft);
    return fmt::format("{:2}", real);
}
