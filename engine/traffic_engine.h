#pragma once
// The live traffic engine as the shell drives it: its lists of aircraft and queues, the start
// and reset of a traffic run, the traffic tick of every main-loop pass and the draining of the
// simulator's reports.
//
// Threads: every list and queue here belongs to the main-loop thread. The exit worker uses them
// only while the main loop is stopped or holds back its pass (mainLoopPassMutex), and the reset
// runs once the main loop and the simulator thread have stopped.

#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/aircraft_records.h"
#include "simlink/sim_outbox.h"

// Every live aircraft, in the order they were made; erased entries leave at the end of a tick,
// the others keeping their order.
extern std::vector<LiveAircraft> g_liveAircraft;
// Every static aircraft; an entry is erased by moving the last one into its place.
extern std::vector<StaticAircraft> g_staticAircraft;
// Live aircraft decided for creation whose request is still to be built; served from the back,
// one per tick.
extern std::vector<uint32_t> g_toCreateHexids;
// Creation requests, oldest first; one goes to the simulator every 50 ticks, a live one first.
extern std::deque<CreateRequest> g_createQueueLive;
extern std::deque<CreateRequest> g_createQueueStatic;
// Object ids whose removal the engine decided; one goes to the outbox every 10 ticks.
extern std::deque<uint32_t> g_removalQueue;
// Hex ids of new live aircraft to be examined once for a coupled callsign and a static twin.
extern std::deque<uint32_t> g_newLiveCheckList;
// Aircraft for which no livery matched.
extern std::set<std::string> g_unmatchedSet;
// Hex id -> the livery title chosen for it (owned texts: the cache outlives a catalogue rebuild).
extern std::unordered_map<uint32_t, std::string> g_liveryChoiceCache;
// Callsigns blocked by the ghost rule.
extern std::vector<std::string> g_blockedCallsigns;

// At the start of each traffic run: room in the containers, Callsign2ObjectId.txt deleted (a
// failing delete throws std::filesystem::filesystem_error).
void gf_startTraffic();
// At a restart: every container emptied (not g_newLiveCheckList, nor the engine clock), the
// window's aircraft counters 0, the QNH back to 1013, the park airport left,
// Callsign2ObjectId.txt deleted.
void gf_resetTraffic();
// One traffic tick (main-loop thread, every pass while a flight runs): the simulator's reports
// (user error 81 reported there, the tick going on),
// every live aircraft one step on and its position to the outbox, one removal every 10 ticks
// and one creation every 50, two traffic records taken in, one creation request built, the
// aircraft in range asked for every 20 ticks and the user position every 100.
void gf_trafficTick();
// Handles every simulator report of the inbox in order and advances the follow-up of the new
// objects (main-loop thread). Raises user error 81 once too many liveries were refused, after
// every report has been handled.
void gf_drainSimEvents();
// Live aircraft in the simulator and not parked: the window's live counter.
int32_t gf_liveInSimCount();
// "\nNo match found for: " and each unmatched aircraft, with LOG on.
void gf_logUnmatched();
