/*
 * Brings up a traffic run step by step and then stays in the main loop on the same thread.
 * lf_runSteps holds the order: queues and park airports first, then the simulator thread and the
 * user's position, then the RealTraffic link, then the two reader threads and the first traffic.
 * The waits end early on an exit request, and the steps after them are then skipped.
 * gf_startTrafficRun turns an exception from a step into a status message and an exit request. The
 * reader threads are shared with whoever stops the run, through gf_stopReaders followed by
 * gf_joinReaders.
 */
#include "shell/traffic_run.h"

#include "engine/auto_range.h"
#include "engine/traffic_engine.h"
#include "feed/qnh_reader.h"
#include "feed/realtraffic_link.h"
#include "feed/traffic_queue.h"
#include "feed/traffic_reader.h"
#include "foundation/log.h"
#include "foundation/reader_error.h"
#include "foundation/run_control.h"
#include "foundation/status_line.h"
#include "foundation/wait_scale.h"
#include "foundation/week_slots.h"
#include "foundation/window_state.h"
#include "parking/park_airport_choice.h"
#include "parking/park_airport_list.h"
#include "platform/ui/window.h"
#include "refdata/airport_directory.h"
#include "settings/settings_keys.h"
#include "shell/main_loop.h"
#include "shell/text_commits.h"
#include "shell/window_requests.h"
#include "simlink/flight_plans.h"
#include "simlink/received_data.h"
#include "simlink/sim_client.h"
#include "simlink/sim_definitions.h"
#include "simlink/sim_outbox.h"
#include "startup/startup_config.h"

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Guards the two thread objects below, which the run assigns and gf_joinReaders joins, possibly
// from another thread.
std::mutex readerThreadsMutex;
std::thread weatherReaderThread;
std::thread trafficReaderThread;

// Tests are 100 ms apart, so the wait for the first traffic lasts about 15 seconds at most.
constexpr int firstTrafficTests = 150;

void lf_repaintInfoPanel() { ui::gf_invalidate(window_bands::statusPanel); }

// Asks for the user's ground state once a second. The outbox guard is held for the call, and a
// failure is logged and counted without ending the run.
void lf_requestOneSecondTick()
{
    const std::lock_guard lock(simOutbox.guard);
    const HRESULT result =
        SimConnect_RequestDataOnSimObject(simHandle.load(), REQ_USER_ON_GROUND,
                                          DEF_USER_ON_GROUND, SIMCONNECT_OBJECT_ID_USER,
                                          SIMCONNECT_PERIOD_SECOND);
    if (result == S_OK)
        return;
    gf_logWarning("SimConnect request ac gnd/air fails");
    gf_countRequestError();
}

bool lf_userPositionValid()
{
    const UserAircraftState user = gf_userAircraft();
    return gf_validUserPosition(user.latitude, user.longitude);
}

// Waits first for a running flight, then for both ground information and a valid user position,
// and asks for title and model after that. The position is requested again before each pause.
// False means that an exit is pending.
bool lf_waitForSimAndUser()
{
    while (!flightRunning.load()) {
        if (gf_sleepUnlessExit(100ms))
            return false;
    }
    lf_requestOneSecondTick();
    while (!(groundInfoReceived.load() && lf_userPositionValid())) {
        gf_storeUserAircraft(gf_requestUserPosition());
        if (gf_sleepUnlessExit(500ms))
            return false;
    }
    gf_requestUserTitleAndModel();
    while (!lf_userPositionValid()) {
        gf_storeUserAircraft(gf_requestUserPosition());
        if (gf_sleepUnlessExit(200ms))
            return false;
    }
    return !gf_exitPending();
}

// With an empty or unknown code the list stays as read and the "Re-read" button stays enabled.
void lf_applyDestination()
{
    const std::string code = DESTINATION.get();
    if (code.empty())
        return;
    const auto airport = gf_findAirport(code);
    if (!airport)
        return;
    // The path of a typed destination; this thread is the main-loop thread, so the airport goes
    // to the front of the list now, before the first park airport step.
    gf_newDestination(code, airport->latitude, airport->longitude);
    if (const auto destination = gf_takeDestinationRequest())
        gf_setDestinationAirport(destination->code,
                                 {destination->latitude, destination->longitude});
}

