#pragma once
// The automatic injection radius.

#include <atomic>

// True when AUTO_RANGE is on and the last automatic radius was 10 NM; written on the main-loop
// thread, read by the traffic reader.
extern std::atomic<bool> autoRangeAt10Nm;
