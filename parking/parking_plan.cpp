/*
 * Chooses which static aircraft to park at which stands, up to a wanted number derived from the
 * settings. A calculation clears the earlier plan and the stand flags, marks the reserved stands,
 * and then searches with growing fit, first real and then, if allowed, soft occupancy. The
 * candidates of the latest search are held apart from the earlier ones so that any surplus is cut
 * from the worst fit. The finished plan is ordered with its best fit last, and the parking
 * controls are locked, or unlocked if nothing was found.
 */
#include "parking/parking_plan.h"

#include "airportdata/loaded_airport.h"
#include "feed/traffic_queue.h"
#include "feed/traffic_reader.h"
#include "foundation/clock.h"
#include "foundation/log.h"
#include "foundation/random_choice.h"
#include "foundation/status_line.h"
#include "foundation/text_utils.h"
#include "foundation/window_state.h"
#include "parking/park_airport.h"
#include "parking/parking_statistics.h"
#include "parking/stand_lookup.h"
#include "parking/stand_search.h"
#include "parking/static_renewal.h"
#include "platform/ui/window.h"
#include "settings/settings_keys.h"
#include "simlink/received_data.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include <fmt/format.h>

std::vector<ParkingPlanEntry> g_parkingPlan;
std::set<std::string, std::less<>> g_seenCallsigns;
int32_t g_lastRealFit = 0;
int32_t g_lastSoftFit = -1;

namespace {

// An airport of up to this many stands gets one aircraft below half of them.
constexpr int64_t smallAirportStands = 3;
constexpr int32_t halfOfTheStands = 50;
// Capacities reserved up front, not limits; both vectors can grow beyond them.
constexpr std::size_t stayerRoom = 64;
constexpr std::size_t keptRoom = 256;

// Rounds halves away from zero: 5 of 40 stands is 12.5 and gives 13. No stands gives 0 instead of
// a division by zero.
int32_t lf_percentOf(int64_t count, int64_t stands)
{
    return stands == 0 ? 0
                       : static_cast<int32_t>(
                             std::lround(static_cast<double>(count * 100) /
                                         static_cast<double>(stands)));
}

// Half-hours as the hours they reach: the end of the last half-hour counted.
std::string lf_hoursText(int32_t halfHours)
{
    // 0 gives 0.5 hours and 3 gives 2, since 3 * 0.5 + 0.5 = 2.
    return gf_numberText(static_cast<float>(halfHours) * 0.5F + 0.5F);
}

// The passes measure their progress by these flags, not by the number of candidates.
int64_t lf_assignedStands() { return std::ranges::count_if(g_parkStands, &ParkPos::assigned); }

// -1 lies below any average the statistics compute, so it can mark that there is none. exchange
// returns the old value, which limits the repaint to a real change.
void lf_forgetAverage(std::atomic<float>& shown)
{
    if (shown.exchange(-1.0F) != -1.0F)
        ui::gf_invalidate(window_bands::statisticsPanel);
}

void lf_clearStandFlags()
{
    for (ParkPos& stand : g_parkStands) {
        stand.assigned = false;
        stand.reserved = false;
        stand.blocked = false;
    }
}

// An id that no loaded stand has changes nothing.
void lf_setReserved(const std::string& id)
{
    if (ParkPos* stand = gf_findStandByName(id))
        stand->reserved = true;
}

void lf_logPass(const WeekSlot& slot, OptionKind kind, int32_t fit, int64_t found)
{
    const std::string day =
        WEEK.current ? std::string(", week") : fmt::format(", day {}", slot.weekday);
    gf_log(fmt::format("{} {} position{} found, Max fit={} hours{}{}", found,
                       kind == OptionKind::SOFT ? "soft" : "real", found > 1 ? "s" : "",
                       lf_hoursText(MAX_FIT.current), day,
                       fmt::format(", hh:{} or {} hrs fit: {} hour", slot.halfHour,
                                   lf_hoursText(slot.halfHour), lf_hoursText(fit))));
}

// One pass of growing fit, one search per fit, until the assigned stands reach wanted (true;
// the last search's candidates stay in step) or the largest fit was searched (false; all found
// are in earlier).
bool lf_searchPass(const WeekSlot& slot, OptionKind kind, int32_t wanted,
                   std::vector<StandCandidate>& step, std::vector<StandCandidate>& earlier)
{
    // Stands assigned before this pass are subtracted later, so the log and softPlan reflect only
    // what this pass found.
    const int64_t before = lf_assignedStands();
    const int32_t maxFit = MAX_FIT.current;
    bool reached = false;
    int32_t fit = 0;
    // The largest fit is searched too: a maximum of 2 means searches at 0, 1 and 2. Even a maximum
    // of 0 gets one search.
    for (;; ++fit) {
        gf_searchStands(slot, kind, fit, step, earlier);
        if (lf_assignedStands() >= wanted) {
            reached = true;
            break;
        }
        // Only a search that fell short is merged into earlier. On success step stays apart, so
        // the caller can trim the worst-fitting candidates alone.
        earlier.insert(earlier.end(), step.begin(), step.end());
        step.clear();
        if (fit >= maxFit)
            break;
    }
    if (kind == OptionKind::REAL) {
        g_lastRealFit = fit;
        // A real pass resets the soft fit; a soft pass that follows sets it again and leaves the
        // real fit as it was.
        g_lastSoftFit = -1;
    } else {
        g_lastSoftFit = fit;
    }
    const int64_t found = lf_assignedStands() - before;
    if (found > 0)
        lf_logPass(slot, kind, fit, found);
    windowState.softPlan = kind == OptionKind::SOFT && found > 0;
    ui::gf_invalidate(window_bands::statisticsPanel);
    return reached;
}

// The candidates of the last search beyond the wanted number go: at random with RANDOM on,
// else the last ones.
void lf_dropSurplus(int64_t count, std::vector<StandCandidate>& step)
{
    // Shuffling first turns the cut at the end into a random choice. All of step has the same fit,
    // so no better fit is lost to a worse one.
    if (RANDOM.current)
        std::ranges::shuffle(step, threadRandomEngine);
    // Limited to the size of step, since the unsigned subtraction below would otherwise wrap
    // around.
    const auto dropped = std::min<int64_t>(count, static_cast<int64_t>(step.size()));
    step.resize(step.size() - static_cast<std::size_t>(dropped));
}

// A pass that reached the wanted number: its last search trimmed to it and kept.
void lf_keepReached(int32_t wanted, int32_t present, std::vector<StandCandidate>& step,
                    std::vector<StandCandidate>& kept)
{
    // With wanted 10, present 2, 5 kept and 6 in step, found is 11 and the surplus 3. step shrinks
    // to 3, and the 8 kept plus 2 present make 10.
    const auto found = static_cast<int64_t>(kept.size() + step.size());
    const int64_t surplus = found + present - wanted;
    if (surplus > 0)
        lf_dropSurplus(surplus, step);
    kept.insert(kept.end(), step.begin(), step.end());
    // A soft pass may reuse step, so it has to start empty.
    step.clear();
    // Acts only when the earlier candidates alone exceed the wanted number, as lf_dropSurplus can
    // remove no more than step holds.
    while (!kept.empty() && static_cast<int64_t>(kept.size()) + present > wanted)
        kept.pop_back();
}

void lf_reportPlan()
{
    const auto planned = static_cast<int64_t>(g_parkingPlan.size());
    if (planned == 0) {
        gf_log("no parking positions found");
        gf_unlockParkingControls();
        return;
    }
    gf_log(fmt::format("{} positions ({}% vs wanted {}%, with Max fit={} hours)\n", planned,
                       lf_percentOf(planned, static_cast<int64_t>(g_parkStands.size())),
                       parking_percentage.current.load(), lf_hoursText(MAX_FIT.current)));
    // Largest fit first puts the best fit at the end, where the creation starts taking entries.
    gf_sortPlanLargestFitFirst();
    gf_lockParkingControls();
}

} // namespace

