/*
 * Works as a state machine that takes one step per tick: choose an airport, load it at the next
 * tick, then watch for the moment to leave it. A choice sets currentParkAirport and
 * g_parkLoadRequested together, and the tick serves that request before it looks at the user's
 * position. Loading fills g_parkStands and g_parkAirportInfo, then settles soft learning and the
 * reserved stand before the calculation starts. Leaving and a failed load share one reset, which
 * saves what was learned first and then empties the shared state, so that the next tick can choose
 * again.
 */
#include "parking/park_airport_choice.h"

#include "airportdata/airport_file_queries.h"
#include "airportdata/airport_lookup.h"
#include "airportdata/airport_reader.h"
#include "airportdata/loaded_airport.h"
#include "airportdata/quality_factor.h"
#include "engine/aircraft_removal.h"
#include "engine/live_limits.h"
#include "engine/traffic_engine.h"
#include "feed/traffic_queue.h"
#include "feed/traffic_reader.h"
#include "foundation/clock.h"
#include "foundation/log.h"
#include "foundation/status_line.h"
#include "foundation/window_state.h"
#include "parking/learned_save.h"
#include "parking/park_airport.h"
#include "parking/park_airport_list.h"
#include "parking/parking_plan.h"
#include "parking/parking_statistics.h"
#include "parking/real_learning.h"
#include "parking/stand_lookup.h"
#include "parking/static_renewal.h"
#include "platform/ui/window.h"
#include "refdata/airport_directory.h"
#include "settings/settings_items.h"
#include "settings/settings_keys.h"
#include "simlink/received_data.h"
#include "startup/startup_config.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

// Set anew by each load that succeeds; leaving an airport keeps the last value,
// gf_resetParkAirportChoice clears it.
bool g_softLearningAllowed = false;

