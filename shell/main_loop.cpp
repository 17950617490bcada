/*
 * Runs the traffic of one run on a single thread, in passes of 10 ms that each hold
 * mainLoopPassMutex. While the flight runs, each pass does a traffic tick, and a pass that finds
 * secondTick set also does the work of that second and whatever secondCounter makes due. Other
 * threads ask for work through atomic flags, which the loop clears as it serves them. While the
 * flight does not run, a reduced set of tasks continues about once a second. The loop ends on an
 * exit request or an escaping exception, and gf_resetMainLoopState must run before the next run
 * starts.
 */
#include "shell/main_loop.h"

#include "engine/ai_commands.h"
#include "engine/aircraft_removal.h"
#include "engine/auto_range.h"
#include "engine/collisions.h"
#include "engine/identity_conflicts.h"
#include "engine/live_limits.h"
#include "engine/object_id_display.h"
#include "engine/traffic_engine.h"
#include "feed/feed_lamps.h"
#include "feed/realtraffic_link.h"
#include "feed/traffic_queue.h"
#include "feed/traffic_reader.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/log.h"
#include "foundation/reader_error.h"
#include "foundation/run_control.h"
#include "foundation/status_line.h"
#include "foundation/week_slots.h"
#include "foundation/window_state.h"
#include "liveries/livery_matching.h"
#include "parking/park_airport.h"
#include "parking/park_airport_choice.h"
#include "parking/park_airport_list.h"
#include "parking/park_services.h"
#include "parking/parking_statistics.h"
#include "parking/stand_search.h"
#include "parking/static_renewal.h"
#include "platform/ui/window.h"
#include "settings/settings_keys.h"
#include "shell/second_schedule.h"
#include "shell/window_requests.h"
#include "simlink/received_data.h"
#include "simlink/sim_client.h"
#include "simlink/sim_outbox.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <fmt/format.h>

// True between the two halves of a static renewal, from the start of the callsign collection to
// the parking adjustments. Not atomic, like flightPaused.
bool renewalInProgress = false;
bool flightPaused = false;
// Held for a whole pass and not recursive: nothing called from within a pass may lock it again.
std::mutex mainLoopPassMutex;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto passLength = 10ms;
// 100 passes of 10 ms make one second.
constexpr int32_t passesPerPauseSecond = 100;

int32_t pausePassCountdown = passesPerPauseSecond;

void lf_handleReread()
{
    // While parking is busy the request stays set and a later call serves it: the next
    // quarter-minute task in flight, or about a second later during a pause.
    if (!rereadRequested.load() || parkingBusy.load())
        return;
    std::string message;
    if (gf_checkParkAirports(true, message))
        gf_showStatus(message, true);
    ui::gf_setEnabled(rereadButton.controlId, true);
    ui::gf_setEnabled(DESTINATION.controlId, true);
    rereadRequested = false;
}

void lf_refreshCounters()
{
    const int32_t liveParked = gf_liveParkedCount(true);
    const int32_t liveInSim = gf_liveInSimCount();
    // exchange returns the number shown before, so the panel is repainted only when the count
    // changed.
    if (liveInSim != windowState.liveCountShown.exchange(liveInSim))
        ui::gf_invalidate(window_bands::statusPanel);
    const int32_t staticParked = gf_staticParkedCount(true);
    // Both exchanges run before the results are combined; inside the || a changed static count
    // would skip the second one and leave the live count stale.
    const bool staticChanged = windowState.staticParkedShown.exchange(staticParked) != staticParked;
    const bool liveChanged = windowState.liveParkedShown.exchange(liveParked) != liveParked;
    if (staticChanged || liveChanged)
        ui::gf_invalidate(window_bands::statisticsPanel);
}

void lf_flightNotRunning()
{
    // Done once on entering the pause; lf_secondTick opens the intake again.
    if (!flightPaused) {
        gf_setTrafficIntake(false);
        flightPaused = true;
        pausePassCountdown = passesPerPauseSecond;
        gf_clearPositionLists();
        gf_log(fmt::format("{} Flight not running", gf_utcClockText()));
    }
    try {
        gf_drainSimEvents();
    } catch (const vtm::UserErrorException&) {
        // gf_reportException rethrows the current exception to tell its type, so it must be called
        // inside a handler. A user error is only shown and the pause goes on; other exceptions
        // leave the loop.
        gf_reportException("mainLoop");
    }
    // Starting from 100, the first pass leaves 99 and the hundredth leaves 0, where both
    // conditions below hold and the count starts again.
    --pausePassCountdown;
    if (pausePassCountdown % passesPerPauseSecond == 0) {
        lf_handleReread();
        gf_sendUserPosition();
    }
    if (pausePassCountdown <= 0) {
        pausePassCountdown = passesPerPauseSecond;
        lf_refreshCounters();
        currentSlot = gf_nowSlot();
    }
}

