#pragma once
// The traffic reports waiting for the engine, and the engine's clock.
//
// g_trafficMutex guards g_trafficQueue and trafficIntakeOpen (and the traffic reader's set of
// callsigns seen). The traffic reader appends at the back; the traffic tick takes records from
// the front.

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>

#include "engine/aircraft_records.h"

// Traffic ticks since process start, one per main-loop pass while a flight runs; never reset.
extern std::atomic<int32_t> g_trafficTick;

// Ticks from the arrival of a report until the aircraft is to be at its position: 30 s.
inline constexpr int32_t trafficDelayTicks = 3000;

extern std::mutex g_trafficMutex;
extern std::deque<TrafficRecord> g_trafficQueue;
// Records are appended only while it is set.
extern bool trafficIntakeOpen;

// Sets trafficIntakeOpen under g_trafficMutex.
void gf_setTrafficIntake(bool on);
