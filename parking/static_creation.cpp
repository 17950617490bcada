/*
 * Takes one entry at a time off the parking plan and carries it through to a queued create
 * request: check for live aircraft, number and name, record in g_staticAircraft, livery, arrival
 * slot. The entry leaves the plan before any check, so a call that creates nothing still uses it
 * up. The parking limit works on the same lists from the other side, choosing the live aircraft
 * parked longest or the static with the earliest arrival slot and handing it to gf_removeAircraft.
 * That arrival slot is set at creation and is also what the renewal compares with newly planned
 * aircraft.
 */
#include "parking/static_creation.h"

#include "airportdata/loaded_airport.h"
#include "airportdata/park_pos.h"
#include "engine/aircraft_records.h"
#include "engine/aircraft_removal.h"
#include "engine/movement_support.h"
#include "engine/traffic_engine.h"
#include "foundation/clock.h"
#include "foundation/log.h"
#include "foundation/week_slots.h"
#include "foundation/window_state.h"
#include "liveries/livery_matching.h"
#include "parking/parking_plan.h"
#include "parking/parking_statistics.h"
#include "parking/stand_lookup.h"
#include "parking/stand_search.h"
#include "refdata/dbase_queries.h"
#include "settings/settings_keys.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

int32_t g_staticNameCounter = 0;