void gf_calculateParking()
{
    const WeekSlot slot = gf_logParkingTime();
    gf_showStatus(
        "Making changes to airport parking parameters is disabled while static parking takes "
        "place ...",
        false);
    g_parkingPlan.clear();
    g_liveStayers.clear();
    g_liveStayers.reserve(stayerRoom);
    g_keptStatics.clear();
    g_keptStatics.reserve(keptRoom);
    lf_forgetAverage(windowState.averageLiveHours);
    lf_forgetAverage(windowState.averageStaticHours);
    windowState.softPlan = false;
    ui::gf_invalidate(window_bands::statisticsPanel);
    gf_takeSeenCallsigns();
    // Must come before gf_markReservedStands, whose flags it would otherwise wipe, and before the
    // search, which starts from stands without flags.
    lf_clearStandFlags();
    gf_markReservedStands();
    const int32_t wanted = gf_wantedParked();
    // This is 0 here, because the plan was emptied above; gf_planStands takes the number for
    // callers that already have aircraft parked.
    const auto present = static_cast<int32_t>(g_parkingPlan.size());
    if (wanted - present > 0)
        gf_planStands(slot, wanted, present);
    // Sorted so that the cut drops the worst fits: fits 4, 0, 2 with wanted 2 become 0, 2, 4 and
    // then 0, 2. lf_reportPlan turns them into 2, 0, and the aircraft with fit 0 is created first.
    // The max keeps a negative wanted number from becoming a huge size.
    gf_sortPlanSmallestFitFirst();
    if (static_cast<int64_t>(g_parkingPlan.size()) > wanted)
        g_parkingPlan.resize(static_cast<std::size_t>(std::max(wanted, 0)));
    lf_reportPlan();
}

