/*
 * Carries live traffic from the feed to the simulator in small steps, paced by g_trafficTick.
 * Records leave g_trafficQueue and update or make live aircraft. An aircraft decided for creation
 * passes by hex id through g_toCreateHexids, becomes a request in g_createQueueLive and then goes
 * to the outbox; removals take a shorter way through g_removalQueue. gf_trafficTick runs these
 * stages in a fixed order, mostly from the last stage back to the first, so an item usually waits
 * at least one tick between them. gf_startTraffic and gf_resetTraffic frame a traffic run.
 */
#include "engine/traffic_engine.h"

#include "engine/creation_decision.h"
#include "engine/traffic_intake.h"
#include "feed/qnh_reader.h"
#include "feed/realtraffic_link.h"
#include "feed/traffic_queue.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/run_control.h"
#include "foundation/window_state.h"
#include "parking/park_airport.h"
#include "parking/park_services.h"
#include "parking/static_creation.h"
#include "settings/settings_keys.h"
#include "simlink/received_data.h"
#include "simlink/sim_client.h"
#include "simlink/sim_definitions.h"
#include "simlink/sim_inbox.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <mutex>

std::vector<LiveAircraft> g_liveAircraft;
std::vector<StaticAircraft> g_staticAircraft;
std::vector<uint32_t> g_toCreateHexids;
std::deque<CreateRequest> g_createQueueLive;
std::deque<CreateRequest> g_createQueueStatic;
std::deque<uint32_t> g_removalQueue;
std::deque<uint32_t> g_newLiveCheckList;
std::set<std::string> g_unmatchedSet;
std::unordered_map<uint32_t, std::string> g_liveryChoiceCache;
std::vector<std::string> g_blockedCallsigns;

