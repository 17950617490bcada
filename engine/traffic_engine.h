#pragma once
// The live traffic engine as the shell drives it: the start and reset of a traffic run, the
// traffic tick of every main-loop pass and the draining of the simulator's reports.
//
// The aircraft themselves are not modelled yet: no report becomes an aircraft, so the lists of
// live and static aircraft stay empty and their removals have nothing to remove.
//
// Threads: the containers below belong to the main-loop thread (the start-up worker while it runs
// the main loop). The exit worker touches them only under the main loop's pass guard, so never
// beside a pass, and a restart resets them only after the old main loop has ended. Other threads
// reach them through the main loop's request flags.

#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

// Object ids whose removal the engine decided; one goes to the outbox every 10 ticks.
extern std::deque<uint32_t> g_removalQueue;
// Hex ids of new live aircraft to be examined once for a coupled callsign and a static twin.
extern std::deque<uint32_t> g_newLiveCheckList;
// Aircraft for which no livery matched.
extern std::set<std::string> g_unmatchedSet;
// Hex id -> the livery title chosen for it.
extern std::unordered_map<uint32_t, std::string> g_liveryChoiceCache;
// Callsigns blocked by the ghost rule.
extern std::vector<std::string> g_blockedCallsigns;

// At the start of each traffic run: room in the containers, Callsign2ObjectId.txt deleted.
void gf_startTraffic();
// At a restart: every container emptied (not g_newLiveCheckList), the QNH back to 1013, the
// park airport cleared, Callsign2ObjectId.txt deleted.
void gf_resetTraffic();
// One traffic tick (main-loop thread, every pass while a flight runs).
void gf_trafficTick();
// Handles every simulator report of the inbox in order (main-loop thread).
void gf_drainSimEvents();
// Removes every live and static aircraft in the simulator, withdrawing queued creates (the
// exit worker).
void gf_removeEngineAircraft();
// Removes every live aircraft whose object is in the simulator; one whose creation is still
// queued is withdrawn, one whose creation has gone to the simulator is removed as soon as its
// object is reported (RealTraffic has gone away). Main-loop thread.
void gf_removeAllLive();
// "\nNo match found for: " and each unmatched aircraft, with LOG on.
void gf_logUnmatched();
