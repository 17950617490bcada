/*
 * Both functions look only at IN_SIM entries of g_liveAircraft. Trimming counts them once and then
 * repeats the single removal, so each removal must take its aircraft out of IN_SIM before the next
 * scan.
 */
#include "engine/live_limits.h"

#include "engine/aircraft_removal.h"
#include "engine/traffic_engine.h"
#include "foundation/geometry.h"
#include "settings/settings_keys.h"
#include "simlink/received_data.h"

#include <algorithm>
#include <cstdint>

namespace {

// Farther than an earlier choice by less than this does not count as farther.
constexpr double farMarginNm = 0.1;

} // namespace

bool gf_removeFarthestLive(double distanceNm)
{
    const UserAircraftState user = gf_userAircraft();
    const GeoPosition userPosition{user.latitude, user.longitude};
    double farthest = distanceNm;
    LiveAircraft* chosen = nullptr;
    for (LiveAircraft& aircraft : g_liveAircraft) {
        if (aircraft.simState != SimObjectState::IN_SIM)
            continue;
        const double distance =
            gf_distanceNm(userPosition, {aircraft.pose.latitude, aircraft.pose.longitude});
        // From 40 NM, an aircraft at 40.05 is passed over, one at 40.3 is chosen, and a later one
        // at 40.35 does not replace it.
        if (distance > farthest + farMarginNm) {
            farthest = distance;
            chosen = &aircraft;
        }
    }
    if (chosen == nullptr)
        return true;
    gf_removeAircraft(*chosen);
    return false;
}

void gf_trimToMaxLive()
{
    const int32_t limit = MAX_LIVE.current;
    if (limit == -1)
        return;
    const auto inSim = std::ranges::count(g_liveAircraft, SimObjectState::IN_SIM,
                                          &LiveAircraft::simState);
    // With 12 in the simulator and a limit of 10, two go.
    for (auto excess = inSim - limit; excess > 0; --excess)
        gf_removeFarthestLive(-1);
}
