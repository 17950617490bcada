#include "engine/aircraft_removal.h"

#include "engine/object_id_display.h"
#include "engine/traffic_engine.h"
#include "foundation/log.h"
#include "parking/park_services.h"
#include "settings/settings_items.h"
#include "settings/settings_keys.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace {

// Static aircraft are numbered up to here; live aircraft carry their ICAO address above it.
constexpr uint32_t highestStaticHexid = 10000;

bool lf_isLive(const TrafficAircraft& aircraft) { return aircraft.hexid > highestStaticHexid; }

// Takes every matching request out of the queue, the others keeping their order; the hex ids of
// the requests taken.
template <class Matches>
std::vector<uint32_t> lf_takeRequests(std::deque<CreateRequest>& queue, Matches matches)
{
    std::vector<uint32_t> taken;
    std::deque<CreateRequest> kept;
    for (CreateRequest& request : queue) {
        if (matches(request))
            taken.push_back(request.hexid);
        else
            kept.push_back(std::move(request));
    }
    queue = std::move(kept);
    return taken;
}

// Erases the first aircraft with the hex id, the last one moving into its place.
template <class Aircraft>
void lf_eraseFirstWithHexid(std::vector<Aircraft>& list, uint32_t hexid)
{
    const auto found = std::ranges::find(list, hexid, &Aircraft::hexid);
    if (found == list.end())
        return;
    if (lf_isLive(*found) && found->standId != 0)
        gf_clearLiveOccupied(found->standId);
    if (found != list.end() - 1)
        *found = std::move(list.back());
    list.pop_back();
}

template <class Aircraft>
bool lf_cancelCreates(std::deque<CreateRequest>& queue, std::vector<Aircraft>& list,
                      const std::string& callsign)
{
    const std::vector<uint32_t> hexids = lf_takeRequests(
        queue, [&callsign](const CreateRequest& request) { return request.callsign == callsign; });
    for (const uint32_t hexid : hexids)
        lf_eraseFirstWithHexid(list, hexid);
    return !hexids.empty();
}

// A live aircraft whose request is still to be built or queued is erased at the end of the
// tick, so that no caller walking the list loses its place; a static one is erased at once.
// One whose request has gone is removed as soon as its object has been started.
void lf_withdrawCreation(TrafficAircraft& aircraft)
{
    const uint32_t hexid = aircraft.hexid;
    const auto sameHexid = [hexid](const CreateRequest& request) { return request.hexid == hexid; };
    if (!lf_isLive(aircraft)) {
        if (lf_takeRequests(g_createQueueStatic, sameHexid).empty())
            aircraft.removeWhenCreated = true;
        else
            lf_eraseFirstWithHexid(g_staticAircraft, hexid);
        return;
    }
    const bool waiting = std::erase(g_toCreateHexids, hexid) > 0;
    const bool queued = !lf_takeRequests(g_createQueueLive, sameHexid).empty();
    if (!waiting && !queued) {
        aircraft.removeWhenCreated = true;
        return;
    }
    if (aircraft.standId != 0)
        gf_clearLiveOccupied(aircraft.standId);
    aircraft.eraseMark = true;
}

void lf_forgetShownObject(uint32_t objectId)
{
    if (!gf_forgetShownObjectId(objectId) || CALLSIGN_2_OBJECTID.get().empty())
        return;
    CALLSIGN_2_OBJECTID.assign("");
    gf_showStringValue(CALLSIGN_2_OBJECTID);
}

template <class Aircraft>
Aircraft* lf_findByHexid(std::vector<Aircraft>& list, uint32_t hexid)
{
    const auto found = std::ranges::find(list, hexid, &Aircraft::hexid);
    return found == list.end() ? nullptr : &*found;
}

} // namespace

void gf_removeAircraft(TrafficAircraft& aircraft)
{
    if (aircraft.eraseMark)
        return;
    switch (aircraft.simState) {
    case SimObjectState::NONE: aircraft.eraseMark = true; return;
    case SimObjectState::CREATE_REQUESTED: lf_withdrawCreation(aircraft); return;
    case SimObjectState::REMOVE_REQUESTED: return;
    case SimObjectState::IN_SIM:
    case SimObjectState::RECREATE: break;
    }
    // A re-creation has queued the removal of its object already.
    const bool removalQueued = aircraft.simState == SimObjectState::RECREATE;
    if (aircraft.standId != 0)
        gf_clearLiveOccupied(aircraft.standId);
    aircraft.simState = SimObjectState::REMOVE_REQUESTED;
    lf_forgetShownObject(aircraft.objectId);
    if (removalQueued)
        return;
    if (aircraft.objectId != 0) {
        g_removalQueue.push_back(aircraft.objectId);
        return;
    }
    if (LOG.current)
        gf_logWarning(fmt::format("removing act {} with objectId=0 ?", aircraft.logText()));
}

bool gf_cancelLiveCreate(std::string callsign)
{
    return lf_cancelCreates(g_createQueueLive, g_liveAircraft, callsign);
}

bool gf_cancelStaticCreate(std::string callsign)
{
    return lf_cancelCreates(g_createQueueStatic, g_staticAircraft, callsign);
}

void gf_removeAllStatic()
{
    // The cancels erase entries while the walk runs: each aircraft present now is looked up
    // by its hex id, once.
    std::vector<uint32_t> hexids;
    hexids.reserve(g_staticAircraft.size());
    for (const StaticAircraft& aircraft : g_staticAircraft)
        hexids.push_back(aircraft.hexid);
    for (const uint32_t hexid : hexids) {
        StaticAircraft* aircraft = lf_findByHexid(g_staticAircraft, hexid);
        if (aircraft == nullptr)
            continue;
        if (aircraft->simState == SimObjectState::IN_SIM)
            gf_removeAircraft(*aircraft);
        else if (aircraft->simState == SimObjectState::CREATE_REQUESTED &&
                 !gf_cancelStaticCreate(aircraft->callsign))
            aircraft->removeWhenCreated = true;
    }
}

void gf_removeAllLive()
{
    for (LiveAircraft& aircraft : g_liveAircraft)
        gf_removeAircraft(aircraft);
}

void gf_removeEngineAircraft()
{
    gf_removeAllLive();
    gf_removeAllStatic();
}

void gf_removeLiveWithCallsign(const std::string& callsign)
{
    if (callsign.empty())
        return;
    const auto found = std::ranges::find_if(g_liveAircraft, [&callsign](const LiveAircraft& a) {
        return a.simState == SimObjectState::IN_SIM && a.callsign == callsign;
    });
    if (found != g_liveAircraft.end())
        gf_removeAircraft(*found);
}

void gf_clearReservedStand()
{
    const int32_t stand = gf_reservedStandNumber();
    if (stand == 0)
        return;
    const auto onStand = [stand](const TrafficAircraft& aircraft) {
        return aircraft.simState == SimObjectState::IN_SIM && aircraft.standId == stand;
    };
    const auto parked = std::ranges::find_if(g_staticAircraft, onStand);
    if (parked != g_staticAircraft.end()) {
        gf_removeAircraft(*parked);
        return;
    }
    const auto live = std::ranges::find_if(g_liveAircraft, [&onStand](const LiveAircraft& a) {
        return a.phase == MovementPhase::PARKED && onStand(a);
    });
    if (live != g_liveAircraft.end())
        gf_removeAircraft(*live);
}
