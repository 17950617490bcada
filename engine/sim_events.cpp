// What the simulator reports about the program's objects, acted on by the engine: a new object
// is followed for 200 passes (its flight plan set, a live aircraft's lights toggled twice) and
// then started; removed and refused objects end their records; the ground data and the static
// centre of gravity correct the live aircraft's height and attitude.
//
// Threads: the main-loop thread, holding the inbox guard for the whole drain (the handlers take
// the outbox guard inside it).

#include "engine/ai_commands.h"
#include "engine/aircraft_removal.h"
#include "engine/failed_liveries.h"
#include "engine/traffic_engine.h"
#include "foundation/clock.h"
#include "foundation/log.h"
#include "foundation/status_line.h"
#include "foundation/week_slots.h"
#include "parking/park_services.h"
#include "parking/static_creation.h"
#include "parking/stand_lookup.h"
#include "settings/settings_keys.h"
#include "simlink/flight_plans.h"
#include "simlink/sim_definitions.h"
#include "simlink/sim_inbox.h"
#include "simlink/sim_outbox.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <vector>

#include <fmt/format.h>

namespace {

constexpr uint32_t highestStaticHexid = 10000;
// Object ids up to this one are not AI objects of the program.
constexpr uint32_t highestForeignObjectId = 2;

constexpr int32_t followUpPasses = 200;
constexpr int32_t firstLightsToggle = 50;
constexpr int32_t secondLightsToggle = 100;
constexpr int32_t followUpFinished = -1;

constexpr double lowestStaticCgFt = 1.0;
constexpr double highestStaticCgFt = 35.0;
constexpr double lowestStaticPitch = -0.017453292519943295; // -1 degree
constexpr double highestStaticPitch = 0.04363323129985824;  // 2.5 degrees
constexpr double usualStaticPitch = 0.012217304763960306;   // 0.7 degrees

constexpr double landingLightsBelowFt = 10000.0;
constexpr double cabinLightsAboveGroundFt = 2000.0;

// The records being dispatched, out of the inbox (its storage kept from drain to drain).
std::vector<InboxRecord> dispatching;

template <class Aircraft, class Matches>
Aircraft* lf_findFirst(std::vector<Aircraft>& list, Matches matches)
{
    const auto found = std::ranges::find_if(list, matches);
    return found == list.end() ? nullptr : &*found;
}

LiveAircraft* lf_liveWithHexid(uint32_t hexid)
{
    return lf_findFirst(g_liveAircraft,
                        [hexid](const LiveAircraft& a) { return a.hexid == hexid; });
}

LiveAircraft* lf_liveWithObject(uint32_t objectId)
{
    return lf_findFirst(g_liveAircraft,
                        [objectId](const LiveAircraft& a) { return a.objectId == objectId; });
}

// Erases a live aircraft at once, the others keeping their order. An aircraft that was not on
// its way out (its object went, or was never made, without a request) frees its stand as a
// requested removal does.
void lf_eraseLive(LiveAircraft& aircraft)
{
    if (aircraft.standId != 0 && aircraft.simState != SimObjectState::REMOVE_REQUESTED)
        gf_clearLiveOccupied(aircraft.standId);
    g_liveAircraft.erase(g_liveAircraft.begin() + (&aircraft - g_liveAircraft.data()));
}

// Erases a static aircraft at once, the last one moving into its place.
void lf_eraseStatic(StaticAircraft& aircraft)
{
    if (aircraft.standId != 0 && aircraft.simState != SimObjectState::REMOVE_REQUESTED)
        gf_clearLiveOccupied(aircraft.standId);
    if (&aircraft != &g_staticAircraft.back())
        aircraft = std::move(g_staticAircraft.back());
    g_staticAircraft.pop_back();
}

void lf_writeFlightPlan(LiveAircraft& aircraft)
{
    if (aircraft.origin.empty() || aircraft.destination.empty())
        return;
    const std::filesystem::path path =
        flightPlanFolder / gf_flightPlanFileName(aircraft.objectId);
    const bool written = gf_writeFlightPlanFile(path, aircraft.category, aircraft.origin,
                                                aircraft.destination);
    // The other simulator family is not handed the file: the aircraft flies without it.
    aircraft.planWritten =
        written && (!MSFS_2020.current || gf_setAiFlightPlan(aircraft.objectId, path.string()));
    if (!aircraft.planWritten)
        gf_showStatus(aircraft.shortText() + " creating a flight plan failed !", true);
}

void lf_liveAIAdded(LiveAircraft& aircraft, const InboxRecord& record)
{
    if (record.objectId <= highestForeignObjectId) {
        gf_logWarning(
            fmt::format("{} objectId in liveAIAdded {}", aircraft.callsign, record.objectId));
        return;
    }
    aircraft.objectId = record.objectId;
    aircraft.heightAboveGround = record.b;
    if (!aircraft.stream.empty() && !aircraft.stream.front().airborne) {
        aircraft.onGround = true;
        gf_setGear(aircraft, true);
        aircraft.altitudeRate = 0;
        if (aircraft.phase == MovementPhase::PARKED) {
            aircraft.arrivalSlot = gf_nowSlot();
            if (LOG.current && !aircraft.recreated)
                gf_log(fmt::format("{:8}: {:8} parks {}", gf_standIdText(aircraft.standId),
                                   aircraft.callsign, gf_trafficClockText()));
            gf_dropPlannedAtStand(aircraft.standId);
        }
        aircraft.recreated = false;
        aircraft.rotationCounter = 1;
    }
    lf_writeFlightPlan(aircraft);
    gf_requestStaticCg(aircraft.objectId);
}

void lf_onLiveCreated(const InboxRecord& record)
{
    LiveAircraft* aircraft = lf_liveWithHexid(static_cast<uint32_t>(record.value));
    if (aircraft == nullptr)
        return;
    lf_liveAIAdded(*aircraft, record);
    if (aircraft->objectId == record.objectId && record.objectId > highestForeignObjectId)
        simInbox.followUps.push_back(record);
}

// The object id is noted at once, so that the follow-up confirms this aircraft and no later
// one of the same number, and a removal during the follow-up finds it.
void lf_onStaticCreated(const InboxRecord& record)
{
    const auto hexid = static_cast<uint32_t>(record.value);
    StaticAircraft* aircraft = lf_findFirst(g_staticAircraft, [hexid](const StaticAircraft& a) {
        return a.hexid == hexid && a.simState == SimObjectState::CREATE_REQUESTED &&
               a.objectId == 0;
    });
    if (aircraft != nullptr)
        aircraft->objectId = record.objectId;
    simInbox.followUps.push_back(record);
}

void lf_onObjectRemoved(uint32_t objectId)
{
    if (LiveAircraft* aircraft = lf_liveWithObject(objectId)) {
        if (aircraft->simState == SimObjectState::RECREATE) {
            aircraft->recreatedObjectRemoved();
            return;
        }
        if (aircraft->planWritten)
            std::filesystem::remove(flightPlanFolder / gf_flightPlanFileName(objectId));
        lf_eraseLive(*aircraft);
        return;
    }
    if (StaticAircraft* aircraft = lf_findFirst(g_staticAircraft, [objectId](const auto& a) {
            return a.objectId == objectId;
        }))
        lf_eraseStatic(*aircraft);
}

void lf_onAircraftNearby(const InboxRecord& record)
{
    LiveAircraft* aircraft = lf_liveWithObject(record.objectId);
    if (aircraft == nullptr)
        return;
    if (record.value == 1 && !aircraft->onGround && aircraft->rotationCounter <= 1)
        aircraft->landed();
    aircraft->heightAboveGround = record.b;
    if (aircraft->onGround || aircraft->rotationCounter >= 2)
        aircraft->pose.altitude = aircraft->staticCgHeight + record.a;
}

void lf_onStaticCg(const InboxRecord& record)
{
    LiveAircraft* aircraft = lf_liveWithObject(record.objectId);
    if (aircraft == nullptr)
        return;
    if (record.a < lowestStaticCgFt || record.a > highestStaticCgFt)
        gf_logWarning(fmt::format("{}: static CG {:.1F}ft wrong?", aircraft->logText(), record.a));
    else
        aircraft->staticCgHeight = record.a;
    const bool usual = record.b > lowestStaticPitch && record.b <= highestStaticPitch;
    aircraft->staticPitch = usual ? record.b : usualStaticPitch;
}

bool lf_onBlockedCallsign(uint32_t hexid, LiveAircraft& aircraft)
{
    if (aircraft.hexid != hexid)
        return false;
    if (aircraft.simState == SimObjectState::NONE) {
        gf_log(fmt::format("{} will be removed from buffer while blocked", aircraft.logText()));
        aircraft.eraseMark = true;
    } else if (aircraft.simState == SimObjectState::IN_SIM) {
        gf_log(fmt::format("{} removed from simulator immediately while blocked",
                           aircraft.logText()));
        gf_removeAircraft(aircraft);
    }
    return true;
}

// The simulator refused the creation: the aircraft goes. True when so many liveries were refused
// that the user is to be told.
bool lf_onCreateFailed(uint32_t hexid)
{
    if (hexid > highestStaticHexid) {
        LiveAircraft* aircraft = lf_liveWithHexid(hexid);
        if (aircraft == nullptr)
            return false;
        const bool tooMany = aircraft->reportCreateFailure();
        lf_eraseLive(*aircraft);
        return tooMany;
    }
    StaticAircraft* aircraft = lf_findFirst(
        g_staticAircraft, [hexid](const StaticAircraft& a) { return a.hexid == hexid; });
    if (aircraft == nullptr)
        return false;
    const bool tooMany = aircraft->reportCreateFailure();
    lf_eraseStatic(*aircraft);
    return tooMany;
}

// True when so many liveries were refused that the user is to be told.
bool lf_dispatchSimEvent(const InboxRecord& record)
{
    switch (record.kind) {
    case InboxKind::LIVE_CREATED: lf_onLiveCreated(record); break;
    case InboxKind::STATIC_CREATED: lf_onStaticCreated(record); break;
    case InboxKind::OBJECT_REMOVED: lf_onObjectRemoved(record.objectId); break;
    case InboxKind::AIRCRAFT_NEARBY: lf_onAircraftNearby(record); break;
    case InboxKind::STATIC_CG: lf_onStaticCg(record); break;
    case InboxKind::BLOCKED_CALLSIGN:
        for (LiveAircraft& aircraft : g_liveAircraft)
            if (lf_onBlockedCallsign(static_cast<uint32_t>(record.value), aircraft))
                break;
        break;
    case InboxKind::CREATE_FAILED: return lf_onCreateFailed(static_cast<uint32_t>(record.value));
    }
    return false;
}

LightSet lf_startLights(const LiveAircraft& aircraft, bool airborne)
{
    if (airborne) {
        const uint32_t low = aircraft.pose.altitude <= landingLightsBelowFt ? 1 : 0;
        const uint32_t cabin = aircraft.heightAboveGround >= cabinLightsAboveGroundFt ? 1 : 0;
        return {1, 1, low, 0, 1, low, cabin};
    }
    if (aircraft.phase == MovementPhase::PARKED)
        return {NAV_LIGHTS_WHILE_PARKED.current ? 1U : 0U, 0, 0, 0, 0, 1, 1};
    return {1, 1, 0, aircraft.phase == MovementPhase::TAXI ? 1U : 0U, 0, 1, 1};
}

// The object is started for where it is: engines, spoilers, lights, and on the ground throttle
// and flaps. From the next tick on its position is written every tick.
void lf_startCreatedLive(LiveAircraft& aircraft)
{
    aircraft.simState = SimObjectState::IN_SIM;
    const uint32_t objectId = aircraft.objectId;
    const bool airborne =
        aircraft.stream.empty() ? !aircraft.onGround : aircraft.stream.front().airborne;
    const bool rotorcraft = aircraft.category == AircraftCategory::ROTORCRAFT;
    if (airborne)
        gf_queueClientEvent(objectId, ENGINE_AUTO_START, 0);
    if (!rotorcraft)
        gf_queueClientEvent(objectId, SPOILERS_SET, 0);
    if (!airborne)
        gf_queueClientEvent(objectId, aircraft.phase == MovementPhase::PARKED
                                          ? ENGINE_AUTO_SHUTDOWN
                                          : ENGINE_AUTO_START,
                            0);
    gf_queueLights(objectId, lf_startLights(aircraft, airborne));
    if (airborne)
        return;
    gf_setThrottle(aircraft, rotorcraft ? 4 : 0);
    gf_setFlaps(aircraft, aircraft.phase == MovementPhase::TAXI ? 1 : 0);
}

bool lf_confirmStaticParked(InboxRecord& record, StaticAircraft& aircraft)
{
    if (aircraft.hexid != static_cast<uint32_t>(record.value) ||
        aircraft.objectId != record.objectId ||
        aircraft.simState != SimObjectState::CREATE_REQUESTED)
        return false;
    aircraft.simState = SimObjectState::IN_SIM;
    gf_setParkedLights(aircraft);
    if (LOG.current)
        gf_log(fmt::format("{:8}: {:8} parked {}", gf_standIdText(aircraft.standId),
                           aircraft.callsign, gf_trafficClockText()));
    if (aircraft.removeWhenCreated)
        gf_removeAircraft(aircraft);
    return true;
}

void lf_finishLiveFollowUp(const InboxRecord& record)
{
    const auto hexid = static_cast<uint32_t>(record.value);
    LiveAircraft* aircraft = lf_findFirst(g_liveAircraft, [&](const LiveAircraft& a) {
        return a.hexid == hexid && a.objectId == record.objectId;
    });
    if (aircraft == nullptr)
        return;
    lf_startCreatedLive(*aircraft);
    if (aircraft->removeWhenCreated)
        gf_removeAircraft(*aircraft);
}

// One pass of a follow-up entry; true when it finished in this pass. An entry whose aircraft
// went during the follow-up finishes without starting anything.
bool lf_followUpCreated(InboxRecord& record)
{
    if (record.counter < followUpPasses) {
        ++record.counter;
        if (record.kind == InboxKind::LIVE_CREATED &&
            (record.counter == firstLightsToggle || record.counter == secondLightsToggle))
            gf_toggleAllLights(record.objectId);
        return false;
    }
    if (record.kind == InboxKind::LIVE_CREATED)
        lf_finishLiveFollowUp(record);
    else
        for (StaticAircraft& aircraft : g_staticAircraft)
            if (lf_confirmStaticParked(record, aircraft))
                break;
    record.counter = followUpFinished;
    return true;
}

void lf_followUpAll()
{
    bool finished = false;
    for (InboxRecord& record : simInbox.followUps)
        if (record.counter >= 0)
            finished = lf_followUpCreated(record) || finished;
    if (finished)
        std::erase_if(simInbox.followUps,
                      [](const InboxRecord& record) { return record.counter < 0; });
}

// Each record is taken before it is handled: a handler that fails never sees its record again,
// and the records behind it wait in the inbox for the next drain.
bool lf_dispatchAll()
{
    dispatching.swap(simInbox.records);
    bool tooManyRefused = false;
    std::size_t next = 0;
    try {
        while (next < dispatching.size()) {
            const InboxRecord record = dispatching[next++];
            tooManyRefused = lf_dispatchSimEvent(record) || tooManyRefused;
        }
    } catch (...) {
        simInbox.records.insert(simInbox.records.begin(), dispatching.begin() + next,
                                dispatching.end());
        dispatching.clear();
        throw;
    }
    dispatching.clear();
    return tooManyRefused;
}

} // namespace

void gf_drainSimEvents()
{
    bool tooManyRefused = false;
    {
        const std::lock_guard lock(simInbox.guard);
        tooManyRefused = lf_dispatchAll();
        lf_followUpAll();
    }
    if (tooManyRefused)
        gf_raiseTooManyFailedLiveries();
}
