#pragma once
// What the window asks of the main-loop thread. The window runs on its own thread and never
// touches the aircraft lists, the removal queue, the park airport list, the loaded stands or the
// livery catalogue: it raises one of these flags (exchanged to true) and the main loop clears the
// flag when it serves it. A flag raised twice before it is served asks once.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

// The "Flush static" button: every static parked aircraft is removed.
extern std::atomic<bool> flushStaticRequested;
// The "Re-read" button: the park airport list is read again; the main loop then enables the
// button and the DESTINATION field again.
extern std::atomic<bool> rereadRequested;
// A changed parking setting: the static parked aircraft are renewed at the next quarter minute.
extern std::atomic<bool> staticRenewalRequested;
// A larger MATCHING_DEPTH: the set of aircraft without a matching livery is emptied.
extern std::atomic<bool> clearUnmatchedRequested;
// BLOCK_CALLSIGN changed: the blocking is applied to the live aircraft.
extern std::atomic<bool> blockChanged;
// CALLSIGN_2_OBJECTID committed: the object-id answer is written.
extern std::atomic<bool> objectIdChanged;
// NAV_LIGHTS_WHILE_PARKED clicked: parked aircraft get the new nav-light state.
extern std::atomic<bool> navLightsRequested;
// AUTO_RANGE switched on: the automatic radius is computed.
extern std::atomic<bool> autoRangeRequested;
// A MAX_LIVE commit: live aircraft above the new limit are removed.
extern std::atomic<bool> maxLiveTrimRequested;
// A new destination, handed over with gf_requestDestination: the airport goes to the front of
// the park airport list.
extern std::atomic<bool> destinationRequested;
// The simulator family switched, or SCAN_LIVERIES switched on during the start-up: served by the
// restart, which empties the livery catalogue once the main loop and the simulator thread have
// stopped.
extern std::atomic<bool> catalogueRebuildRequested;

// Second ticks served since the main loop started; the main loop counts, the window reads it to
// tell when the next quarter-minute task comes.
extern std::atomic<int32_t> secondCounter;

// The destination handed over with destinationRequested.
struct DestinationRequest {
    std::string code;
    double latitude = 0.0;  // degrees
    double longitude = 0.0; // degrees
};

// Guards the destination handed over; held only to store or copy it.
extern std::mutex destinationMutex;

// Stores the destination under destinationMutex, then raises destinationRequested.
void gf_requestDestination(const DestinationRequest& destination);
// The main loop's side: when destinationRequested is raised, clears it and returns a copy of the
// destination taken under destinationMutex.
std::optional<DestinationRequest> gf_takeDestinationRequest();
