#pragma once
// The traffic reports the traffic reader hands to the engine.
//
// g_trafficMutex guards g_trafficQueue and trafficIntakeOpen (and the traffic reader's set of
// callsigns seen). The traffic reader appends at the back; the traffic tick takes records from
// the front.
//
// The queue holds at most trafficQueueBound records, far more than real traffic ever queues (the
// engine takes 200 records a second): a flood beyond it drops the new records and counts them,
// and the count is logged at most once a minute.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

#include "feed/traffic_record.h"
#include "foundation/clock.h"

// Ticks from the arrival of a report until the aircraft is to be at its position: 30 s.
inline constexpr int32_t trafficDelayTicks = 3000;
inline constexpr std::size_t trafficQueueBound = 20000;

extern std::mutex g_trafficMutex;
extern std::deque<TrafficRecord> g_trafficQueue;
// Records are appended only while it is set.
extern bool trafficIntakeOpen;

// Sets trafficIntakeOpen under g_trafficMutex.
void gf_setTrafficIntake(bool on);
// The caller holds g_trafficMutex. Appends the record, or drops and counts it when the queue
// holds trafficQueueBound records; the first drop and then at most one a minute log
// "The traffic queue is full ({bound} records): {n} new record(s) dropped", n counting the drops
// since the last such line.
void gf_queueTrafficRecord(TrafficRecord&& record);
