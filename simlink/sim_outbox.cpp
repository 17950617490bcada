/*
 * Collects what the program wants done with AI objects and sends it in batches: the queue
 * functions append, and gf_flushOutbox sends positions, client events, creates and removals in
 * that order. Positions have two lists: one is filled without a lock, gf_handOverPositions swaps
 * them under the guard, and the flush sends the other. Some requests skip the queues and call
 * SimConnect at once, under the same guard. A create that was sent waits in pendingCreates until
 * it is taken by callsign or packet id, or given up for its age. Counted failures lead to a
 * restart request, and the flush then discards its queues.
 */
#include "simlink/sim_outbox.h"

#include "foundation/clock.h"
#include "foundation/log.h"
#include "foundation/run_control.h"
#include "foundation/status_line.h"
#include "parking/park_services.h"
#include "simlink/received_data.h"
#include "simlink/sim_client.h"
#include "simlink/sim_definitions.h"
#include "simlink/sim_inbox.h"
#include "simlink/user_aircraft.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

SimOutbox simOutbox;
std::atomic<bool> simRequestsStopped{false};
std::atomic<int32_t> requestErrorCount{0};
std::vector<PendingCreate> pendingCreates;
std::vector<uint32_t> addedObjects;

namespace {

constexpr int32_t stoppingErrorCount = 3;
// At this frame rate or below, a hand-over that finds the guard taken drops its positions instead
// of waiting.
constexpr float waitingFrameRate = 50;
constexpr std::size_t usualTraffic = 256;

// Takes entry `found` out by moving the last entry into its place.
template <class Entry>
Entry lf_takeAt(std::vector<Entry>& list, typename std::vector<Entry>::iterator found)
{
    // The order of the list is not kept: taking A from A, B, C leaves C, B. `found` must point at
    // an entry, not at the end, and is no longer usable afterwards.
    Entry taken = std::move(*found);
    if (found != list.end() - 1)
        *found = std::move(list.back());
    list.pop_back();
    return taken;
}

// Takes the first match in the list. As taking reorders the list, that need not be the oldest
// match.
template <class Predicate>
std::optional<PendingCreate> lf_takePendingCreateIf(Predicate matches)
{
    const auto found = std::ranges::find_if(pendingCreates, matches);
    if (found == pendingCreates.end())
        return std::nullopt;
    return lf_takeAt(pendingCreates, found);
}

// The caller holds simOutbox.guard. The mutex is not recursive, so code that already holds it must
// use this and not lf_queueEvent.
void lf_appendEvent(uint32_t objectId, uint32_t event, uint32_t data)
{
    simOutbox.clientEvents.push_back({objectId, event, data});
}

void lf_queueEvent(uint32_t objectId, uint32_t event, uint32_t data)
{
    const std::lock_guard lock(simOutbox.guard);
    lf_appendEvent(objectId, event, data);
}

void lf_swapPositionLists()
{
    // filling is 0 or 1 and the exclusive or flips it. The list that becomes the filling one may
    // still hold positions no flush has sent; they are dropped, as the batch just handed over is
    // newer.
    simOutbox.filling ^= 1;
    simOutbox.positions[simOutbox.filling].clear();
}

// The record itself is the data block: its first 64 bytes must be the eight doubles of
// DEF_AI_POSITION in their order. Ids up to the user's own are skipped, so that the user aircraft
// is never moved.
void lf_sendPositions(SimConnectHandle handle, std::vector<PositionRecord>& sending)
{
    for (const PositionRecord& position : sending)
        if (position.objectId > userObjectId.load())
            SimConnect_SetDataOnSimObject(handle, DEF_AI_POSITION, position.objectId, 0, 0,
                                          8 * sizeof(double), &position);
    sending.clear();
}

// A FLAPS_SET is sent between two releases of AI control.
void lf_sendClientEvents(SimConnectHandle handle)
{
    for (const ClientEventRecord& event : simOutbox.clientEvents) {
        const bool flaps = event.event == FLAPS_SET;
        if (flaps)
            SimConnect_AIReleaseControl(handle, event.objectId, REQ_RELEASE_CONTROL);
        // A failed event is shown but neither counted nor tried again, since the list is cleared
        // after the loop. For a failed FLAPS_SET the second release is left out.
        if (SimConnect_TransmitClientEvent(handle, event.objectId, event.event, event.data,
                                           GROUP_AI, 0) != S_OK) {
            gf_showStatus(fmt::format("SimConnect TransmitClientEvent: {} fails", event.event),
                          true);
            continue;
        }
        if (flaps)
            SimConnect_AIReleaseControl(handle, event.objectId, REQ_RELEASE_CONTROL);
    }
    simOutbox.clientEvents.clear();
}

void lf_sendCreateRequest(SimConnectHandle handle, const CreateRequest& request)
{
    // SimConnect takes a C string, so the title is copied into one that ends with a terminator.
    const std::string title(request.liveryTitle);
    if (SimConnect_AICreateNonATCAircraft(handle, title.c_str(), request.callsign.c_str(),
                                          request.initPosition, REQ_CREATE_AI) != S_OK) {
        gf_log(fmt::format("! Simcon call to create ac in sim failed, hexid:{}, liv: \"{}\", "
                           "callsign: {}",
                           request.hexid, request.liveryTitle, request.callsign));
        gf_countRequestError();
        return;
    }
    // Has to follow the create directly, because it asks for the last packet sent. The simulator
    // names a refused request by this id. If the id cannot be read, 0 is stored, and the entry can
    // still be found by callsign or given up for its age.
    uint32_t packetId = 0;
    if (SimConnect_GetLastSentPacketID(handle, &packetId) != S_OK) {
        gf_logWarning("GetLastSentPacketID");
        packetId = 0;
    }
    pendingCreates.push_back(
        {packetId, request.hexid, request.callsign, std::chrono::steady_clock::now()});
}

void lf_sendRemove(SimConnectHandle handle, uint32_t objectId)
{
    // An id that is not above the user's is no AI object; it is logged and left alone, without
    // counting as a request error.
    if (objectId <= userObjectId.load()) {
        gf_log(fmt::format("{}!Simconnect call to remove AI ac with objectId {}",
                           gf_utcClockText(), objectId));
        return;
    }
    if (SimConnect_AIRemoveObject(handle, objectId, REQ_REMOVE_AI) != S_OK) {
        gf_log(fmt::format("{}!Simconnect call to remove AI ac from sim failed, id {}?",
                           gf_utcClockText(), objectId));
        gf_countRequestError();
    }
}

// Keeps the queues from growing while requests are stopped. The position list being filled is left
// out, as it is filled without the guard.
void lf_discardOutput(std::vector<PositionRecord>& sending)
{
    sending.clear();
    simOutbox.clientEvents.clear();
    simOutbox.creates.clear();
    simOutbox.removals.clear();
}

// A user aircraft request; a failure is warned about and counted.
void lf_requestUserData(SimRequest request, SimDefinition definition, std::string_view warning)
{
    // Asks for a single reply, which arrives later as a record in the dispatch callback.
    if (SimConnect_RequestDataOnSimObject(simHandle.load(), request, definition,
                                          SIMCONNECT_OBJECT_ID_USER, SIMCONNECT_PERIOD_ONCE) ==
        S_OK)
        return;
    gf_logWarning(warning);
    gf_countRequestError();
}

} // namespace

