#pragma once
// What the window asks of the main loop. The window thread never touches the aircraft, the
// park airports or the stands itself: it raises one of these flags, and the main loop serves it
// at its next second tick (Re-read also while no flight runs) and clears it.

#include <atomic>
#include <mutex>
#include <string>

#include "foundation/geometry.h"

extern std::atomic<bool> rereadRequested;
extern std::atomic<bool> flushStaticRequested;
extern std::atomic<bool> objectIdChanged;
extern std::atomic<bool> blockChanged;
extern std::atomic<bool> clearUnmatchedRequested;
extern std::atomic<bool> staticRenewalRequested;
extern std::atomic<bool> navLightsRequested;
extern std::atomic<bool> autoRangeRequested;
extern std::atomic<bool> maxLiveTrimRequested;

// A new destination airport; its code and position are written and read under
// destinationMutex.
extern std::atomic<bool> destinationRequested;
extern std::mutex destinationMutex;
extern std::string destinationCode;
extern GeoPosition destinationPosition;

// The simulator family was switched, or SCAN_LIVERIES was switched on during the start-up: the
// restart empties the livery catalogue.
extern std::atomic<bool> catalogueRebuildRequested;