namespace {

// Static aircraft are numbered up to here, then from 0 again.
constexpr int32_t highestStaticNumber = 9999;
constexpr int64_t ticksPerSecond = 10'000'000; // of the system time, in 100-ns units

// A live aircraft in the simulator parked at its stand, and how long ago it last reported there.
struct ParkedLive {
    // Kept as an id, by which the aircraft is found again in g_liveAircraft for its removal.
    uint32_t hexid = 0;
    int64_t seconds = 0;
};

void lf_log(const std::string& text)
{
    // Callers format the text even with LOG off; the setting only stops the writing. Warnings do
    // not pass through here.
    if (LOG.current)
        gf_log(text);
}

bool lf_atStand(const LiveAircraft& aircraft)
{
    // An aircraft still moving into the stand counts as well, so no static is put in its path.
    return aircraft.phase == MovementPhase::INTO_STAND || aircraft.phase == MovementPhase::PARKED;
}

// The first live aircraft at the planned stand or at a stand overlapping it stops the entry.
bool lf_liveAircraftInTheWay(const ParkingPlanEntry& entry)
{
    const ParkPos* stand = gf_findStandByNumber(entry.standNumber);
    // Without a loaded stand nothing overlaps, and an aircraft with the very same stand number is
    // all that can stop the entry.
    const auto overlaps = [stand](int32_t standId) {
        return stand != nullptr && std::ranges::find(stand->overlaps, standId) !=
                                       stand->overlaps.end();
    };
    for (const LiveAircraft& aircraft : g_liveAircraft) {
        if (!lf_atStand(aircraft))
            continue;
        if (aircraft.standId == entry.standNumber) {
            lf_log(fmt::format("{:8}: no static parking for {}, live aircraft {} standing here",
                               gf_standIdText(entry.standNumber), entry.callsign,
                               aircraft.callsign));
            return true;
        }
        if (overlaps(aircraft.standId)) {
            lf_log(fmt::format("{:8}: no static parking for {}, live aircraft {} is adjacent at "
                               "{}, possibly colliding",
                               gf_standIdText(entry.standNumber), entry.callsign,
                               aircraft.callsign, gf_standIdText(aircraft.standId)));
            return true;
        }
    }
    return false;
}

int32_t lf_nextStaticNumber()
{
    ++g_staticNameCounter;
    // Keeps the numbers from 0 to 9999, below the bound by which the renewal tells a static's hex
    // id from a live one. After the wrap the numbers are used again.
    if (g_staticNameCounter > highestStaticNumber)
        g_staticNameCounter = 0;
    return g_staticNameCounter;
}

// The arrival flight's callsign while the aircraft stays past the next half-hour, else its
// departure flight's; the trailing "_" of a heard callsign dropped and the static mark "*" added.
std::string lf_staticName(const ParkingPlanEntry& entry, int32_t number)
{
    // Without a callsign the number tells aircraft of one airline apart: airline "XYZ" and number
    // 12 give "XYZ12*".
    if (entry.callsign.empty())
        return fmt::format("{}{}*", entry.airline, number);
    // An empty callsign2 would leave nothing but the mark; the stand search prevents this by
    // marking an entry without one as staying.
    std::string name = entry.staysNextHalfHour ? entry.callsign : entry.callsign2;
    // The underscores go first, since they would no longer be at the end once the mark is added:
    // "ABC12_" becomes "ABC12*".
    while (name.ends_with('_'))
        name.pop_back();
    if (!name.ends_with('*'))
        name += '*';
    return name;
}

FlightInfo lf_identity(const ParkingPlanEntry& entry, std::string name, int32_t number)
{
    FlightTexts texts;
    texts.airline = entry.airline;
    texts.type = entry.type;
    texts.callsign = std::move(name);
    // Both callsigns are kept as planned, without the mark, because the renewal looks them up
    // among the callsigns heard live.
    texts.coupledCallsign1 = entry.callsign;
    texts.coupledCallsign2 = entry.callsign2;
    texts.registration = entry.registration;
    FlightInfo identity;
    identity.moveTexts(texts);
    identity.category = gf_aircraftCategory(entry.type);
    identity.hexid = static_cast<uint32_t>(number);
    return identity;
}

CreateRequest lf_createRequest(const StaticAircraft& aircraft)
{
    CreateRequest request;
    SIMCONNECT_DATA_INITPOSITION& init = request.initPosition;
    init.latitude = aircraft.standPosition.lat;
    init.longitude = aircraft.standPosition.lon;
    // With onGround set the simulator places the aircraft on the surface, so no real altitude is
    // needed.
    init.altitude = 0;
    init.pitch = 0;
    init.bank = 0;
    // The stand's heading is in radians and the simulator expects degrees: pi/2 becomes 90.
    init.heading = aircraft.standHeading * movement::degreesPerRadian;
    init.onGround = 1;
    init.airspeed = 0;
    request.callsign = aircraft.callsign;
    request.liveryTitle = aircraft.liveryTitle;
    request.hexid = aircraft.hexid;
    return request;
}

// Every live aircraft parked in the simulator, the one parked longest first.
std::vector<ParkedLive> lf_parkedLongestFirst()
{
    // Read once, so that all ages are measured from the same moment.
    const int64_t now = gf_systemTime100ns();
    std::vector<ParkedLive> parked;
    for (const LiveAircraft& aircraft : g_liveAircraft) {
        if (aircraft.simState == SimObjectState::IN_SIM &&
            aircraft.phase == MovementPhase::PARKED)
            parked.push_back(
                {aircraft.hexid, (now - aircraft.lastStandReportTime) / ticksPerSecond});
    }
    // Whole seconds are compared, so 12.3 s and 12.9 s are equal, and the stable sort then keeps
    // the order of the live list.
    std::ranges::stable_sort(parked, std::ranges::greater{}, &ParkedLive::seconds);
    return parked;
}

void lf_removeLongestParkedForMaxPark()
{
    const std::vector<ParkedLive> parked = lf_parkedLongestFirst();
    if (parked.empty())
        return;
    const auto found = std::ranges::find_if(g_liveAircraft, [&parked](const auto& aircraft) {
        return aircraft.hexid == parked.front().hexid &&
               aircraft.simState == SimObjectState::IN_SIM;
    });
    if (found == g_liveAircraft.end())
        return;
    lf_log(fmt::format("{:}: {:8} max park exceeded, removed", gf_standIdText(found->standId),
                       found->callsign));
    gf_removeAircraft(*found);
}

// The static aircraft that arrived earliest goes, when it is in the simulator. One pass: with
// arrivals on Sunday, Monday and a third day at once, the earliest is the one the pass ends on.
void lf_removeEarliestStatic()
{
    const auto earliest = std::ranges::min_element(
        g_staticAircraft, [](const StaticAircraft& a, const StaticAircraft& b) {
            // The arguments are swapped because a comes first when b arrived later. Of equal slots
            // the first in the list is taken.
            return gf_slotIsLater(b.arrivalSlot, a.arrivalSlot);
        });
    // When the earliest is not in the simulator nothing is removed; the next earliest is not
    // tried.
    if (earliest != g_staticAircraft.end() && earliest->simState == SimObjectState::IN_SIM)
        gf_removeAircraft(*earliest);
}

} // namespace