namespace {

// Bounds both the array and the loop in lf_takeTrafficRecords, so a backlog of 10 records takes 5
// ticks to clear.
constexpr int32_t recordsPerTick = 2;
constexpr double degreesPerRadian = 57.29577951308232;

// Room for the usual traffic, reserved at every traffic run.
constexpr std::size_t liveRoom = 512;
constexpr std::size_t staticRoom = 256;
constexpr std::size_t toCreateRoom = 64;
constexpr std::size_t blockedRoom = 64;
constexpr std::size_t inboxRoom = 256;
constexpr std::size_t followUpRoom = 128;

// A file that does not exist is no error here: remove just returns false.
void lf_deleteCallsignFile() { std::filesystem::remove(paths::callsign2ObjectId); }

// The values are matched to the members of PositionRecord by order alone. The angles stay in
// radians, unlike those in lf_createRequest.
PositionRecord lf_positionRecord(const LiveAircraft& aircraft)
{
    const PoseBlock& pose = aircraft.pose;
    return {pose.latitude, pose.longitude, pose.pitch,         pose.bank,
            pose.heading,  pose.altitude,  pose.verticalSpeed, pose.trueAirspeed,
            aircraft.objectId};
}

// An empty stream counts as stationary, so an aircraft without samples stays where it is instead
// of being stepped on.
bool lf_frontStationary(const LiveAircraft& aircraft)
{
    return aircraft.stream.empty() || aircraft.stream.front().stationary;
}

// An aircraft in the simulator reaches its front sample, moves one tick and gives its position.
void lf_moveInSim(LiveAircraft& aircraft, int32_t now)
{
    // An if and not a loop: advanceStream is called at most once per tick, even when later samples
    // are due as well.
    if (!aircraft.stream.empty() && now >= aircraft.stream.front().dueTick) {
        aircraft.advanceStream();
        aircraft.pose.verticalSpeed = aircraft.segmentVs / 60.0;
        // The front is asked for again here because advanceStream has run since; the speeds then
        // hold until the next sample falls due.
        aircraft.pose.trueAirspeed = lf_frontStationary(aircraft) ? 0.0 : aircraft.segmentTas;
    }
    // The caller passes only aircraft that are IN_SIM, so this catches a state that changed while
    // the stream advanced.
    if (aircraft.simState != SimObjectState::IN_SIM)
        return;
    if (!lf_frontStationary(aircraft))
        aircraft.stepPose();
    // Without an object id there is nothing to address in the simulator, but the pose has still
    // been stepped.
    if (aircraft.objectId != 0)
        gf_queuePosition(lf_positionRecord(aircraft));
}

void lf_updateLiveAircraft(int32_t now)
{
    // By index: an aircraft's step may not keep a reference into the list across a change.
    for (std::size_t i = 0; i < g_liveAircraft.size(); ++i) {
        LiveAircraft& aircraft = g_liveAircraft[i];
        // A marked aircraft goes at the end of this tick; it is never prepared for creation.
        if (aircraft.eraseMark)
            continue;
        // Other states, such as CREATE_REQUESTED, are passed over, so an aircraft waiting for its
        // object is not decided a second time.
        if (aircraft.simState == SimObjectState::IN_SIM)
            lf_moveInSim(aircraft, now);
        else if (aircraft.simState == SimObjectState::NONE)
            gf_decideCreation(aircraft);
    }
    // Erasing waits until the loop is over, because it shifts the later aircraft and would upset
    // the index.
    std::erase_if(g_liveAircraft, [](const LiveAircraft& aircraft) { return aircraft.eraseMark; });
    gf_handOverPositions();
}

void lf_handOverOneRemoval()
{
    if (g_removalQueue.empty())
        return;
    gf_queueRemove(g_removalQueue.front());
    g_removalQueue.pop_front();
}

void lf_handOverFront(std::deque<CreateRequest>& queue)
{
    // The request is destroyed by the pop, so it has to be handed over first.
    gf_queueCreateRequest(queue.front());
    queue.pop_front();
}

// A live creation always goes before a static one.
void lf_handOverOneCreation()
{
    if (!g_createQueueLive.empty()) {
        lf_handOverFront(g_createQueueLive);
        // While live requests wait, the static queue stands still and gf_createNextStaticAircraft
        // is not called either.
        return;
    }
    if (!g_createQueueStatic.empty())
        lf_handOverFront(g_createQueueStatic);
    gf_createNextStaticAircraft();
}

// The records leave the queue under its guard and are taken in after it is released, so the
// traffic reader is never held up by the intake.
void lf_takeTrafficRecords()
{
    std::array<TrafficRecord, recordsPerTick> records;
    std::size_t count = 0;
    {
        const std::lock_guard lock(g_trafficMutex);
        while (count < records.size() && !g_trafficQueue.empty()) {
            records[count++] = std::move(g_trafficQueue.front());
            g_trafficQueue.pop_front();
        }
    }
    for (std::size_t i = 0; i < count; ++i)
        gf_takeTrafficRecord(records[i]);
}

CreateRequest lf_createRequest(const LiveAircraft& aircraft)
{
    // Position and texts are taken as they are now; later movement of the aircraft does not change
    // a request already queued.
    CreateRequest request;
    SIMCONNECT_DATA_INITPOSITION& init = request.initPosition;
    init.latitude = aircraft.pose.latitude;
    init.longitude = aircraft.pose.longitude;
    init.altitude = aircraft.pose.altitude;
    // The pose holds radians and the request takes degrees: a heading of 1.5708 becomes about 90.
    init.pitch = aircraft.pose.pitch * degreesPerRadian;
    init.bank = aircraft.pose.bank * degreesPerRadian;
    init.heading = aircraft.pose.heading * degreesPerRadian;
    init.onGround = 0;
    init.airspeed = 0;
    request.callsign = aircraft.callsign;
    request.liveryTitle = aircraft.liveryTitle;
    request.hexid = aircraft.hexid;
    return request;
}

// The request of the live aircraft decided last; one whose creation was withdrawn in the
// meantime gets none.
void lf_buildOneCreateRequest()
{
    if (g_toCreateHexids.empty())
        return;
    const uint32_t hexid = g_toCreateHexids.back();
    // The entry is dropped before the checks, so a withdrawn creation is not tried again, though
    // it uses up this tick's turn.
    g_toCreateHexids.pop_back();
    const auto found = std::ranges::find(g_liveAircraft, hexid, &LiveAircraft::hexid);
    // The test against end() must come first, since the other two dereference found.
    if (found == g_liveAircraft.end() || found->eraseMark ||
        found->simState != SimObjectState::CREATE_REQUESTED)
        return;
    g_createQueueLive.push_back(lf_createRequest(*found));
}

void lf_requestAircraftInRange()
{
    if (simRequestsStopped.load())
        return;
    // Held until the function returns, so also while a failure is logged and counted.
    const std::lock_guard lock(simOutbox.guard);
    const HRESULT result = SimConnect_RequestDataOnSimObjectType(
        simHandle.load(), REQ_AIRCRAFT_IN_RANGE, DEF_AIRCRAFT_NEARBY,
        static_cast<std::uint32_t>(lateralRangeMetres.load()), SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT);
    // S_OK only says that the request was sent; the aircraft themselves arrive later as simulator
    // messages.
    if (result == S_OK)
        return;
    gf_logWarning("SimConnect request ac within range fails");
    gf_countRequestError();
}

void lf_resetCounter(std::atomic<int32_t>& counter, const ui::Rect& band)
{
    // Reading and zeroing are one atomic step, and a counter that was 0 already causes no repaint.
    if (counter.exchange(0) != 0)
        ui::gf_invalidate(band);
}

} // namespace