// The traffic reader starts two seconds after the weather reader, unless the run ends first.
void lf_startReaders()
{
    {
        const std::lock_guard lock(readerThreadsMutex);
        weatherReaderThread = std::thread(gf_qnhReaderThread, weatherPort);
    }
    if (gf_sleepUnlessExit(gf_fixedWait(2s)))
        return;
    // Locked anew instead of being held through the pause, so a call of gf_joinReaders does not
    // have to sit out the wait.
    const std::lock_guard lock(readerThreadsMutex);
    trafficReaderThread = std::thread(gf_trafficReaderThread, trafficPort);
}

void lf_waitForFirstTraffic()
{
    for (int test = 0; test < firstTrafficTests; ++test) {
        // The fraction is cut off, so a timestamp of 0.4 still counts as no traffic. An exit
        // request returns here without the log line.
        if (std::trunc(trafficReader.lastTimestamp.load()) != 0 || gf_sleepUnlessExit(100ms))
            return;
    }
    gf_log("No traffic in this region?");
}

// A server is opened only for RealTraffic on this PC without AEROWINX; in the other cases the lamp
// is switched on straight away. With AUTO_RANGE on, the radius is worked out now and its field is
// closed to typing.
void lf_connectRealTraffic()
{
    if (rtOnThisPc && !AEROWINX.current) {
        gf_openRealTrafficServer(PORT_NUMBER.get());
    } else {
        windowState.rtLampOn = true;
        lf_repaintInfoPanel();
    }
    if (AUTO_RANGE.current) {
        gf_updateAutoRange();
        ui::gf_setEnabled(LATERAL_RANGE.controlId, false);
    }
}

// With AEROWINX there is nobody to wait for, so the edition is set to not professional; otherwise
// the simulator time is sent after the wait if the edition turns out to be professional.
void lf_handshakeRealTraffic()
{
    windowState.rtLampDark = false;
    lf_repaintInfoPanel();
    if (AEROWINX.current) {
        rtProfessional = false;
        return;
    }
    gf_waitForRealTraffic();
    if (rtProfessional.load())
        gf_sendSimTime(simTimeEpoch.load());
}

void lf_runSteps()
{
    ui::gf_setTopmost(ALWAYS_ON_TOP.current);
    gf_resetSimQueues();
    gf_startTraffic();
    gf_createFlightPlanFolder();
    windowState.rtLampOn = false;
    windowState.simConnected = false;
    lf_repaintInfoPanel();
    gf_readParkAirports();
    ui::gf_setEnabled(rereadButton.controlId, true);
    // Has to follow the enabling of the "Re-read" button, since a known destination disables it
    // again.
    lf_applyDestination();
    gf_startSimThread();
    if (!lf_waitForSimAndUser())
        return;
    lf_connectRealTraffic();
    if (gf_exitPending())
        return;
    lf_handshakeRealTraffic();
    if (gf_exitPending())
        return;
    gf_setTrafficIntake(false);
    // A std::thread that is still joinable must not be assigned to, as that ends the process; the
    // readers of the last run are therefore joined before new ones start.
    gf_joinReaders();
    lf_startReaders();
    if (gf_exitPending())
        return;
    gf_sendUserPosition();
    const UserAircraftState user = gf_userAircraft();
    trafficReader.referencePosition.set({user.latitude, user.longitude});
    if (readerError.load()) {
        gf_showError("Reader error");
        gf_requestExit(ExitReason::SYSTEM_ERROR, 0);
    }
    lf_waitForFirstTraffic();
    currentSlot = gf_nowSlot();
    gf_parkAirportTick(true);
    gf_mainLoop();
}

} // namespace

void gf_startTrafficRun()
{
    // Covers the main loop as well, which runs inside lf_runSteps. An exception that left the
    // thread's function would end the process.
    try {
        lf_runSteps();
    } catch (const std::exception& error) {
        // Logged even while an error already shows on the status line.
        gf_log(error.what());
        gf_showStatus(error.what(), false);
        if (rtConnected.load()) {
            gf_closeRealTrafficLink();
            windowState.rtLampOn = false;
            lf_repaintInfoPanel();
        }
        gf_requestExit(ExitReason::SYSTEM_ERROR, 0);
    }
}

// Only asks the readers to stop and returns at once; gf_joinReaders does the waiting.
void gf_stopReaders()
{
    qnhReader.requestStop();
    trafficReader.requestStop();
}

// Blocks until the readers have ended, so running readers need their stop request first. Threads
// that were not started or are already joined are skipped, which allows a call before the first
// run and repeated calls.
void gf_joinReaders()
{
    const std::lock_guard lock(readerThreadsMutex);
    if (weatherReaderThread.joinable())
        weatherReaderThread.join();
    if (trafficReaderThread.joinable())
        trafficReaderThread.join();
}
