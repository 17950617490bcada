/*
 * Counts the parked aircraft with their average parking time, sorts out live aircraft that stay at
 * a renewal, removes static doubles of live aircraft, and locks or unlocks the parking controls.
 * Both counts share one template that takes the test for a parked aircraft and the window value
 * for the average. Window values are atomics, swapped so that a repaint follows only a change.
 * parkingBusy goes up with the lock and down with the unlock, and other parking code reads it to
 * hold back changes meanwhile.
 */
#include "parking/parking_statistics.h"

#include "engine/aircraft_removal.h"
#include "engine/traffic_engine.h"
#include "foundation/clock.h"
#include "foundation/status_line.h"
#include "foundation/week_slots.h"
#include "foundation/window_state.h"
#include "parking/park_airport.h"
#include "platform/ui/window.h"
#include "settings/settings_keys.h"

#include <algorithm>
#include <atomic>

// Once collected, ordered by minutes since the last stand report, with live stand data counting as
// 0 and so coming first.
std::vector<LiveStayer> g_liveStayers;

namespace {

constexpr int32_t renewalMinutesAfterUnlock = 19;
// A live aircraft whose last report at its stand is older than this leaves at a renewal.
constexpr int64_t stayerMinutes = 90;
constexpr int64_t heavyStayerMinutes = 180;
// 600,000,000 times 100 ns is 60 seconds.
constexpr int64_t ticksPerMinute = 600'000'000; // 100-ns units

// The mean of the half-hours since arrival of the counted aircraft, in hours, plus half an hour
// for the half-hour begun; an aircraft that seems to arrive after now adds nothing to the sum.
template <class Aircraft, class Counted>
float lf_averageParkedHours(const std::vector<Aircraft>& aircraft, Counted counted,
                            int32_t count)
{
    // Avoids dividing by zero and shows 0.0, while any aircraft counted gives at least 0.5.
    if (count == 0)
        return 0.0F;
    // One slot for the whole sum, so a half-hour change cannot mix two reference times.
    const WeekSlot now = currentSlot.load();
    int64_t sum = 0;
    for (const Aircraft& one : aircraft) {
        if (counted(one) && !gf_slotIsLater(one.arrivalSlot, now))
            sum += gf_slotDistance(one.arrivalSlot, now);
    }
    // The 2.0 turns half-hours into hours: two aircraft parked for 3 and 5 half-hours give 8 / 4 +
    // 0.5 = 2.5 hours.
    return static_cast<float>(static_cast<double>(sum) / (2.0 * count) + 0.5);
}

void lf_showAverage(std::atomic<float>& shown, float hours)
{
    if (shown.exchange(hours) != hours)
        ui::gf_invalidate(window_bands::statisticsPanel);
}

template <class Aircraft, class Counted>
int32_t lf_countParked(const std::vector<Aircraft>& aircraft, Counted counted, bool show,
                       std::atomic<float>& shown)
{
    // The same test selects for the count and for the sum; with different tests the mean would be
    // wrong.
    const auto count = static_cast<int32_t>(std::ranges::count_if(aircraft, counted));
    if (show)
        lf_showAverage(shown, lf_averageParkedHours(aircraft, counted, count));
    return count;
}

// The parking percentage, the initial load, the fake and soft parking, the custom maximum, the
// maximum fit, the week and the two buttons, in the order they are disabled.
const ui::ControlId* const lockOrder[] = {
    &parking_percentage.controlId, &INITIAL_LOAD_ONLY.controlId, &PARK_FAKE.controlId,
    &PARK_SOFT.controlId,          &CUSTOM_MAX_PARK.controlId,   &MAX_FIT_FL.controlId,
    &WEEK.controlId,               &flushStaticButton.controlId, &rereadButton.controlId};
// The same controls in the order they are enabled again.
const ui::ControlId* const unlockOrder[] = {
    &CUSTOM_MAX_PARK.controlId, &parking_percentage.controlId, &INITIAL_LOAD_ONLY.controlId,
    &PARK_SOFT.controlId,       &PARK_FAKE.controlId,          &MAX_FIT_FL.controlId,
    &WEEK.controlId,            &flushStaticButton.controlId,  &rereadButton.controlId};

} // namespace

