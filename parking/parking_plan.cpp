#include "parking/parking_plan.h"

#include "feed/traffic_queue.h"
#include "feed/traffic_reader.h"

#include <mutex>

std::vector<ParkingPlanEntry> g_parkingPlan;
std::set<std::string, std::less<>> g_seenCallsigns;

// Nothing is planned yet; the collection of callsigns the choice switched on ends here all the
// same, so that the traffic reader's set does not grow for the rest of the run.
void gf_calculateParking() { gf_takeSeenCallsigns(); }

void gf_takeSeenCallsigns()
{
    trafficReader.collectCallsigns = false;
    const std::lock_guard lock(g_trafficMutex);
    g_seenCallsigns = std::move(trafficReader.callsignsSeen);
    trafficReader.callsignsSeen.clear();
}
