#pragma once
// The static parking as the shell drives it: the park airport list, the park-airport step of
// the main loop, the Re-read check, the parked counts and the removals at exit.
//
// The parking itself is not built yet: the list holds no airport, so no park airport is ever
// chosen, no stand is loaded, no plan is made and no aircraft is parked; the stand services
// below answer "no stand" and change nothing.

#include <cstdint>
#include <string>

#include "airportdata/park_pos.h"
#include "engine/aircraft_records.h"
#include "foundation/geometry.h"
#include "foundation/week_slots.h"

// Rebuilds the park airport list; false when the airport directory lacks a listed airport.
bool gf_readParkAirports();
// The park-airport step: with announce the start of a calculation is shown.
void gf_parkAirportTick(bool announce);
// Re-reads the park airport list; the message says what changed. False when it cannot be read.
bool gf_checkParkAirports(bool checkReservedStand, std::string& message);
// Removes every parked aircraft and leaves the park airport (the exit worker).
void gf_removeAllParked();
// Leaves the park airport: code emptied, position and elevation 0, parking inactive, the ground
// elevation of the traffic filter unknown.
void gf_leaveParkAirport();
// Live aircraft parked at stands, and static aircraft in the simulator.
int32_t gf_liveParkedCount(bool show);
int32_t gf_staticParkedCount(bool show);
// The stand with this number is no longer taken by a live aircraft; nothing for a number no
// loaded stand has.
void gf_clearLiveOccupied(int32_t standNumber);
// The number of the stand whose id is the reserved stand; 0 when no loaded stand has it.
int32_t gf_reservedStandNumber();
// Makes the next static aircraft of the parking plan and queues its creation; nothing while the
// plan is empty.
void gf_createNextStaticAircraft();
// Stores the user's stand in the park airport list when the simulator thread asked for it
// (main-loop thread, and the exit worker once the simulator thread has ended).
void gf_serveUserStandRequest();
// The loaded stand with this number (g_parkStands); null when no loaded stand has it.
const ParkPos* gf_findLoadedStand(int32_t standNumber);
// The stand's text in log lines: "sid==0?" for number 0, else the id of the loaded stand with
// that number, "unknown" when none has it.
std::string gf_standIdText(int32_t standNumber);
// Offers a live aircraft whose data ends or whose take-off roll starts to the soft learning of
// the park airport's stands (force: also when it was not seen landing). Nothing is learned while
// no stands are loaded.
void gf_learnSoftOption(LiveAircraft& aircraft, bool force);

// The distance from the position to the first airport of the park airport list; 10000 NM while
// the list is empty.
double gf_firstParkAirportDistanceNm(const GeoPosition& position);

// Whether the park airport's stands are loaded and the position lies within that distance of
// the park airport; false while none is loaded.
bool gf_parkStandsWithin(const GeoPosition& position, double distanceNm);
// The stand of the park airport at which a live aircraft that starts on the ground at the
// position stands (within the radius; by the stands' occupancy entries too with byOccupancy);
// nullptr when none, and always while no stands are loaded.
ParkPos* gf_findArrivalStand(const GeoPosition& position, const LiveAircraft& aircraft,
                             double radiusNm, bool byOccupancy);
// The id of the loaded stand nearest the position; empty while none is loaded.
std::string gf_nearestStand(const GeoPosition& position);
// A live aircraft that starts at its stand marks a stand used by cargo aircraft.
void gf_markCargoStand(const LiveAircraft& aircraft);
// Learns the live aircraft at the stand in the slot; true when an occupancy entry changed.
bool gf_addRealOption(int32_t standNumber, const LiveAircraft& aircraft, bool soft,
                      const WeekSlot& slot, bool extendOnly);
// Records the hex id as learned in the slot's half-hour.
void gf_noteLearning(const WeekSlot& slot, uint32_t hexid, bool real);
// Removes parked aircraft beyond the maximum parking.
void gf_checkMaxPark(bool liveArrived);
// A live aircraft has appeared at the stand: the static aircraft the parking plan still meant
// to put there are dropped from the plan.
void gf_dropPlannedAtStand(int32_t standNumber);
// Searches the occupancy entries of the park airport for a callsign coupled with the new live
// aircraft's, around the slot.
void gf_searchForCoupledCsAroundThisTime(const WeekSlot& slot, LiveAircraft& aircraft);