// Returns the state of an earlier reply, not of the request just made, whose answer comes later on
// the simulator thread; before the first reply it is all zero. The outbox guard is released before
// the user state is read, so the two guards are not held together.
UserAircraftState gf_requestUserPosition()
{
    {
        const std::lock_guard lock(simOutbox.guard);
        if (!simRequestsStopped.load())
            lf_requestUserData(REQ_USER_POSITION, DEF_USER_STATE,
                               "SimConnect request user ac position fails");
    }
    const UserAircraftState latest = gf_latestUserState();
    gf_refreshUserStandText({latest.latitude, latest.longitude});
    return latest;
}

// Each of the two requests counts its own failure, so one call can add 2 to the error count.
void gf_requestUserTitleAndModel()
{
    const std::lock_guard lock(simOutbox.guard);
    lf_requestUserData(REQ_USER_TITLE, DEF_USER_TITLE, "SimConnect request user ac title fails");
    lf_requestUserData(REQ_USER_MODEL, DEF_USER_MODEL, "SimConnect reques user ac model fails");
}

// The first two errors only raise the count; the third and every later one show the status, stop
// the requests and ask for a restart. Callers in this file hold simOutbox.guard, so it must not be
// taken here.
void gf_countRequestError()
{
    const int32_t count = ++requestErrorCount;
    if (count < stoppingErrorCount)
        return;
    gf_showStatus(fmt::format("SimConnect request error {}, see Log.txt", count), true);
    simRequestsStopped = true;
    gf_requestExit(ExitReason::RESTART, 10);
}

void gf_queueCreateRequest(const CreateRequest& request)
{
    // Once an exit is under way no new object may appear: the exit's removal sweep must find
    // every object the program made.
    if (exitRequested.load())
        return;
    const std::lock_guard lock(simOutbox.guard);
    simOutbox.creates.push_back(request);
}

