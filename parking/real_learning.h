#pragma once
// The real learning: when a live aircraft arrives at a stand of the park airport and when it
// leaves it, the half-hour of the week is recorded in a learned occupancy entry of the stand, a
// new entry is learned for an aircraft the stand does not know on that weekday, and the
// half-hours between arrival and departure are filled in for a stay of up to five half-hours,
// across midnight too. A cargo aircraft marks its stand a cargo stand. Every change of the
// learned stand data is counted, so that the learned file is saved when the airport is left.
//
// Threads: main-loop thread only. The count shown in the window's parking statistics is an
// atomic of windowState, painted by the window thread after the repaint request.

#include <cstdint>
#include <vector>

#include "airportdata/park_pos.h"
#include "engine/aircraft_records.h"
#include "foundation/week_slots.h"

// A live aircraft whose occupancy was learned, with the half-hour (0..47) of its latest learning.
struct LearnedHexid {
    uint32_t hexid = 0;
    int32_t halfHour = 0;
};

// At most one pair a hex id, in the order of their first learning; lives for the whole run
// (emptied only by the traffic reset).
extern std::vector<LearnedHexid> g_learnedHexids;
// Changes of the learned stand data since the park airport was loaded or the learned file saved.
extern int32_t g_learnedUpdates;

// One change of the learned data counted; the window's count follows.
void gf_countLearnedUpdate();

// Records the aircraft at the stand of that number in the slot; true when the learned data
// changed (one update is counted then). At the arrival both flags are false: the slot's
// half-hour goes into the aircraft's entry of that weekday (a new learned entry when the stand
// has none) and the arrival is remembered. At the departure both are true: the departure's
// half-hour, and for a stay of one to five half-hours those since the arrival, are recorded, and
// the remembered arrival ends. Entries read from the airport file alone are never changed;
// aircraft without registration or callsign are not recorded.
bool gf_addRealOption(int32_t standNumber, const LiveAircraft& aircraft, bool usePresence,
                      const WeekSlot& slot, bool endPresence);

// Notes that occupancy was learned for the aircraft in the slot's half-hour; false, and nothing
// changed, when it was noted in this half-hour or one of the two before and force is false.
bool gf_noteLearning(const WeekSlot& slot, uint32_t hexid, bool force);
// Takes the aircraft's note out again; the last note takes its place.
void gf_forgetLearning(uint32_t hexid);

// The half-hours between the slot remembered in the presence and the slot, when the stay lasted
// one to five half-hours (across midnight too), go into the entry of the sequence (the previous
// day's into the presence's own entry); the presence then names the slot and that entry. A
// longer stay fills nothing and leaves the presence as it was.
void gf_backfillStay(const WeekSlot& slot, const LiveAircraft& aircraft, ParkPos& stand,
                     StandPresence& presence, int32_t sequence);

// A cargo aircraft parked at a stand that is not a cargo stand makes it one (an update).
void gf_markCargoStand(const LiveAircraft& aircraft);
