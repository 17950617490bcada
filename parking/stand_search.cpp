/*
 * Picks aircraft to park from the entries learned for each stand. One search goes through the
 * stands in list order, gathers the entries that hold the target time, settles on one of them and
 * either rejects it or turns it into a candidate. A candidate's stand is assigned at once, so the
 * rest of this search and later ones see the result in the stand flags. A rejected entry gets
 * sequence 0, which keeps it from qualifying again until the entries are renumbered. The static
 * aircraft, the plan, the live stayers and the seen callsigns are read as they are, so they must
 * be up to date before a search.
 */
#include "parking/stand_search.h"

#include "airportdata/loaded_airport.h"
#include "engine/traffic_engine.h"
#include "foundation/log.h"
#include "foundation/random_choice.h"
#include "foundation/text_utils.h"
#include "parking/parking_plan.h"
#include "parking/parking_statistics.h"
#include "parking/stand_lookup.h"
#include "refdata/dbase_queries.h"
#include "settings/settings_keys.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include <fmt/format.h>

namespace {

constexpr int32_t lastHalfHour = 47;
constexpr int32_t halfHoursPerDay = 48;
constexpr std::size_t sequenceRoom = 256;
// Half-hours either side of now in which a coupled callsign pair is looked for.
constexpr int32_t coupledWindow = 10;
constexpr int32_t heavyCoupledWindow = 14;

// The static aircraft by the number of their stand, each stand's in list order: built once per
// search, so that a stand looks only at the aircraft on itself and its overlapping stands.
using StaticsByStand = std::unordered_map<int32_t, std::vector<const StaticAircraft*>>;

// The map points into g_staticAircraft and must not outlive a change to that list. Statics in
// every state are in it; whoever needs one that is in the simulator tests simState.
StaticsByStand lf_staticsByStand()
{
    StaticsByStand byStand;
    for (const StaticAircraft& parked : g_staticAircraft)
        byStand[parked.standId].push_back(&parked);
    return byStand;
}

const std::vector<const StaticAircraft*>& lf_staticsOn(const StaticsByStand& byStand,
                                                       int32_t standNumber)
{
    // One shared empty list, so that the returned reference stays valid for a stand without
    // statics; a temporary would be gone on return.
    static const std::vector<const StaticAircraft*> none;
    const auto found = byStand.find(standNumber);
    return found == byStand.end() ? none : found->second;
}

// A static aircraft in the simulator stands on a stand overlapping this one, too close for the
// entry's type beside it.
bool lf_overlapTaken(const ParkPos& stand, const ParkOption& entry, const StaticsByStand& byStand)
{
    // With half spans of 18 m and 30 m the two positions must be at least 48 m apart. A static
    // whose creation or removal is still pending does not count.
    return std::ranges::any_of(stand.overlaps, [&](int32_t overlapping) {
        return std::ranges::any_of(lf_staticsOn(byStand, overlapping), [&](const auto* parked) {
            return parked->simState == SimObjectState::IN_SIM &&
                   gf_distanceNm(parked->standPosition, stand.position()) <
                       gf_halfWingspanNm(parked->type) + gf_halfWingspanNm(entry.type);
        });
    });
}

bool lf_standSearchable(const ParkPos& stand)
{
    // The assigned and blocked flags change while the search runs, so a stand that was free at its
    // start may be ruled out by the time its turn comes.
    return !stand.reserved && !stand.assigned && !stand.blocked &&
           (!stand.heli || HELICOPTERS.current);
}

bool lf_qualifies(const ParkPos& stand, const ParkOption& entry, OptionKind pass,
                  const WeekSlot& target, const StaticsByStand& byStand)
{
    // Soft entries qualify in the soft pass alone, the others in the other one. With WEEK on, an
    // entry of any weekday that holds half-hour 20 qualifies for a target at half-hour 20. The
    // overlap test walks the neighbours' statics and runs last, for entries that already match the
    // time.
    return entry.sequence > 0 && entry.soft == (pass == OptionKind::SOFT) &&
           (WEEK.current || entry.day == target.weekday) &&
           entry.halfHours.contains(target.halfHour) && !lf_overlapTaken(stand, entry, byStand);
}

// The entry of the static aircraft already standing here; its aircraft then stays.
std::optional<int32_t> lf_standingStaticSequence(const ParkPos& stand,
                                                  const StaticsByStand& byStand)
{
    // Both callsigns are compared because a static is named after either its arrival or its
    // departure flight. Neither the day nor the half-hours nor the sequence of the entry is tested
    // here.
    for (const StaticAircraft* parked : lf_staticsOn(byStand, stand.number)) {
        for (const ParkOption& entry : stand.options) {
            const bool named = gf_equalsStarred(entry.callsign, parked->callsign) ||
                               gf_equalsStarred(entry.callsign2, parked->callsign);
            if (named && gf_sameAirlineAndType(entry, *parked))
                return entry.sequence;
        }
    }
    return std::nullopt;
}

// The sequences of the stand's qualifying entries; the one to take first at the front.
std::vector<int32_t> lf_qualifyingSequences(const ParkPos& stand, OptionKind pass,
                                            const WeekSlot& target, const StaticsByStand& byStand)
{
    std::vector<int32_t> sequences;
    // Room, not a limit: more entries make the vector grow.
    sequences.reserve(sequenceRoom);
    for (const ParkOption& entry : stand.options) {
        if (lf_qualifies(stand, entry, pass, target, byStand))
            sequences.push_back(entry.sequence);
    }
    // Without RANDOM the order of the entries decides, and a static already standing here has no
    // say.
    if (sequences.size() < 2 || !RANDOM.current)
        return sequences;
    // The front is overwritten, not moved back; that does no harm to the search, which reads the
    // front alone.
    if (const std::optional<int32_t> standing = lf_standingStaticSequence(stand, byStand))
        sequences.front() = *standing;
    else
        gf_shuffleIfRandom(sequences);
    return sequences;
}

// Equal texts that say something: an empty text never matches another.
bool lf_sameText(std::string_view a, std::string_view b) { return !a.empty() && a == b; }

bool lf_heardLive(const std::string& callsign)
{
    // A callsign may have been heard with a trailing "_": an entry with "ABC12" counts as live
    // when "ABC12" or "ABC12_" was seen.
    return !callsign.empty() &&
           (g_seenCallsigns.contains(callsign) || g_seenCallsigns.contains(callsign + "_"));
}

// The aircraft of the entry was found at another time, flies live now, is planned already or
// stays parked live.
bool lf_rejected(const ParkOption& entry, const std::vector<StandCandidate>& earlier)
{
    // An empty registration would equal that of every earlier candidate without one, so such an
    // entry is judged by its callsigns alone.
    if (!entry.registration.empty() &&
        std::ranges::find(earlier, entry.registration, &StandCandidate::registration) !=
            earlier.end())
        return true;
    if (lf_heardLive(entry.callsign) || lf_heardLive(entry.callsign2))
        return true;
    const bool planned = std::ranges::any_of(g_parkingPlan, [&](const ParkingPlanEntry& plan) {
        return lf_sameText(plan.callsign, entry.callsign) ||
               lf_sameText(plan.callsign, entry.callsign2) ||
               lf_sameText(plan.registration, entry.registration);
    });
    if (planned)
        return true;
    return std::ranges::any_of(g_liveStayers, [&](const LiveStayer& stayer) {
        return lf_sameText(stayer.callsign, entry.callsign) ||
               lf_sameText(stayer.callsign, entry.callsign2);
    });
}

// Whether the aircraft of the entry still stands here in the half-hour after the slot: always
// when it has no second callsign.
bool lf_staysNextHalfHour(const ParkPos& stand, const ParkOption& entry, const WeekSlot& slot)
{
    return entry.callsign2.empty() || gf_entryHoldsNextHalfHour(stand, entry, slot);
}

void lf_searchStands(const WeekSlot& slot, OptionKind pass, int32_t fit,
                     std::vector<StandCandidate>& candidates,
                     const std::vector<StandCandidate>& earlier)
{
    // The occupancy is read fit half-hours back: at half-hour 20 a fit of 3 looks at half-hour 17.
    const WeekSlot target = gf_slotBefore(slot, fit);
    const StaticsByStand byStand = lf_staticsByStand();
    for (ParkPos& stand : g_parkStands) {
        if (!lf_standSearchable(stand))
            continue;
        const std::vector<int32_t> sequences =
            lf_qualifyingSequences(stand, pass, target, byStand);
        if (sequences.empty())
            continue;
        const int32_t first = sequences.front();
        const auto entry = std::ranges::find_if(stand.options, [first](const ParkOption& e) {
            return e.sequence > 0 && e.sequence == first;
        });
        // Happens when the standing static's entry was put out of use by an earlier search: its
        // sequence is 0, which the search above never accepts.
        if (entry == stand.options.end())
            continue;
        if (lf_rejected(*entry, earlier)) {
            // No second entry is tried for this stand now. With this one at 0, the next search can
            // settle on another.
            entry->sequence = 0;
            continue;
        }
        // The stay is judged from slot, not from target: at half-hour 20 with a fit of 3 the
        // aircraft was found at 17, but 21 decides whether it stays.
        candidates.push_back({entry->airline, entry->type, stand.number, fit, entry->registration,
                              entry->callsign, entry->callsign2,
                              lf_staysNextHalfHour(stand, *entry, slot)});
        // Done inside the loop, so that overlapping stands further down the list are already
        // blocked when they are reached.
        gf_assignStand(stand);
    }
}

} // namespace

