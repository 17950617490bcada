#pragma once
// The traffic reports the traffic reader hands to the engine.
//
// g_trafficMutex guards g_trafficQueue and trafficIntakeOpen (and the traffic reader's set of
// callsigns seen). The traffic reader appends at the back; the traffic tick takes records from
// the front.

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

#include "feed/traffic_record.h"
#include "foundation/clock.h"

// Ticks from the arrival of a report until the aircraft is to be at its position: 30 s.
inline constexpr int32_t trafficDelayTicks = 3000;

extern std::mutex g_trafficMutex;
extern std::deque<TrafficRecord> g_trafficQueue;
// Records are appended only while it is set.
extern bool trafficIntakeOpen;

// Sets trafficIntakeOpen under g_trafficMutex.
void gf_setTrafficIntake(bool on);