WeekSlot gf_logParkingTime()
{
    // Read once and handed back, so the log and the search use the same slot even if the half-hour
    // changes meanwhile.
    const WeekSlot slot = currentSlot.load();
    gf_log(fmt::format("\n{} (utc) It is day {} ({}), {} hours", gf_trafficClockText(),
                       slot.weekday, gf_weekdayName(slot.weekday), lf_hoursText(slot.halfHour)));
    return slot;
}

void gf_planStands(const WeekSlot& slot, int32_t wanted, int32_t present)
{
    std::vector<StandCandidate> step;
    std::vector<StandCandidate> kept;
    // A pass that falls short has already moved its candidates into kept, so only a successful one
    // needs lf_keepReached.
    if (lf_searchPass(slot, OptionKind::REAL, wanted, step, kept))
        lf_keepReached(wanted, present, step, kept);
    // Counted from the candidates, because the pass result rests on the stand flags.
    const bool tooFew = static_cast<int64_t>(kept.size()) + present < wanted;
    if (tooFew && (PARK_SOFT.current || PARK_FAKE.current) &&
        lf_searchPass(slot, OptionKind::SOFT, wanted, step, kept))
        lf_keepReached(wanted, present, step, kept);
    // The values are positional and must follow the field order of ParkingPlanEntry. The strings
    // are moved out, leaving kept of no further use.
    for (StandCandidate& candidate : kept)
        g_parkingPlan.push_back({candidate.fit, std::move(candidate.airline),
                                 std::move(candidate.type), candidate.standNumber,
                                 std::move(candidate.callsign), std::move(candidate.callsign2),
                                 std::move(candidate.registration),
                                 candidate.staysNextHalfHour});
}

void gf_markReservedStands()
{
    std::string reserved;
    {
        const std::lock_guard lock(parkAirportMutex);
        reserved = g_reservedStand;
    }
    if (!reserved.empty())
        lf_setReserved(reserved);
    const UserAircraftState user = gf_userAircraft();
    const std::string underUser = gf_nearestStand({user.latitude, user.longitude});
    // The second lookup is skipped when the user already stands on the reserved stand.
    if (!underUser.empty() && underUser != reserved)
        lf_setReserved(underUser);
}

void gf_sortPlanSmallestFitFirst()
{
    std::ranges::stable_sort(g_parkingPlan, std::ranges::less{}, &ParkingPlanEntry::fit);
}

void gf_sortPlanLargestFitFirst()
{
    std::ranges::stable_sort(g_parkingPlan, std::ranges::greater{}, &ParkingPlanEntry::fit);
}

void gf_takeSeenCallsigns()
{
    trafficReader.collectCallsigns = false;
    const std::lock_guard lock(g_trafficMutex);
    g_seenCallsigns = std::move(trafficReader.callsignsSeen);
    // A moved-from set is valid but its content is unspecified, so only clear() makes sure it is
    // empty.
    trafficReader.callsignsSeen.clear();
}

int32_t gf_wantedParked()
{
    const auto stands = static_cast<int64_t>(g_parkStands.size());
    const int32_t customPercentage = CUSTOM_PARKING_PERCENTAGE.current;
    // A custom percentage of 0 counts as set; a negative one falls back to the normal setting.
    const int32_t percentage =
        customPercentage >= 0 ? customPercentage : parking_percentage.current.load();
    // One stand or none gives 1 at any percentage. Three stands at 49 % also give 1, while at 50 %
    // the rounding applies: 1.5 becomes 2.
    const bool atLeastOne =
        stands <= 1 || (stands <= smallAirportStands && percentage < halfOfTheStands);
    const int64_t byPercentage =
        atLeastOne ? 1
                   : std::lround(static_cast<double>(percentage * stands) / 100.0);
    const int32_t customMaximum = CUSTOM_MAX_PARK.current;
    int32_t wanted = static_cast<int32_t>(byPercentage);
    int32_t shownPercentage = percentage;
    // The default value means no maximum. For 40 stands at 30 %, 12 are wanted; a maximum of 5
    // lowers this to 5, and the percentage shown becomes 13.
    if (customMaximum != CUSTOM_MAX_PARK.defaultValue) {
        wanted = static_cast<int32_t>(std::min<int64_t>(customMaximum, byPercentage));
        shownPercentage = lf_percentOf(wanted, stands);
    }
    windowState.maxPark = wanted;
    windowState.maxParkPercentage = shownPercentage;
    ui::gf_invalidate(window_bands::statisticsPanel);
    return wanted;
}
