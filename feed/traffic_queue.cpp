#include "feed/traffic_queue.h"

std::mutex g_trafficMutex;
std::deque<TrafficRecord> g_trafficQueue;
bool trafficIntakeOpen = false;

void gf_setTrafficIntake(bool on)
{
    const std::lock_guard lock(g_trafficMutex);
    trafficIntakeOpen = on;
}