void gf_startTraffic()
{
    // Reserving changes no contents, and costs nothing once the capacity is there.
    g_liveAircraft.reserve(liveRoom);
    g_staticAircraft.reserve(staticRoom);
    {
        const std::lock_guard lock(simInbox.guard);
        simInbox.records.reserve(inboxRoom);
        simInbox.followUps.reserve(followUpRoom);
    }
    g_toCreateHexids.reserve(toCreateRoom);
    g_blockedCallsigns.reserve(blockedRoom);
    lf_deleteCallsignFile();
}

void gf_resetTraffic()
{
    gf_leaveParkAirport();
    lf_resetCounter(windowState.liveCountShown, window_bands::statusPanel);
    lf_resetCounter(windowState.liveParkedShown, window_bands::statisticsPanel);
    lf_resetCounter(windowState.staticParkedShown, window_bands::statisticsPanel);
    {
        // This guard and g_trafficMutex are each released at the end of their own block, so the
        // reset does not hold both at once and sets no lock order.
        const std::lock_guard lock(simInbox.guard);
        simInbox.records.clear();
        simInbox.followUps.clear();
    }
    g_blockedCallsigns.clear();
    g_liveryChoiceCache.clear();
    g_toCreateHexids.clear();
    g_removalQueue.clear();
    g_createQueueLive.clear();
    g_createQueueStatic.clear();
    g_staticAircraft.clear();
    {
        const std::lock_guard lock(g_trafficMutex);
        g_trafficQueue.clear();
    }
    lf_deleteCallsignFile();
    if (parkingBusy.exchange(false))
        ui::gf_invalidate(window_bands::settingsArea);
    g_liveAircraft.clear();
    currentQnh = 1013;
    g_unmatchedSet.clear();
}

void gf_trafficTick()
{
    // Too many refused liveries is the user's to fix: it is reported, and the traffic goes on.
    try {
        gf_drainSimEvents();
    } catch (const vtm::UserErrorException&) {
        gf_reportException("gf_trafficTick");
    }
    // Read once, so that all the checks below judge the same tick.
    const int32_t tick = g_trafficTick.load();
    lf_updateLiveAircraft(tick);
    if (tick % 10 == 0) {
        lf_handOverOneRemoval();
        // Nesting loses nothing, as multiples of 50 are also multiples of 10. At tick 50 one
        // removal goes out ahead of one creation; at tick 60 only a removal does.
        if (tick % 50 == 0)
            lf_handOverOneCreation();
    }
    // Comes after the aircraft update, so an aircraft made here is first looked at in the next
    // tick.
    lf_takeTrafficRecords();
    // Comes after the handover: a request built in tick 48 can leave in tick 50, but one built in
    // tick 50 waits until tick 100.
    lf_buildOneCreateRequest();
    if (tick % 20 == 0)
        lf_requestAircraftInRange();
    if (tick % 100 == 0) {
        gf_sendUserPosition();
        gf_storeUserAircraft(gf_requestUserPosition());
    }
    // Advanced last, so code called during the tick that reads the clock sees the same number.
    g_trafficTick = tick + 1;
}

int32_t gf_liveInSimCount()
{
    return static_cast<int32_t>(std::ranges::count_if(g_liveAircraft, [](const LiveAircraft& a) {
        return a.simState == SimObjectState::IN_SIM && a.phase != MovementPhase::PARKED;
    }));
}

void gf_logUnmatched()
{
    if (!LOG.current || g_unmatchedSet.empty())
        return;
    gf_log("\nNo match found for: ");
    // The set yields the entries sorted and without duplicates, whatever order they were added in.
    for (const auto& entry : g_unmatchedSet)
        gf_log(entry);
    gf_log("");
}