namespace {

// Below this real quality, or with fewer stands, the airport's occupancy is too thin to do
// without soft learning.
constexpr int32_t softLearningQualityLimit = 45;
constexpr std::size_t softLearningStandLimit = 20;

// A park airport was chosen: the next tick loads it and has the static parking calculated.
bool g_parkLoadRequested = false;
// The user position at the previous tick; none before the first.
std::optional<GeoPosition> g_lastTickPosition;

void lf_log(const std::string& text)
{
    if (LOG.current)
        gf_log(text);
}

// Gives a record with an empty icao when no airport is chosen, where gf_parkAirportInUse gives
// none.
ParkAirportInUse lf_parkAirport()
{
    const std::lock_guard lock(parkAirportMutex);
    return currentParkAirport;
}

std::string lf_displayName(const ParkAirportInUse& airport)
{
    return gf_airportDisplayName({airport.icao, airport.iata});
}

GeoPosition lf_position(const ParkAirportEntry& entry) { return {entry.latitude, entry.longitude}; }

// Both limits are inclusive and both must hold: right above the airport but higher than
// AIRPORT_HEIGHT is out of range.
bool lf_inRange(double distance, const UserAircraftState& user)
{
    return distance <= AIRPORT_RANGE.current && user.altitudeAboveGround <= AIRPORT_HEIGHT.current;
}

void lf_repaintStatistics() { ui::gf_invalidate(window_bands::statisticsPanel); }

void lf_showUpdates(int32_t count)
{
    // exchange returns the previous count, so the panel is repainted only when the number really
    // changed.
    if (windowState.updatesCount.exchange(count) != count)
        lf_repaintStatistics();
}

void lf_showParkAirport(bool loaded, const std::string& name)
{
    windowState.parkAirportShown = loaded;
    {
        const std::lock_guard lock(windowState.statusMutex);
        windowState.parkAirportName = name;
    }
    lf_repaintStatistics();
}

// The lookup runs before the lock is taken. An unknown code returns false and leaves the airport
// in use as it was; a known one replaces the whole record at once, so a reader cannot pair the new
// code with the old position.
bool lf_setParkAirport(const std::string& icao)
{
    const std::optional<Airport> airport = gf_findAirport(icao);
    if (!airport)
        return false;
    {
        const std::lock_guard lock(parkAirportMutex);
        currentParkAirport = {airport->code, airport->latitude, airport->longitude,
                              airport->altitude, airport->iata};
    }
    lf_log(fmt::format("The park airport is {}", gf_airportDisplayName(*airport)));
    return true;
}

// The controls are locked, and the callsigns heard live until the load are collected for the
// calculation.
void lf_requestParkLoad(bool announce)
{
    g_parkLoadRequested = true;
    gf_lockParkingControls();
    {
        // The old callsigns go before collecting is switched on, so the calculation does not get
        // those left from an earlier airport.
        const std::lock_guard lock(g_trafficMutex);
        trafficReader.callsignsSeen.clear();
    }
    trafficReader.collectCallsigns.exchange(true);
    if (announce)
        gf_showStatus("Calculating static parked aircraft ...", false);
}

// Does nothing when the user's own limit is already in force. Otherwise the limit is set before
// the trim, which has to work with the restored value.
void lf_restoreUserMaxLive()
{
    const int32_t own = configuredMaxLive.load();
    if (MAX_LIVE.current == own)
        return;
    MAX_LIVE.current = own;
    gf_showIntValue(MAX_LIVE);
    gf_trimToMaxLive();
}

// Soft learning is allowed where the real occupancy is thin; elsewhere LEARN_SOFT is switched
// off for this airport (not stored).
void lf_applySoftLearning()
{
    // One thin measure is enough: quality 44 with 100 stands allows soft learning, and so does 60
    // with 19 stands; 45 with 20 stands does not.
    g_softLearningAllowed = gf_realQuality(g_qualityPair) < softLearningQualityLimit ||
                            g_parkStands.size() < softLearningStandLimit;
    if (g_softLearningAllowed) {
        ui::gf_setEnabled(LEARN_SOFT.controlId, true);
        return;
    }
    if (!LEARN_SOFT.current)
        return;
    LEARN_SOFT.current = false;
    LEARN_SOFT.showCheckMark();
    ui::gf_setEnabled(LEARN_SOFT.controlId, false);
    // Counts as a changed setting, so the learned file is saved on leaving even when no entry was
    // learned.
    parkingParametersChanged = true;
}

// The park airport goes to the front of the list with the stand the user aircraft stands on as
// its reserved stand; an airport listed already keeps its reserved stand when the user aircraft
// stands on none, so that the file does not lose it.
void lf_applyUserStand(const ParkAirportInUse& park)
{
    // Until ground information has been received the list and its file stay as they are.
    if (!groundInfoReceived.load())
        return;
    const UserAircraftState user = gf_userAircraft();
    const std::string stand = gf_nearestStand({user.latitude, user.longitude});
    if (!g_parkAirports.empty() && g_parkAirports.front().icao == park.icao) {
        ParkAirportEntry& front = g_parkAirports.front();
        // The file is written only when the front entry gets a different stand.
        if (stand.empty() || stand == front.reservedStand)
            return;
        front.reservedStand = stand;
        gf_writeParkAirports();
        return;
    }
    const auto listed = std::ranges::find(g_parkAirports, park.icao, &ParkAirportEntry::icao);
    if (listed != g_parkAirports.end()) {
        // splice moves the list node itself, so the entry keeps its data and is the front one in
        // the next line.
        g_parkAirports.splice(g_parkAirports.begin(), g_parkAirports, listed);
        if (!stand.empty())
            g_parkAirports.front().reservedStand = stand;
    } else {
        // The stand may be empty here. The distance of 0.0 holds until lf_refreshDistances works
        // it out.
        g_parkAirports.push_front({park.icao, stand, park.latitude, park.longitude, 0.0});
    }
    gf_writeParkAirports();
}

// Takes the reserved stand from the front entry, and only when that entry is this airport. A
// listed name that matches no loaded stand leaves g_reservedStand empty, but the list entry keeps
// it and the window is told that it was not found.
void lf_applyReservedStand(const ParkAirportInUse& park)
{
    std::string reserved;
    bool found = false;
    if (!g_parkAirports.empty() && g_parkAirports.front().icao == park.icao) {
        const std::string& listed = g_parkAirports.front().reservedStand;
        found = !listed.empty() && gf_findStandByName(listed) != nullptr;
        if (found)
            reserved = listed;
        if (!listed.empty())
            windowState.reservedStandFound = found;
    }
    {
        const std::lock_guard lock(parkAirportMutex);
        g_reservedStand = reserved;
    }
    lf_repaintStatistics();
}

// Returns an empty text on success, otherwise the error to show. The stands are cleared first, so
// an airport without a file does not keep those of the one before.
std::string lf_loadParkAirport()
{
    g_parkStands.clear();
    const ParkAirportInUse park = lf_parkAirport();
    const std::string reference = gf_findAirportFile(park.icao);
    if (reference.empty())
        return fmt::format("{} not found", park.icao);
    g_parkAirportInfo = {};
    const std::string error =
        gf_readApf(reference, g_parkAirportInfo, g_qualityPair, g_parkStands);
    if (error.empty()) {
        lf_applySoftLearning();
        // Must come before lf_applyReservedStand, which reads the front entry that this call puts
        // in place.
        lf_applyUserStand(park);
        // This can move the stands in memory, so no pointer or reference to one may be held across
        // it.
        g_parkStands.shrink_to_fit();
        lf_applyReservedStand(park);
    }
    lf_showParkAirport(error.empty(), g_parkAirportInfo.airportName);
    g_learnedUpdates = 0;
    lf_showUpdates(0);
    return error;
}

void lf_resetParkAirport()
{
    // Has to be the first step: the save reads g_handmade, the stands and the airport in use,
    // which are all cleared below.
    if (parkingActive.load() && (parkingParametersChanged.load() || g_learnedUpdates > 0))
        gf_saveLearnedFile();
    g_handmade = false;
    parkingActive = false;
    g_rtTrafficWeek = 0;
    ui::gf_setEnabled(flushStaticButton.controlId, false);
    ui::gf_setEnabled(parking_percentage.controlId, false);
    {
        // The reserved stand stays until the next load.
        const std::lock_guard lock(parkAirportMutex);
        currentParkAirport = ParkAirportInUse{};
    }
    trafficReader.groundElevation.clear();
    lf_showUpdates(0);
    gf_clearRenewalRemovals();
    g_parkingPlan.clear();
    g_parkStands.clear();
    windowState.parkAirportShown = false;
    {
        const std::lock_guard lock(windowState.statusMutex);
        windowState.parkAirportName.clear();
        windowState.parkAirportPublisher.clear();
    }
    windowState.handMade = false;
    lf_repaintStatistics();
}

void lf_serveParkLoad()
{
    gf_clearStatus();
    // Cleared before the load, so a failed one is not retried by itself; the airport has to be
    // chosen again.
    g_parkLoadRequested = false;
    const std::string error = lf_loadParkAirport();
    if (error.empty()) {
        gf_calculateParking();
    } else {
        gf_showStatus(error, true);
        // Empties the airport in use, without which later ticks would treat the failed airport as
        // loaded and only check whether to leave it.
        lf_resetParkAirport();
        // A learned file read before the failure may have set its own MAX_LIVE.
        lf_restoreUserMaxLive();
    }
    ui::gf_setEnabled(DESTINATION.controlId, true);
}

void lf_refreshDistances(const GeoPosition& position)
{
    if (g_parkAirports.empty())
        return;
    // An unmoved user aircraft leaves the order alone. The front entry is still worked out again,
    // as a load since the last tick may have put another airport there.
    if (g_lastTickPosition && g_lastTickPosition->lat == position.lat &&
        g_lastTickPosition->lon == position.lon) {
        ParkAirportEntry& front = g_parkAirports.front();
        front.distance = gf_distanceNm(position, lf_position(front));
        return;
    }
    g_lastTickPosition = position;
    // A destination keeps its place at the front.
    if (DESTINATION.get().empty())
        gf_sortParkAirportsByDistance(position);
}

// With no airport near or no airport file, only the status line changes and the next tick tries
// again. The file is asked for before the airport is set, so an airport without one is not taken
// into use.
void lf_chooseOnTheGround(const GeoPosition& position, bool announce)
{
    const std::optional<Airport> airport =
        gf_closestAirport(position, gf_readDestApfForClosestStand);
    if (!airport) {
        gf_showStatus("User aircraft on the ground, no airport in sight", true);
        return;
    }
    const std::string atAirport = fmt::format("User aircraft on the ground at {}", airport->code);
    if (!gf_airportFileExists(airport->code)) {
        gf_showStatus(atAirport + ", no airport file found", true);
        return;
    }
    lf_log(atAirport);
    if (lf_setParkAirport(airport->code))
        lf_requestParkLoad(announce);
}

// The front airport is chosen without asking for its file: a missing one fails the load at the
// next tick, and the choice repeats at the tick after.
void lf_chooseInTheAir(const GeoPosition& position, const UserAircraftState& user)
{
    ui::gf_setEnabled(DESTINATION.controlId, true);
    if (g_parkAirports.empty())
        return;
    // Only the front entry is tried, the nearest one after sorting or the destination; an airport
    // further down is not chosen even when it is in range.
    const ParkAirportEntry& front = g_parkAirports.front();
    const double distance = gf_distanceNm(position, lf_position(front));
    // The range is tested first because lf_setParkAirport already changes the airport in use.
    if (!lf_inRange(distance, user) || !lf_setParkAirport(front.icao))
        return;
    gf_showStatus(fmt::format("{} in sight at {:.1F} nm", front.icao, distance), true);
    lf_requestParkLoad(false);
}

// Never while the user aircraft is on the ground.
void lf_checkLeaveParkAirport(const GeoPosition& position, const UserAircraftState& user)
{
    // Leaves for two reasons: the park airport is out of range, or the front entry is another
    // airport in range and no farther away. Either way the airport in use is empty afterwards, so
    // the next tick chooses and the one after it loads.
    if (userOnGround.load())
        return;
    const ParkAirportInUse park = lf_parkAirport();
    const double distance = gf_distanceNm(position, {park.latitude, park.longitude});
    if (!lf_inRange(distance, user)) {
        lf_log(fmt::format("\n{} {} is out of sight ({:.1F} nm), parked aircraft will be removed",
                           gf_trafficClockText(), lf_displayName(park), distance));
        gf_removeAllParked();
        return;
    }
    if (g_parkAirports.empty() || g_parkAirports.front().icao == park.icao)
        return;
    const ParkAirportEntry& front = g_parkAirports.front();
    const double frontDistance = gf_distanceNm(position, lf_position(front));
    // With the park airport at 8 nm and the front one at 12 nm nothing happens; at 10 nm each, the
    // change is made.
    if (!lf_inRange(frontDistance, user) || distance < frontDistance)
        return;
    lf_log(fmt::format("\n{} {} is in sight ({:.1F} nm), parked aircraft at {} will be removed "
                       "first",
                       gf_trafficClockText(), front.icao, frontDistance, lf_displayName(park)));
    gf_removeAllParked();
}

// True for an aircraft that stands on a stand or has started from one. One still arriving,
// INTO_STAND included, gives false and keeps both its stand and its place in the traffic.
bool lf_leavesStand(MovementPhase phase)
{
    switch (phase) {
    case MovementPhase::PUSH_BACK:
    case MovementPhase::PUSHED_BACK:
    case MovementPhase::TAXI:
    case MovementPhase::TAKE_OFF:
    case MovementPhase::PARKED: return true;
    case MovementPhase::AIRBORNE:
    case MovementPhase::INTO_STAND:
    case MovementPhase::NEW: return false;
    }
    return false;
}

// The live aircraft at a stand or on their way from one lose it and go. A withdrawn creation
// erases its aircraft, so each is looked up by its hex id.
void lf_removeLiveFromStands()
{
    std::vector<uint32_t> hexids;
    for (const LiveAircraft& aircraft : g_liveAircraft) {
        if (lf_leavesStand(aircraft.phase))
            hexids.push_back(aircraft.hexid);
    }
    for (const uint32_t hexid : hexids) {
        const auto found = std::ranges::find(g_liveAircraft, hexid, &LiveAircraft::hexid);
        if (found == g_liveAircraft.end())
            continue;
        LiveAircraft& aircraft = *found;
        aircraft.standPosition = {};
        aircraft.standHeading = 0.0;
        aircraft.standId = 0;
        aircraft.cargoStand = false;
        // An aircraft in the simulator is removed at once. For one only requested, the creation is
        // withdrawn, and if that fails it is marked to go as soon as it exists. After a successful
        // withdrawal the reference is dead and must not be used.
        if (aircraft.simState == SimObjectState::IN_SIM)
            gf_removeAircraft(aircraft);
        else if (aircraft.simState == SimObjectState::CREATE_REQUESTED &&
                 !gf_cancelLiveCreate(aircraft.callsign))
            aircraft.removeWhenCreated = true;
    }
}

} // namespace

