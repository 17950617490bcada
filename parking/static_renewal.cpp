#include "parking/static_renewal.h"

#include "airportdata/loaded_airport.h"
#include "engine/aircraft_removal.h"
#include "engine/traffic_engine.h"
#include "foundation/status_line.h"
#include "foundation/text_utils.h"
#include "foundation/window_state.h"
#include "parking/parking_plan.h"
#include "parking/parking_statistics.h"
#include "parking/stand_lookup.h"
#include "parking/stand_search.h"
#include "parking/static_creation.h"
#include "platform/ui/window.h"
#include "refdata/dbase_queries.h"
#include "settings/settings_keys.h"

#include <algorithm>
#include <string_view>

#include <fmt/format.h>

std::vector<KeptStatic> g_keptStatics;
std::vector<StaticRemoval> g_staticRemovals;

namespace {

constexpr int32_t lastHalfHour = 47;
constexpr int32_t halfHoursPerDay = 48;
constexpr int32_t halfHoursPerWeek = 7 * halfHoursPerDay;
// Static hex ids are at most this; above it the record stands for a live aircraft.
constexpr uint32_t highestStaticHexid = 10000;

// Half-hours from the arrival forward to now, the week wrapping: 0..335.
int32_t lf_slotAge(const WeekSlot& arrival, const WeekSlot& now)
{
    const int64_t age = (int64_t{now.weekday} - arrival.weekday) * halfHoursPerDay +
                        (int64_t{now.halfHour} - arrival.halfHour);
    return static_cast<int32_t>(((age % halfHoursPerWeek) + halfHoursPerWeek) % halfHoursPerWeek);
}

void lf_keep(const StaticAircraft& parked)
{
    g_keptStatics.push_back({parked.callsign, parked.coupledCallsign1, parked.coupledCallsign2,
                             parked.registration, parked.airline, parked.type,
                             parked.arrivalSlot, parked.standId, false});
}

void lf_remove(const StaticAircraft& parked)
{
    g_staticRemovals.push_back({parked.callsign, parked.standId});
}

bool lf_heardLive(const std::string& callsign)
{
    return !callsign.empty() && g_seenCallsigns.contains(callsign);
}

// The planned aircraft arrived later than the static one: it takes the stand. Otherwise the
// static one stays and the plan entry goes.
void lf_decideAgainstPlanned(const StaticAircraft& parked, const WeekSlot& slot,
                             std::vector<ParkingPlanEntry>::iterator planned)
{
    if (gf_slotIsLater(gf_slotBefore(slot, planned->fit), parked.arrivalSlot)) {
        lf_remove(parked);
        return;
    }
    lf_keep(parked);
    g_parkingPlan.erase(planned);
}

// A plan entry on the overlapping stand o too close for both aircraft decides between them.
bool lf_resolveOverlapStatic(const StaticAircraft& parked, double halfSpan, const WeekSlot& slot,
                             int32_t overlapping)
{
    const ParkPos* other = gf_findStandByNumber(overlapping);
    if (other == nullptr)
        return false;
    const double distance = gf_distanceNm(parked.standPosition, other->position());
    const auto planned = std::ranges::find_if(g_parkingPlan, [&](const ParkingPlanEntry& p) {
        return p.standNumber == overlapping && gf_halfWingspanNm(p.type) + halfSpan > distance;
    });
    if (planned == g_parkingPlan.end())
        return false;
    lf_decideAgainstPlanned(parked, slot, planned);
    return true;
}

bool lf_sameAircraftEntry(const ParkOption& entry, const StaticAircraft& parked, int32_t day)
{
    return entry.sequence != 0 && entry.day == day && gf_sameAirlineAndType(entry, parked);
}

// The occupancy still shows an aircraft of the static one's airline and type at its stand
// within the window the last passes looked back, reaching into the day before when needed.
bool lf_occupancyShowsStatic(const ParkPos& stand, const StaticAircraft& parked,
                             const WeekSlot& slot)
{
    const int32_t window = std::min(std::max(g_lastRealFit, g_lastSoftFit), lastHalfHour);
    int32_t spill = -1;
    for (const ParkOption& entry : stand.options) {
        if (!lf_sameAircraftEntry(entry, parked, slot.weekday))
            continue;
        const RangeTest range = testRange(entry, slot.halfHour, window);
        if (range.found)
            return true;
        spill = range.remaining;
    }
    if (spill < 0)
        return false;
    const int32_t dayBefore = gf_weekdayBefore(slot.weekday);
    return std::ranges::any_of(stand.options, [&](const ParkOption& entry) {
        return lf_sameAircraftEntry(entry, parked, dayBefore) &&
               testRange(entry, lastHalfHour, spill).found;
    });
}

void lf_keepOrRemoveStatic(const WeekSlot& slot, const StaticAircraft& parked)
{
    if (parked.hexid > highestStaticHexid || parked.simState != SimObjectState::IN_SIM)
        return;
    if (lf_heardLive(parked.coupledCallsign1) || lf_heardLive(parked.coupledCallsign2)) {
        lf_remove(parked);
        return;
    }
    const auto planned = std::ranges::find(g_parkingPlan, parked.standId,
                                           &ParkingPlanEntry::standNumber);
    if (planned != g_parkingPlan.end()) {
        const bool same = gf_sameAirlineAndType(*planned, parked) &&
                          (gf_equalsStarred(planned->callsign, parked.callsign) ||
                           gf_equalsStarred(planned->callsign2, parked.callsign));
        if (!same) {
            lf_decideAgainstPlanned(parked, slot, planned);
            return;
        }
        lf_keep(parked);
        g_parkingPlan.erase(planned);
        return;
    }
    const ParkPos* stand = gf_findStandByNumber(parked.standId);
    if (stand == nullptr) {
        lf_remove(parked);
        return;
    }
    const double halfSpan = gf_halfWingspanNm(parked.type);
    for (const int32_t overlapping : stand->overlaps) {
        if (lf_resolveOverlapStatic(parked, halfSpan, slot, overlapping))
            return;
    }
    if (lf_occupancyShowsStatic(*stand, parked, slot))
        lf_keep(parked);
    else
        lf_remove(parked);
}

// The kept static's own entry of this weekday does not hold the next half-hour; after the last
// half-hour of the day no entry of its airline and type holds half-hour 0 of the next day.
bool lf_leavesNextHalfHour(const KeptStatic& kept, const ParkPos& stand, const WeekSlot& slot,
                           std::string_view name)
{
    const auto own = std::ranges::find_if(stand.options, [&](const ParkOption& entry) {
        return entry.sequence > 0 && entry.day == slot.weekday && entry.callsign == name &&
               gf_sameAirlineAndType(entry, kept);
    });
    return own != stand.options.end() && !gf_entryHoldsNextHalfHour(stand, *own, slot);
}

// A kept static named after its arrival flight, with a departure flight, that leaves in the
// next half-hour is marked leaving.
void lf_markLeavingStatics(const WeekSlot& slot)
{
    for (KeptStatic& kept : g_keptStatics) {
        if (kept.coupledCallsign2.empty() ||
            kept.callsign.find(kept.coupledCallsign1) == std::string::npos)
            continue;
        const ParkPos* stand = gf_findStandByNumber(kept.standNumber);
        if (stand == nullptr)
            continue;
        std::string_view name = kept.callsign;
        if (name.ends_with('*'))
            name.remove_suffix(1);
        kept.leaving = lf_leavesNextHalfHour(kept, *stand, slot, name);
    }
}

// A leaving static is planned again under its departure callsign and removed. Its fit is its
// real time since arrival, so that the new aircraft keeps the arrival slot; a plan entry looks
// back at most one day.
void lf_replanLeavingStatics(const WeekSlot& slot)
{
    for (const KeptStatic& kept : g_keptStatics) {
        if (!kept.leaving)
            continue;
        const int32_t fit = std::min(lf_slotAge(kept.arrivalSlot, slot), lastHalfHour);
        g_parkingPlan.push_back({fit, kept.airline, kept.type, kept.standNumber,
                                 kept.coupledCallsign1, kept.coupledCallsign2, kept.registration,
                                 false});
        g_staticRemovals.push_back({kept.callsign, kept.standNumber});
    }
    std::erase_if(g_keptStatics, [](const KeptStatic& kept) { return kept.leaving; });
}

void lf_removeLiveOnStand(int32_t standNumber)
{
    const auto live = std::ranges::find(g_liveAircraft, standNumber, &LiveAircraft::standId);
    if (live != g_liveAircraft.end())
        gf_removeAircraft(*live);
}

// Beyond the wanted number go the plan entries of the largest fit, then the earliest arrived
// statics, then, unless only the initial load counts, the longest parked live aircraft.
void lf_trimSurplus(int32_t wanted)
{
    int64_t surplus = static_cast<int64_t>(g_parkingPlan.size() + g_liveStayers.size() +
                                           g_keptStatics.size()) -
                      wanted;
    for (; surplus > 0; --surplus) {
        if (!g_parkingPlan.empty()) {
            g_parkingPlan.pop_back();
        } else if (!g_keptStatics.empty()) {
            const KeptStatic& earliest = g_keptStatics.back();
            g_staticRemovals.push_back({earliest.callsign, earliest.standNumber});
            g_keptStatics.pop_back();
        } else if (!INITIAL_LOAD_ONLY.current && !g_liveStayers.empty()) {
            lf_removeLiveOnStand(g_liveStayers.back().standNumber);
            g_liveStayers.pop_back();
        } else {
            return;
        }
    }
}

void lf_sendRemovals()
{
    while (!g_staticRemovals.empty()) {
        const int32_t standNumber = g_staticRemovals.back().standNumber;
        g_staticRemovals.pop_back();
        const auto parked = std::ranges::find_if(g_staticAircraft, [&](const StaticAircraft& s) {
            return s.standId == standNumber && (s.simState == SimObjectState::IN_SIM ||
                                                s.simState == SimObjectState::REMOVE_REQUESTED);
        });
        if (parked != g_staticAircraft.end())
            gf_removeAircraft(*parked);
    }
}

// Flags off, and the entries numbered anew by their place: those a search set out of use are
// usable again.
void lf_resetStands()
{
    for (ParkPos& stand : g_parkStands) {
        stand.assigned = false;
        stand.reserved = false;
        stand.blocked = false;
        gf_renumberOptions(stand);
    }
}

void lf_collectStayers(int32_t wanted)
{
    gf_collectLiveStayers();
    const auto stayers = static_cast<int64_t>(g_liveStayers.size());
    if (wanted <= 0 || stayers <= wanted)
        return;
    gf_showStatus(fmt::format("Parking adjustments: {} more live ac than wanted", stayers - wanted),
                  true);
    gf_removeLongestParkedLive(stayers - wanted);
    g_liveStayers.clear();
    gf_collectLiveStayers();
}

void lf_assignStayerStands()
{
    for (const LiveStayer& stayer : g_liveStayers) {
        if (ParkPos* stand = gf_findStandByNumber(stayer.standNumber))
            gf_assignStand(*stand);
    }
}

} // namespace