void gf_createNextStaticAircraft()
{
    if (g_parkStands.empty() || g_parkingPlan.empty())
        return;
    // The renewal leaves the plan sorted with the largest fit first, so the back holds the most
    // recent arrival. The entry is moved out because pop_back destroys the original.
    const ParkingPlanEntry entry = std::move(g_parkingPlan.back());
    g_parkingPlan.pop_back();
    if (lf_liveAircraftInTheWay(entry))
        return;
    const ParkPos* stand = gf_findStandByNumber(entry.standNumber);
    if (stand == nullptr) {
        gf_logWarning(
            fmt::format("stand with id {} not found", gf_standIdText(entry.standNumber)));
        return;
    }
    // The number is used up even when no livery matches below.
    const int32_t number = lf_nextStaticNumber();
    g_staticAircraft.emplace_back(lf_identity(entry, lf_staticName(entry, number), number),
                                  stand->number, stand->position(),
                                  stand->heading, stand->cargo);
    StaticAircraft& aircraft = g_staticAircraft.back();
    // The livery is matched on the record already in the list, so nothing may be appended in
    // between: pop_back must take off this very aircraft. The reference is dead afterwards, hence
    // the immediate return.
    if (!gf_matchParkedLivery(aircraft, *stand)) {
        g_staticAircraft.pop_back();
        return;
    }
    // Dated back by the fit: created at half-hour 20 with a fit of 3, the aircraft counts as
    // arrived at 17.
    aircraft.arrivalSlot = gf_slotBefore(currentSlot.load(), entry.fit);
    // Until the state becomes IN_SIM, the renewal and the removal of the earliest static leave the
    // aircraft alone.
    aircraft.simState = SimObjectState::CREATE_REQUESTED;
    // Built last, as the request copies the livery title from the record.
    g_createQueueStatic.push_back(lf_createRequest(aircraft));
}

void gf_checkMaxPark(bool arriving)
{
    const int32_t live = gf_liveParkedCount(false);
    const int32_t wanted = windowState.maxPark.load();
    const int32_t newcomer = arriving ? 1 : 0;
    // With 10 wanted, 10 live and one arriving, 11 exceeds 10 and one live aircraft goes. A wanted
    // number of 0 switches this test off, but not the one for statics below.
    if (!INITIAL_LOAD_ONLY.current && wanted > 0 && newcomer + live > wanted)
        lf_removeLongestParkedForMaxPark();
    const int32_t statics = gf_staticParkedCount(false);
    // With 10 wanted, 6 live, 4 statics and one arriving, the sum of 11 lets one static go. A call
    // removes at most one aircraft of each sort.
    if (statics > 0 && statics + newcomer + live > wanted)
        lf_removeEarliestStatic();
}

void gf_removeLongestParkedLive(int64_t count)
{
    // A negative count would pass the size comparison below and become a huge size in the cast.
    if (count <= 0)
        return;
    std::vector<ParkedLive> parked = lf_parkedLongestFirst();
    // The list starts with the longest parked, so cutting it keeps the right ones: of 7 parked and
    // a count of 2, the first two remain.
    if (static_cast<int64_t>(parked.size()) > count)
        parked.resize(static_cast<std::size_t>(count));
    // Removal follows the order of the live list, not the parking time. The loop relies on
    // gf_removeAircraft leaving the elements of g_liveAircraft in place.
    for (LiveAircraft& aircraft : g_liveAircraft) {
        if (std::ranges::find(parked, aircraft.hexid, &ParkedLive::hexid) == parked.end())
            continue;
        lf_log(fmt::format("live parked {} at {} removed", aircraft.logText(),
                           gf_standIdText(aircraft.standId)));
        gf_removeAircraft(aircraft);
    }
}

void gf_dropPlannedAtStand(int32_t standNumber)
{
    // Entries for overlapping stands stay in the plan; they are stopped at creation if the live
    // aircraft is still there.
    std::erase_if(g_parkingPlan, [standNumber](const ParkingPlanEntry& entry) {
        return entry.standNumber == standNumber;
    });
}