// Unlike a create, a removal is still accepted during an exit, whose sweep depends on it.
void gf_queueRemove(uint32_t objectId)
{
    const std::lock_guard lock(simOutbox.guard);
    simOutbox.removals.push_back(objectId);
}

// All the lights are appended under one lock, so a flush cannot send only part of the set.
void gf_queueLights(uint32_t objectId, const LightSet& lights)
{
    const std::lock_guard lock(simOutbox.guard);
    lf_appendEvent(objectId, NAV_LIGHTS_SET, lights.nav);
    lf_appendEvent(objectId, BEACON_LIGHTS_SET, lights.beacon);
    lf_appendEvent(objectId, LANDING_LIGHTS_SET, lights.landing);
    lf_appendEvent(objectId, TAXI_LIGHTS_SET, lights.taxi);
    lf_appendEvent(objectId, STROBES_SET, lights.strobes);
    lf_appendEvent(objectId, LOGO_LIGHTS_SET, lights.logo);
    lf_appendEvent(objectId, CABIN_LIGHTS_SET, lights.cabin);
}

void gf_queueNavLights(uint32_t objectId, int32_t value)
{
    lf_queueEvent(objectId, NAV_LIGHTS_SET, static_cast<uint32_t>(value));
}

void gf_queueCabinLights(uint32_t objectId, int32_t value)
{
    lf_queueEvent(objectId, CABIN_LIGHTS_SET, static_cast<uint32_t>(value));
}

void gf_queueClientEvent(uint32_t objectId, uint32_t event, uint32_t data)
{
    lf_queueEvent(objectId, event, data);
}

void gf_setAiControls(uint32_t objectId, double spoilers, double throttle1, double throttle2)
{
    if (simRequestsStopped.load())
        return;
    // Same order as DEF_AI_CONTROLS, three doubles or 24 bytes.
    const std::array<double, 3> controls{spoilers, throttle1, throttle2};
    // Sent at once, yet under the guard: a call made without it could slip between a create in the
    // flush and the reading of its packet id.
    const std::lock_guard lock(simOutbox.guard);
    SimConnect_SetDataOnSimObject(simHandle.load(), DEF_AI_CONTROLS, objectId, 0, 0,
                                  sizeof(controls), controls.data());
}

// Takes no lock, so it belongs on the thread that calls gf_handOverPositions, where filling
// changes.
void gf_queuePosition(const PositionRecord& position)
{
    simOutbox.positions[simOutbox.filling].push_back(position);
}

void gf_handOverPositions()
{
    // When the guard is taken, the frame rate decides: at 40 the new positions are dropped and the
    // caller goes on, at 60 it waits for the guard. Dropping needs no lock, because only the
    // filling list is touched.
    std::unique_lock lock(simOutbox.guard, std::try_to_lock);
    if (!lock.owns_lock()) {
        if (frameRate.load() <= waitingFrameRate) {
            simOutbox.positions[simOutbox.filling].clear();
            return;
        }
        lock.lock();
    }
    lf_swapPositionLists();
}

void gf_clearPositionLists()
{
    const std::lock_guard lock(simOutbox.guard);
    for (auto& list : simOutbox.positions)
        list.clear();
}

// Only reserves room, so that ordinary traffic does not reallocate the lists; their contents stay
// and they can still grow beyond it.
void gf_resetSimQueues()
{
    {
        const std::lock_guard lock(simOutbox.guard);
        for (auto& list : simOutbox.positions)
            list.reserve(usualTraffic);
        simOutbox.creates.reserve(usualTraffic);
        simOutbox.removals.reserve(usualTraffic);
    }
    pendingCreates.reserve(usualTraffic);
    addedObjects.reserve(usualTraffic);
}

void gf_requestStaticCg(uint32_t objectId)
{
    const std::lock_guard lock(simOutbox.guard);
    // Tested under the guard, so a stop set by a failing request of another holder is seen before
    // this one is sent.
    if (simRequestsStopped.load())
        return;
    if (SimConnect_RequestDataOnSimObject(simHandle.load(), REQ_STATIC_CG, DEF_STATIC_CG, objectId,
                                          SIMCONNECT_PERIOD_ONCE) == S_OK)
        return;
    gf_logWarning("SimConnect request StaticCG fails");
    gf_countRequestError();
}

