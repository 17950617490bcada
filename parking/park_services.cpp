/*
 * Resets the static parking when its airport is left, and answers questions about the stands,
 * chiefly which one the user's aircraft is on. Refreshes remember the last stand and repaint the
 * window when it changes; separately, a request flag makes the main loop store the stand in the
 * front list entry and in the file. Names shared between threads are read under parkAirportMutex,
 * which is released before stand lookups and file writes.
 */
#include "parking/park_services.h"

#include "airportdata/loaded_airport.h"
#include "feed/traffic_reader.h"
#include "foundation/window_state.h"
#include "parking/park_airport.h"
#include "parking/park_airport_choice.h"
#include "parking/park_airport_list.h"
#include "parking/parking_plan.h"
#include "parking/parking_statistics.h"
#include "parking/real_learning.h"
#include "parking/stand_lookup.h"
#include "parking/static_renewal.h"
#include "platform/ui/window.h"
#include "simlink/received_data.h"

#include <mutex>

namespace {

// At most this ground speed the user aircraft stands on its stand.
constexpr double standingKnots = 2.0;

// The answer of the last refresh of the user's stand text.
std::string lastUserStand;

void lf_showUserStand(const std::string& stand)
{
    {
        const std::lock_guard lock(windowState.statusMutex);
        windowState.userStandText = stand;
    }
    ui::gf_invalidate(window_bands::statusPanel);
}

// Gives up without a trace if the aircraft moves faster than 2 knots, no stand is near or the list
// is empty. The stand is searched anew from the latest position, not taken from lastUserStand.
void lf_updateUserStand()
{
    if (!groundInfoReceived.load() || gf_userAircraft().groundVelocity > standingKnots)
        return;
    const UserAircraftState latest = gf_latestUserState();
    const std::string stand = gf_nearestStand({latest.latitude, latest.longitude});
    if (stand.empty() || g_parkAirports.empty())
        return;
    ParkAirportEntry& front = g_parkAirports.front();
    {
        const std::lock_guard lock(parkAirportMutex);
        // The stand belongs to the loaded airport, so it may be stored only in that airport's
        // entry.
        if (front.icao != currentParkAirport.icao)
            return;
    }
    // An unchanged stand saves rewriting the file.
    if (front.reservedStand == stand)
        return;
    front.reservedStand = stand;
    gf_writeParkAirports();
}

} // namespace

void gf_leaveParkAirport()
{
    {
        // The lock covers just these two; the remaining state is reset without it.
        const std::lock_guard lock(parkAirportMutex);
        currentParkAirport = ParkAirportInUse{};
        g_reservedStand.clear();
    }
    parkingActive = false;
    trafficReader.groundElevation.clear();
    gf_resetParkAirportChoice();
    g_parkAirports.clear();
    g_parkingPlan.clear();
    g_keptStatics.clear();
    g_liveStayers.clear();
    gf_clearRenewalRemovals();
    g_learnedHexids.clear();
    g_learnedUpdates = 0;
    parkingParametersChanged = false;
    // With no stands loaded, gf_parkStandsWithin answers false whatever the position.
    g_parkStands.clear();
    g_handmade = false;
    g_rtTrafficWeek = 0;
    g_parkAirportInfo = {"", "", -1};
    gf_forgetNearestStand();
    lastUserStand.clear();
}

void gf_clearLiveOccupied(int32_t standNumber)
{
    if (ParkPos* stand = gf_findStandByNumber(standNumber))
        stand->liveOccupied = false;
}

int32_t gf_reservedStandNumber()
{
    // Copied so that the lookup below runs without the lock.
    std::string reserved;
    {
        const std::lock_guard lock(parkAirportMutex);
        reserved = g_reservedStand;
    }
    if (reserved.empty())
        return 0;
    const ParkPos* stand = gf_findStandByName(reserved);
    return stand ? stand->number : 0;
}

void gf_refreshUserStandText(const GeoPosition& position)
{
    const std::string stand = gf_nearestStand(position);
    // Repaints only on a change, as this runs with each position update.
    if (stand != lastUserStand)
        lf_showUserStand(stand);
    lastUserStand = stand;
}

std::string gf_userStand() { return lastUserStand; }

void gf_serveUserStandRequest()
{
    // exchange takes the request exactly once. One arriving during the update is kept for the next
    // call, while one that cannot be met is dropped.
    if (userStandRequested.exchange(false))
        lf_updateUserStand();
}

bool gf_parkStandsWithin(const GeoPosition& position, double distanceNm)
{
    if (g_parkStands.empty())
        return false;
    const std::lock_guard lock(parkAirportMutex);
    const GeoPosition airport{currentParkAirport.latitude, currentParkAirport.longitude};
    // The limit is inclusive: at exactly distanceNm the answer is true.
    return gf_distanceNm(position, airport) <= distanceNm;
}