bool gf_entryHoldsNextHalfHour(const ParkPos& stand, const ParkOption& entry, const WeekSlot& slot)
{
    const WeekSlot next = gf_slotAfter(slot);
    // An entry covers a single weekday. From half-hour 19 its own set can answer for 20, but from
    // 47 the next is 0 of another day, which needs another entry of the stand.
    if (next.weekday == slot.weekday)
        return entry.halfHours.contains(next.halfHour);
    return std::ranges::any_of(stand.options, [&](const ParkOption& other) {
        // The callsigns are not compared: an aircraft of the same airline and type counts as the
        // same one staying overnight.
        return other.sequence > 0 && other.day == next.weekday &&
               gf_sameAirlineAndType(other, entry) && other.halfHours.contains(0);
    });
}

void gf_searchStands(const WeekSlot& slot, OptionKind pass, int32_t fit,
                     std::vector<StandCandidate>& candidates,
                     const std::vector<StandCandidate>& earlier)
{
    try {
        lf_searchStands(slot, pass, fit, candidates, earlier);
    } catch (const std::exception& failure) {
        gf_logWarning(fmt::format("exception in lf_searchStands, day: {}, offset {}: {}",
                                  slot.toString(), fit, failure.what()));
    }
}

void gf_searchForCoupledCsAroundThisTime(const WeekSlot& slot, LiveAircraft& aircraft)
{
    const int32_t window =
        aircraft.category == AircraftCategory::HEAVY ? heavyCoupledWindow : coupledWindow;
    HalfHourSet around;
    // The window is cut at the ends of the day and does not wrap: half-hour 3 gives 0 to 13, or 0
    // to 17 for a heavy, and half-hour 45 gives 35 to 47 with the smaller window.
    for (int32_t halfHour = std::max(slot.halfHour - window, 0);
         halfHour <= std::min(slot.halfHour + window, lastHalfHour); ++halfHour)
        around.insert(halfHour);
    // A view, so dropping the "_" affects the comparison and not the aircraft's own callsign.
    std::string_view callsign = aircraft.callsign;
    if (callsign.ends_with('_'))
        callsign.remove_suffix(1);
    for (const ParkPos& stand : g_parkStands) {
        for (const ParkOption& entry : stand.options) {
            // One half-hour in common with the window is enough. An entry without a second
            // callsign holds no pair and is passed over.
            const bool matches = entry.sequence > 0 && entry.day == slot.weekday &&
                                 (entry.halfHours.bits & around.bits) != 0 &&
                                 entry.airline == aircraft.airline && !entry.callsign2.empty() &&
                                 (entry.callsign == callsign || entry.callsign2 == callsign);
            if (!matches)
                continue;
            // Stored in the entry's order, whichever of the two matched.
            aircraft.coupledCallsign1 = entry.callsign;
            aircraft.coupledCallsign2 = entry.callsign2;
            return;
        }
    }
}
