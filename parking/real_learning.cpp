#include "parking/real_learning.h"

#include "airportdata/loaded_airport.h"
#include "foundation/log.h"
#include "foundation/window_state.h"
#include "parking/park_airport.h"
#include "parking/stand_lookup.h"
#include "platform/ui/window.h"
#include "settings/settings_keys.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <string>
#include <tuple>

#include <fmt/format.h>

std::vector<LearnedHexid> g_learnedHexids;
int32_t g_learnedUpdates = 0;

namespace {

constexpr int32_t halfHoursPerDay = 48;
// Stays of up to this many half-hours have the half-hours between arrival and departure filled.
constexpr int32_t longestFilledGap = 5;
// A learning noted within this many half-hours is not noted again unless forced.
constexpr int32_t noteInterval = 3;

// The gap - 1 half-hours before the slot, oldest first; before half-hour 0 comes half-hour 47
// of the weekday before.
std::vector<WeekSlot> lf_halfHoursBefore(const WeekSlot& slot, int32_t gap)
{
    std::vector<WeekSlot> before;
    WeekSlot at = slot;
    for (int32_t step = 1; step < gap; ++step) {
        at = gf_slotBefore(at, 1);
        before.push_back(at);
    }
    std::ranges::reverse(before);
    return before;
}

// What the learning may change of a stand's entries, to tell whether a call changed anything.
using LearnedState = std::vector<std::tuple<uint64_t, std::string, std::string>>;

LearnedState lf_learnedState(const std::vector<ParkOption>& entries)
{
    LearnedState state;
    state.reserve(entries.size());
    for (const ParkOption& entry : entries)
        state.emplace_back(entry.halfHours.bits, entry.callsign, entry.callsign2);
    return state;
}

// The half-hours of a same-day stay before the departure slot, and the departure slot with the
// departure's callsign; stops at the first half-hour whose entry is gone.
void lf_backfillHalfHours(const WeekSlot& slot, const LiveAircraft& aircraft, int32_t gap,
                          ParkPos& stand, int32_t sequence)
{
    for (const WeekSlot& halfHour : lf_halfHoursBefore(slot, gap)) {
        if (!gf_updateOption(stand.options, halfHour, sequence, aircraft.callsign))
            break;
    }
    gf_updateOption(stand.options, slot, sequence, aircraft.callsign);
}

// A stay across midnight: the previous day's half-hours after the arrival go to the arrival's
// entry without a callsign, the new day's before the departure to the new day's entry with the
// callsign, and the departure slot gets the callsign too. An entry that is gone stops only its
// own day's part.
void lf_backfillAcrossMidnight(const WeekSlot& slot, const LiveAircraft& aircraft, int32_t gap,
                               ParkPos& stand, int32_t oldSequence, int32_t newSequence)
{
    bool previousDayOpen = true;
    bool newDayOpen = true;
    for (const WeekSlot& halfHour : lf_halfHoursBefore(slot, gap)) {
        const bool newDay = halfHour.weekday == slot.weekday;
        bool& open = newDay ? newDayOpen : previousDayOpen;
        if (open)
            open = newDay ? gf_updateOption(stand.options, halfHour, newSequence, aircraft.callsign)
                          : gf_updateOption(stand.options, halfHour, oldSequence, "");
    }
    gf_updateOption(stand.options, slot, newSequence, aircraft.callsign);
}

bool lf_addRealOption(ParkPos& stand, const LiveAircraft& aircraft, bool usePresence,
                      const WeekSlot& slot, bool endPresence)
{
    const LearnedState before = lf_learnedState(stand.options);
    ParkOption* entry = gf_entryOfDay(stand.options, slot.weekday, aircraft.registration, false);
    if (entry && !entry->learned) {
        // An entry of the airport file alone is never changed.
        if (endPresence)
            stand.realPresence.erase(aircraft.hexid);
        return false;
    }
    int32_t sequence = 0;
    if (entry) {
        sequence = entry->sequence;
        entry->halfHours.insert(slot.halfHour);
    } else {
        sequence = gf_learnOption(stand, aircraft, false, slot, aircraft.callsign,
                                  aircraft.registration);
    }
    const auto presence = stand.realPresence.find(aircraft.hexid);
    if (presence == stand.realPresence.end()) {
        // The arrival is remembered also for an aircraft the stand knows already, so that its
        // departure fills the stay in.
        if (!endPresence)
            stand.realPresence.emplace(aircraft.hexid, StandPresence{slot, sequence});
    } else {
        if (usePresence && !(presence->second.slot == slot))
            gf_backfillStay(slot, aircraft, stand, presence->second, sequence);
        if (endPresence)
            stand.realPresence.erase(presence);
    }
    return lf_learnedState(stand.options) != before;
}

} // namespace