int32_t gf_liveParkedCount(bool show)
{
    const auto parked = [](const LiveAircraft& aircraft) {
        return aircraft.phase == MovementPhase::PARKED &&
               aircraft.simState == SimObjectState::IN_SIM;
    };
    return lf_countParked(g_liveAircraft, parked, show, windowState.averageLiveHours);
}

int32_t gf_staticParkedCount(bool show)
{
    // An aircraft whose removal has only been requested still counts.
    const auto parked = [](const StaticAircraft& aircraft) {
        return aircraft.simState == SimObjectState::IN_SIM ||
               aircraft.simState == SimObjectState::REMOVE_REQUESTED;
    };
    // With WEEK on the count is still returned, but the average shown is left as it was.
    return lf_countParked(g_staticAircraft, parked, show && !WEEK.current,
                          windowState.averageStaticHours);
}

void gf_removeStaticCopy(const LiveAircraft& aircraft)
{
    if (!aircraft.onGround || aircraft.simState != SimObjectState::IN_SIM)
        return;
    // A live ABC123 matches a static ABC123*.
    const std::string name = aircraft.callsign + "*";
    const auto copy = std::ranges::find_if(g_staticAircraft, [&](const StaticAircraft& parked) {
        // The registration counts only when it is known; otherwise two aircraft without one would
        // pass as the same.
        const bool same = parked.callsign == name || (!aircraft.registration.empty() &&
                                                      parked.registration == aircraft.registration);
        // A copy whose removal is already requested is passed over, so it is not removed twice.
        return same && parked.simState == SimObjectState::IN_SIM;
    });
    if (copy != g_staticAircraft.end())
        gf_removeAircraft(*copy);
}

void gf_removeStaticCopies()
{
    if (g_staticAircraft.empty())
        return;
    for (const LiveAircraft& aircraft : g_liveAircraft)
        gf_removeStaticCopy(aircraft);
}

// Adds to g_liveStayers without emptying it; gf_calculateParking clears the list beforehand.
void gf_collectLiveStayers()
{
    const int64_t now = gf_systemTime100ns();
    for (LiveAircraft& aircraft : g_liveAircraft) {
        if (aircraft.phase != MovementPhase::PARKED ||
            aircraft.simState != SimObjectState::IN_SIM)
            continue;
        // Live stand data means the aircraft is still being reported there, so no age limit
        // applies.
        if (aircraft.standDataLive) {
            g_liveStayers.push_back({aircraft.callsign, aircraft.standId, 0});
            continue;
        }
        // Whole minutes, rounded down: at 90 minutes 59 seconds the value is 90, which is not
        // above the limit, and the aircraft stays.
        const int64_t minutes = (now - aircraft.lastStandReportTime) / ticksPerMinute;
        const int64_t limit =
            aircraft.category == AircraftCategory::HEAVY ? heavyStayerMinutes : stayerMinutes;
        // With INITIAL_LOAD_ONLY on, no aircraft leaves for its age; it stays listed with its real
        // minutes.
        if (!INITIAL_LOAD_ONLY.current && minutes > limit) {
            gf_removeAircraft(aircraft);
            continue;
        }
        g_liveStayers.push_back({aircraft.callsign, aircraft.standId,
                                 static_cast<int32_t>(minutes)});
    }
    std::ranges::stable_sort(g_liveStayers, std::ranges::less{}, &LiveStayer::minutesParked);
}

void gf_lockParkingControls()
{
    // Set before the controls are disabled. While it is set, the park airport list does not move a
    // reserved stand.
    parkingBusy.exchange(true);
    // Each control disabled here must also be in unlockOrder, or it would stay disabled after the
    // unlock.
    for (const ui::ControlId* control : lockOrder)
        ui::gf_setEnabled(*control, false);
    gf_clearStatus();
    ui::gf_invalidate(window_bands::settingsArea);
}

void gf_unlockParkingControls()
{
    parkingBusy.exchange(false);
    // Each unlock restarts the countdown to the next renewal at 19 minutes.
    windowState.minutesToRenewal = renewalMinutesAfterUnlock;
    ui::gf_invalidate(window_bands::settingsArea);
    for (const ui::ControlId* control : unlockOrder)
        ui::gf_setEnabled(*control, true);
    gf_clearStatus();
    ui::gf_invalidate(window_bands::settingsArea);
}
