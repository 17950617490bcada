#pragma once
// The program's notion of now and its calendar and clock texts.
//
// Now is the system clock, except that while RealTraffic reports its professional level the
// timestamp of the latest traffic datagram is used, so that traffic is learned and planned by the
// time that the traffic data itself carries.

#include <atomic>
#include <cstdint>
#include <ctime>
#include <string>

// The engine's clock: traffic ticks since process start, one per main-loop pass while a flight
// runs (10 ms apart); never reset. Advanced by the main-loop thread, read by any thread.
extern std::atomic<int32_t> g_trafficTick;

// "Tue Jan 07 09:15:02 2025": the UTC calendar time of the given seconds, 24 characters.
std::string gf_utcTimeText(std::time_t seconds);

// Now in seconds since 1970 UTC: the whole seconds of the last traffic timestamp while RealTraffic
// reports its professional level and a timestamp has arrived, otherwise the system clock.
std::time_t gf_now();

// "hh:mm:ss" of now.
std::string gf_trafficClockText();

// "hh:mm:ss" of the system clock in UTC.
std::string gf_utcClockText();

// The system clock in 100-ns units since 1970 UTC.
int64_t gf_systemTime100ns();

// "Jan 07, 2025": month, day and year of the system clock in UTC.
std::string gf_dateText();
