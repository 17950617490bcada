/*
 * Holds the traffic queue and its intake flag, and turns new records away once the bound is
 * reached, logging the losses through a throttle.
 */
#include "feed/traffic_queue.h"

#include <chrono>

#include <fmt/format.h>

#include "foundation/log.h"
#include "foundation/log_throttle.h"

std::mutex g_trafficMutex;
std::deque<TrafficRecord> g_trafficQueue;
bool trafficIntakeOpen = false;

namespace {

// Under g_trafficMutex.
LogThrottle dropLines{1, std::chrono::minutes(1)};

void lf_dropRecord()
{
    if (!dropLines.allow())
        return;
    // The record that got past the throttle is itself a drop, hence the + 1: 499 silent ones make
    // 500.
    const uint64_t dropped = dropLines.takeLeftOut() + 1;
    gf_log(fmt::format("The traffic queue is full ({} records): {} new record{} dropped",
                       trafficQueueBound, dropped, dropped == 1 ? "" : "s"));
}

} // namespace

void gf_setTrafficIntake(bool on)
{
    const std::lock_guard lock(g_trafficMutex);
    trafficIntakeOpen = on;
}

void gf_queueTrafficRecord(TrafficRecord&& record)
{
    if (g_trafficQueue.size() >= trafficQueueBound) {
        lf_dropRecord();
        return;
    }
    g_trafficQueue.push_back(std::move(record));
}
