#include "liveries/livery_scan.h"

#include "foundation/log.h"
#include "foundation/text_utils.h"
#include "liveries/livery_catalogue.h"
#include "refdata/similar_models.h"

#include <array>
#include <cstdint>

#include <fmt/format.h>

namespace {

constexpr std::size_t matchStepCount = 6;
// Matches per matching step and the titles the simulator refused; filled by the matching.
std::array<int32_t, matchStepCount> matchesAtStep{};
std::vector<std::string> titlesFailed;

// Builds the catalogue from the scanned liveries, once per process. No livery is scanned yet, so
// its tables stay as they are; the similar-model tables follow the complete catalogue, before any
// matching.
void lf_processScannedLiveries()
{
    if (liveryCatalogue.catalogueBuilt) {
        gf_log("Processing scanned liveries skipped; already done in previous start-up");
        return;
    }
    gf_log("\nProcessing scanned liveries");
    gf_log(fmt::format("{} airlines, {} pax aircraft models and {} cargo aircraft models",
                       liveryCatalogue.byAirline.size(), liveryCatalogue.paxByType.size(),
                       liveryCatalogue.cargoByType.size()));
    gf_buildSimilarModels();
    liveryCatalogue.catalogueBuilt = true;
}

} // namespace

bool gf_scanLiveries(bool, bool, bool, const std::vector<std::string>&)
{
    lf_processScannedLiveries();
    return true;
}

void gf_logMatchingSummary()
{
    gf_log(gf_banner(80, 0, true, false, "live traffic livery matching summary"));
    gf_log("Matches at step: ");
    for (std::size_t step = 0; step < matchStepCount; ++step)
        gf_log(fmt::format("  {}: {}", step + 1, matchesAtStep[step]));
    gf_log(fmt::format("\nCould not be created by {}:", "MSFS"));
    for (const auto& title : titlesFailed)
        gf_log(title);
}