void gf_parkingAdjustments()
{
    const WeekSlot slot = gf_logParkingTime();
    gf_takeSeenCallsigns();
    gf_lockParkingControls();
    windowState.softPlan = false;
    ui::gf_invalidate(window_bands::statisticsPanel);
    g_staticRemovals.clear();
    g_keptStatics.clear();
    g_liveStayers.clear();
    g_parkingPlan.clear();
    lf_resetStands();
    gf_markReservedStands();
    const int32_t wanted = gf_wantedParked();
    lf_collectStayers(wanted);
    lf_assignStayerStands();
    const auto present = static_cast<int32_t>(g_parkingPlan.size() + g_liveStayers.size() +
                                              g_keptStatics.size());
    if (wanted - present > 0)
        gf_planStands(slot, wanted, present);
    for (const StaticAircraft& parked : g_staticAircraft)
        lf_keepOrRemoveStatic(slot, parked);
    std::ranges::stable_sort(g_keptStatics, std::ranges::less{}, [&](const KeptStatic& kept) {
        return lf_slotAge(kept.arrivalSlot, slot);
    });
    lf_markLeavingStatics(slot);
    lf_replanLeavingStatics(slot);
    gf_sortPlanSmallestFitFirst();
    lf_trimSurplus(wanted);
    gf_sortPlanLargestFitFirst();
    gf_showStatus(fmt::format("Parking adjustments: {} to be removed, {} to be added\n",
                              g_staticRemovals.size(), g_parkingPlan.size()),
                  true);
    lf_sendRemovals();
    if (!g_parkingPlan.empty())
        gf_lockParkingControls();
}

void gf_clearRenewalRemovals() { g_staticRemovals.clear(); }