// Sent at once instead of with the next flush. A failure is only warned about and does not count
// toward the stop.
void gf_toggleAllLights(uint32_t objectId)
{
    const std::lock_guard lock(simOutbox.guard);
    if (simRequestsStopped.load())
        return;
    if (SimConnect_TransmitClientEvent(simHandle.load(), objectId, ALL_LIGHTS_TOGGLE, 0, GROUP_AI,
                                       0) != S_OK)
        gf_logWarning("SimConnect gf_allLightsToggle fails");
}

bool gf_setAiFlightPlan(uint32_t objectId, const std::string& path)
{
    const std::lock_guard lock(simOutbox.guard);
    // False both when requests are stopped, in which case nothing is sent, and when the call
    // fails.
    return !simRequestsStopped.load() &&
           SimConnect_AISetAircraftFlightPlan(simHandle.load(), objectId, path.c_str(),
                                              REQ_FLIGHT_PLAN) == S_OK;
}

void gf_releaseAndFreeze(uint32_t objectId)
{
    const std::lock_guard lock(simOutbox.guard);
    // The release goes out at once while the freezes wait for the next flush, so they reach the
    // simulator after it.
    SimConnect_AIReleaseControl(simHandle.load(), objectId, REQ_RELEASE_CONTROL);
    lf_appendEvent(objectId, FREEZE_LATITUDE_LONGITUDE_SET, 1);
    lf_appendEvent(objectId, FREEZE_ALTITUDE_SET, 1);
    lf_appendEvent(objectId, FREEZE_ATTITUDE_SET, 1);
}

void gf_flushOutbox()
{
    // Never waits: if another thread holds the guard, the queues keep their contents for the next
    // call.
    const std::unique_lock lock(simOutbox.guard, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    // The list that is not being filled: with filling 0 it is list 1.
    auto& sending = simOutbox.positions[simOutbox.filling ^ 1];
    if (simRequestsStopped.load()) {
        lf_discardOutput(sending);
        return;
    }
    const SimConnectHandle handle = simHandle.load();
    lf_sendPositions(handle, sending);
    lf_sendClientEvents(handle);
    for (const CreateRequest& request : simOutbox.creates)
        lf_sendCreateRequest(handle, request);
    // Cleared whether or not the calls succeeded; a failed create or removal is not sent again.
    simOutbox.creates.clear();
    for (const uint32_t objectId : simOutbox.removals)
        lf_sendRemove(handle, objectId);
    simOutbox.removals.clear();
}

std::optional<PendingCreate> gf_takePendingCreate(std::string_view callsign)
{
    return lf_takePendingCreateIf(
        [callsign](const PendingCreate& pending) { return pending.callsign == callsign; });
}

std::optional<PendingCreate> gf_takePendingCreateOfPacket(uint32_t packetId)
{
    return lf_takePendingCreateIf(
        [packetId](const PendingCreate& pending) { return pending.packetId == packetId; });
}

void gf_giveUpStalePendingCreates(std::chrono::steady_clock::time_point now)
{
    const auto sentBefore = now - pendingCreateLifetime;
    // Each pass takes one entry out, until none is older than the limit. An entry exactly as old
    // as pendingCreateLifetime stays.
    while (const auto stale = lf_takePendingCreateIf(
               [sentBefore](const PendingCreate& pending) { return pending.sentAt < sentBefore; })) {
        gf_log(fmt::format("! Create of {} (hexid {}) given up: its object never appeared",
                           stale->callsign, stale->hexid));
        // An entry without a hexid is only logged. The push takes the inbox guard, which comes
        // before the outbox guard, so the caller must not hold the latter.
        if (stale->hexid != 0)
            gf_pushSimEvent({0, static_cast<int32_t>(stale->hexid), 0, InboxKind::CREATE_FAILED,
                             0, 0});
    }
}

void gf_resetSimLink()
{
    groundInfoReceived = false;
    flightRunning = false;
    // Only forgets the handle: a connection still open has to be closed before this, or nothing
    // can close it any more.
    simHandle = 0;
    // With this start value, ids from 3 up pass the tests for AI objects in the flush.
    userObjectId = 2;
    requestErrorCount = 0;
    simRequestsStopped = false;
    {
        // The block ends this lock before the user state guard is taken below.
        const std::lock_guard lock(simOutbox.guard);
        pendingCreates.clear();
        addedObjects.clear();
        for (auto& list : simOutbox.positions)
            list.clear();
        simOutbox.filling = 0;
        simOutbox.clientEvents.clear();
        simOutbox.creates.clear();
        simOutbox.removals.clear();
    }
    gf_resetUserAircraft();
    const std::lock_guard lock(userStateGuard);
    latestUserState = {};
    previousUserPosition = {};
}
