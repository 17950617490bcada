#include "engine/traffic_engine.h"

#include "feed/qnh_reader.h"
#include "feed/realtraffic_link.h"
#include "feed/traffic_queue.h"
#include "feed/traffic_reader.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "parking/park_services.h"
#include "settings/settings_keys.h"
#include "simlink/received_data.h"
#include "simlink/sim_client.h"
#include "simlink/sim_definitions.h"
#include "simlink/sim_inbox.h"
#include "simlink/sim_outbox.h"

#include <filesystem>
#include <mutex>

std::deque<uint32_t> g_removalQueue;
std::deque<uint32_t> g_newLiveCheckList;
std::set<std::string> g_unmatchedSet;
std::unordered_map<uint32_t, std::string> g_liveryChoiceCache;
std::vector<std::string> g_blockedCallsigns;

namespace {

constexpr int32_t recordsPerTick = 2;

void lf_deleteCallsignFile()
{
    std::error_code ignored;
    std::filesystem::remove(paths::callsign2ObjectId, ignored);
}

// The engine that turns reports into aircraft is not built: a due report is taken and dropped.
void lf_takeTrafficRecords()
{
    const std::lock_guard lock(g_trafficMutex);
    for (int32_t i = 0; i < recordsPerTick && !g_trafficQueue.empty(); ++i)
        g_trafficQueue.pop_front();
}

void lf_handOverOneRemoval()
{
    if (g_removalQueue.empty())
        return;
    gf_queueRemove(g_removalQueue.front());
    g_removalQueue.pop_front();
}

void lf_requestAircraftInRange()
{
    if (simRequestsStopped.load())
        return;
    const std::lock_guard lock(simOutbox.guard);
    const HRESULT result = SimConnect_RequestDataOnSimObjectType(
        simHandle.load(), REQ_AIRCRAFT_IN_RANGE, DEF_AIRCRAFT_NEARBY,
        static_cast<std::uint32_t>(lateralRangeMetres.load()), SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT);
    if (result == S_OK)
        return;
    gf_logWarning("SimConnect request ac within range fails");
    gf_countRequestError();
}

} // namespace

void gf_startTraffic() { lf_deleteCallsignFile(); }

void gf_resetTraffic()
{
    g_removalQueue.clear();
    g_unmatchedSet.clear();
    g_liveryChoiceCache.clear();
    {
        const std::lock_guard lock(simInbox.guard);
        simInbox.records.clear();
    }
    {
        const std::lock_guard lock(g_trafficMutex);
        g_trafficQueue.clear();
    }
    currentQnh = 1013;
    gf_leaveParkAirport();
    lf_deleteCallsignFile();
}

void gf_trafficTick()
{
    gf_drainSimEvents();
    const int32_t tick = g_trafficTick.load();
    if (tick % 10 == 0)
        lf_handOverOneRemoval();
    lf_takeTrafficRecords();
    if (tick % 20 == 0)
        lf_requestAircraftInRange();
    if (tick % 100 == 0) {
        gf_sendUserPosition();
        gf_storeUserAircraft(gf_requestUserPosition());
    }
    ++g_trafficTick;
}

void gf_drainSimEvents()
{
    const std::lock_guard lock(simInbox.guard);
    simInbox.records.clear();
}

void gf_removeEngineAircraft() {}

void gf_removeAllLive() {}

void gf_logUnmatched()
{
    if (!LOG.current || g_unmatchedSet.empty())
        return;
    gf_log("\nNo match found for: ");
    for (const auto& entry : g_unmatchedSet)
        gf_log(entry);
}
