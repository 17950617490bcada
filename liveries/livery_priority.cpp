#include "liveries/livery_priority.h"

#include "liveries/livery.h"
#include "liveries/scan_state.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>

#include <fmt/format.h>

namespace {

// Airline -> type -> the lowest folder number that holds the pair.
using LowestFolders = std::unordered_map<std::string, std::unordered_map<std::string, int32_t>>;

LowestFolders lf_lowestFolders()
{
    LowestFolders lowest;
    for (const Livery& livery : scannedLiveries) {
        auto [entry, added] = lowest[livery.airline].try_emplace(livery.type, livery.priority);
        if (!added)
            entry->second = std::min(entry->second, livery.priority);
    }
    return lowest;
}

} // namespace

// One pass over the lowest folder of each pair gives what comparing every livery with every
// other one gives: a livery above its pair's lowest folder always meets a livery of that folder.
std::size_t gf_prioritizeLiveries()
{
    const LowestFolders lowest = lf_lowestFolders();
    std::size_t removed = 0;
    for (auto livery = scannedLiveries.begin(); livery != scannedLiveries.end();) {
        if (livery->priority <= lowest.at(livery->airline).at(livery->type)) {
            ++livery;
            continue;
        }
        scanReports.LiveriesSkippedOnPriority.push_back(
            fmt::format("{} \"{}\"", fmt::format("{:3} {:4}", livery->airline, livery->type),
                        livery->title));
        livery = scannedLiveries.erase(livery);
        ++removed;
    }
    return removed;
}