// One new live aircraft a second: its coupled callsigns are searched once, and a static
// aircraft that stands for it leaves. An entry whose aircraft has left the live list is dropped:
// it was in the list when its entry was made, so it will not come back, and it would hold up
// the entries behind it.
void lf_checkNewLiveAircraft()
{
    if (g_newLiveCheckList.empty() || g_liveAircraft.empty())
        return;
    const uint32_t hexid = g_newLiveCheckList.front();
    g_newLiveCheckList.pop_front();
    const auto found = std::ranges::find(g_liveAircraft, hexid, &LiveAircraft::hexid);
    if (found == g_liveAircraft.end())
        return;
    if (!found->couplingSearched) {
        gf_searchForCoupledCsAroundThisTime(currentSlot.load(), *found);
        found->couplingSearched = true;
    }
    if (found->callsign.empty())
        return;
    // The context carries the callsign without its last character: "ABC12X" gives "ABC12". The
    // test above keeps size() - 1 from wrapping around on an empty callsign.
    const NewLiveContext context{*found, found->callsign.substr(0, found->callsign.size() - 1),
                                 found->onGround};
    const auto twin = std::ranges::find_if(g_staticAircraft, [&context](const StaticAircraft& s) {
        return gf_isStaticTwinOfLive(context, s);
    });
    if (twin != g_staticAircraft.end())
        gf_removeAircraft(*twin);
}

void lf_serveWindowRequests()
{
    // exchange clears the flag before the work starts, so a request made during the work is not
    // lost but served in the next second.
    if (objectIdChanged.exchange(false))
        gf_showObjectIdOfCallsign();
    // Flush static: the static aircraft go, and the initial load alone holds for this process
    // (shown, not stored).
    if (flushStaticRequested.exchange(false)) {
        gf_removeAllStatic();
        if (!INITIAL_LOAD_ONLY.current) {
            INITIAL_LOAD_ONLY.current = true;
            INITIAL_LOAD_ONLY.showCheckMark();
        }
    }
    if (navLightsRequested.exchange(false))
        gf_setParkedNavLights();
    if (autoRangeRequested.exchange(false))
        gf_updateAutoRange();
    if (maxLiveTrimRequested.exchange(false))
        gf_trimToMaxLive();
    if (const auto destination = gf_takeDestinationRequest())
        gf_setDestinationAirport(destination->code,
                                 {destination->latitude, destination->longitude});
    if (blockChanged.exchange(false))
        gf_removeLiveWithCallsign(BLOCK_CALLSIGN.get());
}

void lf_secondTick()
{
    // The resumption is noticed here and not in the first running pass, so the intake stays closed
    // until a second tick is served.
    if (flightPaused) {
        flightPaused = false;
        gf_log(fmt::format("{} Flight resumed", gf_utcClockText()));
        gf_setTrafficIntake(true);
    }
    gf_ageStatus();
    lf_refreshCounters();
    currentSlot = gf_nowSlot();
    // Advanced before lf_scheduledTasks reads it: the first second of a run is number 1, not 0.
    ++secondCounter;
    lf_checkNewLiveAircraft();
    lf_serveWindowRequests();
    gf_avoidCollisions();
}

void lf_staticRenewalPass()
{
    if (!staticRenewalRequested.load())
        return;
    // A renewal takes two quarter-minute calls. The first empties the set and starts collecting
    // callsigns, leaving the request set so that the next call comes back here; that one adjusts
    // the parking and clears the request.
    if (!renewalInProgress) {
        renewalInProgress = true;
        gf_lockParkingControls();
        {
            const std::lock_guard lock(g_trafficMutex);
            // Emptied before collecting is switched on, so the set holds nothing from before this
            // renewal.
            trafficReader.callsignsSeen.clear();
        }
        trafficReader.collectCallsigns.exchange(true);
        return;
    }
    renewalInProgress = false;
    gf_clearError();
    gf_parkingAdjustments();
    staticRenewalRequested = false;
}

void lf_halfMinuteTasks(const SecondTasks& tasks, int32_t n)
{
    if (clearUnmatchedRequested.exchange(false))
        g_unmatchedSet.clear();
    if (AUTO_RANGE.current)
        gf_updateAutoRange();
    // The flag is not cleared here but by gf_resetRunState, before the next run.
    if (readerError.load()) {
        gf_showError("1001: RT error");
        gf_requestExit(ExitReason::SYSTEM_ERROR, 0);
    }
    // The conditions are nested: renewalDue counts only together with renewalCountdown, and daily
    // only together with renewalDue.
    if (!tasks.renewalCountdown)
        return;
    windowState.minutesToRenewal = gf_minutesToRenewal(n);
    ui::gf_invalidate(window_bands::settingsArea);
    if (!tasks.renewalDue)
        return;
    gf_logUnmatched();
    // lf_staticRenewalPass has already run in this quarter minute, so the collection starts at the
    // next one and the parking is adjusted at the one after.
    if (parkingActive.load() && !INITIAL_LOAD_ONLY.current && !staticRenewalRequested.load())
        staticRenewalRequested = true;
    if (!tasks.daily)
        return;
    // Starts the schedule over; the next second is number 1 again.
    secondCounter = 0;
    gf_logMatchingSummary();
    g_liveryChoiceCache.clear();
}