void gf_backfillStay(const WeekSlot& slot, const LiveAircraft& aircraft, ParkPos& stand,
                     StandPresence& presence, int32_t sequence)
{
    const WeekSlot arrival = presence.slot;
    for (int32_t gap = 1; gap <= longestFilledGap; ++gap) {
        if (arrival.weekday == slot.weekday && arrival.halfHour + gap == slot.halfHour) {
            lf_backfillHalfHours(slot, aircraft, gap, stand, sequence);
            presence = {slot, sequence};
            return;
        }
        if (slot.weekday == gf_weekdayAfter(arrival.weekday) &&
            slot.halfHour - arrival.halfHour + halfHoursPerDay == gap) {
            lf_backfillAcrossMidnight(slot, aircraft, gap, stand, presence.sequence, sequence);
            presence = {slot, sequence};
            return;
        }
    }
}

void gf_countLearnedUpdate()
{
    ++g_learnedUpdates;
    if (windowState.updatesCount.exchange(g_learnedUpdates) != g_learnedUpdates)
        ui::gf_invalidate(window_bands::statisticsPanel);
}

bool gf_addRealOption(int32_t standNumber, const LiveAircraft& aircraft, bool usePresence,
                      const WeekSlot& slot, bool endPresence)
{
    if (g_parkStands.empty() || aircraft.registration.empty() || aircraft.callsign.empty())
        return false;
    ParkPos* stand = gf_findStandByNumber(standNumber);
    if (!stand)
        return false;
    try {
        if (!lf_addRealOption(*stand, aircraft, usePresence, slot, endPresence))
            return false;
    } catch (const std::exception& failure) {
        gf_logWarning(fmt::format("Add real option exception, hh_now: {}, {}", slot.halfHour,
                                  failure.what()));
        return false;
    }
    gf_countLearnedUpdate();
    return true;
}

bool gf_noteLearning(const WeekSlot& slot, uint32_t hexid, bool force)
{
    const auto noted = std::ranges::find(g_learnedHexids, hexid, &LearnedHexid::hexid);
    if (noted == g_learnedHexids.end()) {
        g_learnedHexids.push_back({hexid, slot.halfHour});
        return true;
    }
    const int32_t since = (slot.halfHour - noted->halfHour + halfHoursPerDay) % halfHoursPerDay;
    if (!force && since < noteInterval)
        return false;
    noted->halfHour = slot.halfHour;
    return true;
}

void gf_forgetLearning(uint32_t hexid)
{
    const auto noted = std::ranges::find(g_learnedHexids, hexid, &LearnedHexid::hexid);
    if (noted == g_learnedHexids.end())
        return;
    *noted = g_learnedHexids.back();
    g_learnedHexids.pop_back();
}

void gf_markCargoStand(const LiveAircraft& aircraft)
{
    if (aircraft.cargoStand || !aircraft.cargo)
        return;
    ParkPos* stand = gf_findStandByNumber(aircraft.standId);
    if (!stand)
        return;
    stand->cargo = true;
    stand->cargoChanged = true;
    std::string icao;
    {
        const std::lock_guard lock(parkAirportMutex);
        icao = currentParkAirport.icao;
    }
    if (LOG.current)
        gf_logWarning(fmt::format("{} stand: {}, cargo attribute set to true, {} parked here",
                                  icao, gf_standIdText(stand->number), aircraft.logText()));
    gf_countLearnedUpdate();
}
