#include "parking/parking_plan.h"

#include "airportdata/loaded_airport.h"
#include "feed/traffic_queue.h"
#include "feed/traffic_reader.h"
#include "foundation/window_state.h"
#include "platform/ui/window.h"
#include "settings/settings_keys.h"

#include <algorithm>
#include <cmath>
#include <mutex>

std::vector<ParkingPlanEntry> g_parkingPlan;
std::set<std::string, std::less<>> g_seenCallsigns;

namespace {

// An airport of up to this many stands gets one aircraft below half of them.
constexpr int64_t smallAirportStands = 3;
constexpr int32_t halfOfTheStands = 50;

int32_t lf_percentOf(int64_t count, int64_t stands)
{
    return stands == 0 ? 0
                       : static_cast<int32_t>(
                             std::lround(static_cast<double>(count * 100) /
                                         static_cast<double>(stands)));
}

} // namespace

// Nothing is planned yet; the collection of callsigns the choice switched on ends here all the
// same, so that the traffic reader's set does not grow for the rest of the run.
void gf_calculateParking() { gf_takeSeenCallsigns(); }

void gf_takeSeenCallsigns()
{
    trafficReader.collectCallsigns = false;
    const std::lock_guard lock(g_trafficMutex);
    g_seenCallsigns = std::move(trafficReader.callsignsSeen);
    trafficReader.callsignsSeen.clear();
}

int32_t gf_wantedParked()
{
    const auto stands = static_cast<int64_t>(g_parkStands.size());
    const int32_t customPercentage = CUSTOM_PARKING_PERCENTAGE.current;
    const int32_t percentage =
        customPercentage >= 0 ? customPercentage : parking_percentage.current.load();
    const bool atLeastOne =
        stands <= 1 || (stands <= smallAirportStands && percentage < halfOfTheStands);
    const int64_t byPercentage =
        atLeastOne ? 1
                   : std::lround(static_cast<double>(percentage * stands) / 100.0);
    const int32_t customMaximum = CUSTOM_MAX_PARK.current;
    int32_t wanted = static_cast<int32_t>(byPercentage);
    int32_t shownPercentage = percentage;
    if (customMaximum != CUSTOM_MAX_PARK.defaultValue) {
        wanted = static_cast<int32_t>(std::min<int64_t>(customMaximum, byPercentage));
        shownPercentage = lf_percentOf(wanted, stands);
    }
    windowState.maxPark = wanted;
    windowState.maxParkPercentage = shownPercentage;
    ui::gf_invalidate(window_bands::statisticsPanel);
    return wanted;
}