void gf_parkAirportTick(bool announce)
{
    // Busy with an empty plan means that the calculation has nothing left to work off, so the
    // controls locked by lf_requestParkLoad are released and both parked counts are brought up to
    // date.
    if (parkingBusy.load() && g_parkingPlan.empty()) {
        gf_unlockParkingControls();
        gf_clearStatus();
        gf_staticParkedCount(true);
        gf_liveParkedCount(true);
    }
    // Served even without a valid user position, and it takes the whole tick: leaving is first
    // considered at the next one.
    if (g_parkLoadRequested) {
        lf_serveParkLoad();
        return;
    }
    const UserAircraftState user = gf_userAircraft();
    if (!gf_validUserPosition(user.latitude, user.longitude))
        return;
    const GeoPosition position{user.latitude, user.longitude};
    // Comes before the choice and the leave check, as both judge the front entry of the list.
    lf_refreshDistances(position);
    if (!lf_parkAirport().icao.empty())
        lf_checkLeaveParkAirport(position, user);
    else if (userOnGround.load())
        lf_chooseOnTheGround(position, announce);
    else
        lf_chooseInTheAir(position, user);
}

// The order matters: the aircraft go while the airport is still set, then the reset saves the
// learned file and clears the airport. MAX_LIVE is restored last, because the file keeps the
// settings in force and would otherwise get the user's own limit instead of the airport's.
void gf_removeAllParked()
{
    g_parkingPlan.clear();
    gf_removeAllStatic();
    lf_removeLiveFromStands();
    lf_resetParkAirport();
    lf_restoreUserMaxLive();
}

void gf_resetParkAirportChoice()
{
    g_parkLoadRequested = false;
    g_softLearningAllowed = false;
    // Without a last position the next tick counts as a move and sorts the list again, unless a
    // destination is set.
    g_lastTickPosition.reset();
}
