/*
 * Holds the queue between traffic reader and engine; intake starts closed.
 */
#include "engine/traffic_queue.h"

std::atomic<int32_t> g_trafficTick{0};
std::mutex g_trafficMutex;
std::deque<TrafficRecord> g_trafficQueue;
bool trafficIntakeOpen = false;

void gf_setTrafficIntake(bool on)
{
    const std::lock_guard lock(g_trafficMutex);
    trafficIntakeOpen = on;
}
