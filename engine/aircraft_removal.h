#pragma once
// Every way an aircraft leaves the simulator. No object is removed directly: object ids go into
// g_removalQueue, which the traffic tick empties at ten a second. An aircraft whose creation is
// still queued is withdrawn instead; one whose request has already gone is marked to be removed
// the moment it is started.
//
// Threads: the main-loop thread, and the exit worker while the main loop holds back its pass.

#include <string>

#include "engine/aircraft_records.h"

// Removes a live or static aircraft in any state: without an object it is only marked to be
// erased; with a queued creation the creation is withdrawn (a live aircraft is erased at the end
// of the tick, a static one at once), or, when its request has gone, it is marked
// removeWhenCreated; in the simulator its stand is freed and its object id queued. An aircraft
// already on its way out is left alone.
void gf_removeAircraft(TrafficAircraft& aircraft);

// Withdraws every queued live (static) creation request with the callsign and erases its
// aircraft at once, the last aircraft of the list moving into its place; the other requests
// keep their order. False when none was queued: its hex id still waits to be built into a
// request, or the request has gone to the simulator. The callsign is taken by value: it may be
// the text of an aircraft that this erases.
bool gf_cancelLiveCreate(std::string callsign);
bool gf_cancelStaticCreate(std::string callsign);

// "Flush static", the removal of all parked aircraft and the exit: every static aircraft in the
// simulator is removed, every queued creation withdrawn, one already sent marked
// removeWhenCreated.
void gf_removeAllStatic();
// RealTraffic has gone away: every live aircraft is removed.
void gf_removeAllLive();
// The exit: every live and static aircraft is removed.
void gf_removeEngineAircraft();
// The first live aircraft in the simulator with exactly this callsign is removed (a callsign
// the user blocked); nothing for an empty callsign.
void gf_removeLiveWithCallsign(const std::string& callsign);
// Removes what stands on the reserved stand of the park airport: the static aircraft in the
// simulator there, or else the live aircraft parked there.
void gf_clearReservedStand();