void lf_quarterMinuteTasks(const SecondTasks& tasks, int32_t n)
{
    // One snapshot, so that latitude and longitude belong to the same position.
    const UserAircraftState user = gf_userAircraft();
    trafficReader.referencePosition.set({user.latitude, user.longitude});
    if (rtProfessional.load())
        gf_sendSimTime(simTimeEpoch.load());
    gf_clearReservedStand();
    lf_handleReread();
    lf_staticRenewalPass();
    // The feedLamps task is skipped in a quarter-minute second, so a silent lamp is looked at
    // here.
    if (windowState.trafficLamp.load() == FeedLamp::Silent ||
        windowState.weatherLamp.load() == FeedLamp::Silent)
        gf_updateFeedLamps();
    if (tasks.halfMinute)
        lf_halfMinuteTasks(tasks, n);
}

void lf_scheduledTasks()
{
    const int32_t n = secondCounter.load();
    const SecondTasks tasks = gf_secondTasks(n, renewalInProgress);
    // A quarter-minute second does only its own tasks; other tasks that fall on the same second
    // are dropped, not postponed.
    if (tasks.quarterMinute) {
        lf_quarterMinuteTasks(tasks, n);
        return;
    }
    if (tasks.parkAirportTick)
        gf_parkAirportTick(false);
    if (tasks.staticCopies)
        gf_removeStaticCopies();
    if (tasks.feedLamps)
        gf_updateFeedLamps();
    if (tasks.callsignFile && CALLSIGN_OBJECTIDS.current && MSFS_2020.current)
        gf_writeCallsign2ObjectId();
}

void lf_mainLoopStep()
{
    const std::lock_guard pass(mainLoopPassMutex);
    // A pass that waited for the exit worker's removals does nothing more: its traffic tick
    // would hand the simulator again what the exit has just removed.
    if (gf_exitPending())
        return;
    gf_serveUserStandRequest();
    // Served before the flight test, so that the live aircraft go during a pause too.
    if (realTrafficGone.exchange(false))
        gf_removeAllLive();
    if (!flightRunning.load()) {
        lf_flightNotRunning();
        return;
    }
    gf_trafficTick();
    bool pending = true;
    // Takes one pending tick. The flag does not count, so two ticks between passes give one second
    // of work, and a tick that comes during a pause stays pending until the flight runs.
    if (!secondTick.compare_exchange_strong(pending, false))
        return;
    lf_secondTick();
    lf_scheduledTasks();
}

// One pass every 10 ms on a deadline that advances by exactly 10 ms, anchored anew at a
// pending second tick; sleeps only when at least 1 ms is left. (Linux sleeps need no finer
// system timer, which the Windows platform must be asked for.)
void lf_runPasses()
{
    auto deadline = Clock::now() + passLength;
    while (true) {
        lf_mainLoopStep();
        if (deadline - Clock::now() >= 1ms)
            std::this_thread::sleep_until(deadline);
        // Tested at every pass: once the exit worker has stopped the simulator thread no
        // second tick comes any more.
        if (gf_exitPending())
            return;
        // After a pass that overran, the following ones run without sleep until they catch up: a
        // first pass of 25 ms misses the deadlines at 10 and 20 ms, and the loop sleeps again
        // towards 30. Anchoring at a pending tick drops such a backlog.
        deadline = secondTick.load() ? Clock::now() + passLength : deadline + passLength;
    }
}

} // namespace

void gf_mainLoop()
{
    gf_updateFeedLamps();
    secondCounter = 0;
    try {
        // Set before the intake opens, since the slot is otherwise renewed only once a second.
        currentSlot = gf_nowSlot();
        gf_setTrafficIntake(true);
        ui::gf_setEnabled(CALLSIGN_2_OBJECTID.controlId, true);
        lf_runPasses();
    } catch (...) {
        // The pass mutex has been released by the time this runs, so the exit worker that a system
        // error starts can take it.
        gf_reportException("mainLoop");
    }
}

void gf_resetMainLoopState()
{
    flightPaused = false;
    secondCounter = 0;
    // A run that ended between the halves of a renewal would otherwise let the next one begin with
    // the second half, without collected callsigns.
    renewalInProgress = false;
    // A request the old run's loop did not serve was about that run: the new one starts with none.
    for (std::atomic<bool>* request :
         {&staticRenewalRequested, &blockChanged, &objectIdChanged, &flushStaticRequested,
          &rereadRequested, &clearUnmatchedRequested, &navLightsRequested, &autoRangeRequested,
          &maxLiveTrimRequested, &destinationRequested})
        request->store(false);
}
