#pragma once
// The values of the live traffic feed that the program's clock reads. The traffic reader and the
// RealTraffic link write them; other threads read them without a lock.

#include <atomic>

// Timestamp of the last traffic datagram, seconds since 1970 UTC; 0 until one arrives.
extern std::atomic<double> lastTimestamp;

// True while RealTraffic reports its professional level.
extern std::atomic<bool> rtProfessional;
