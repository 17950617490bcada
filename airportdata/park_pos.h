#pragma once
// The stands of an airport and their occupancy entries: which aircraft stood at a stand on which
// weekday during which half-hours. The static parking chooses its aircraft from the entries, the
// learning adds and extends them, and the airport files store them with the half-hour sets in
// their text form.
//
// Threads: stands and entries belong to the main-loop thread (the airport file reader fills them
// there too); no locks.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/aircraft_records.h"
#include "foundation/geometry.h"
#include "foundation/week_slots.h"

// How an entry or a pass of the stand search came about.
enum class OptionKind : int32_t {
    REAL = 0, // an aircraft was seen parked at the stand
    SOFT = 1, // derived from an aircraft that landed
};

// One occupancy entry of a stand.
struct ParkOption {
    std::string airline;      // ICAO airline code; the operator's when the database names one
    std::string type;         // ICAO aircraft type
    std::string registration; // may be empty
    std::string callsign;     // the first callsign seen, without a trailing "_"
    std::string callsign2;    // a second (coupled) callsign seen; empty when none
    HalfHourSet halfHours;    // the half-hours of day in which the aircraft stood there
    // 1 upwards in the order the entries were added; 0 marks an entry no longer in use, which
    // the matching, the counts and the writer skip.
    int32_t sequence = 0;
    int32_t day = 0;      // 1 = Monday .. 7 = Sunday
    bool learned = false; // learned at run time or read from the learned file
    bool soft = false;    // of kind SOFT
};

// A live aircraft recorded at a stand by the learning, and the entry it was recorded in.
struct StandPresence {
    WeekSlot slot;
    int32_t sequence = 0;
};

// Where a stand lies and which way an aircraft stands on it.
struct StandPosition {
    double latitude = 0.0;  // degrees
    double longitude = 0.0; // degrees
    double heading = 0.0;   // radians
};

// One stand of an airport file.
struct ParkPos {
    // Takes the entries over; the radius is given in metres and kept in NM. Not numbered, every
    // state flag false, no presence recorded.
    ParkPos(std::string id, std::vector<ParkOption> entries, const StandPosition& position,
            double radiusMetres, bool cargo, bool ramp, bool heli);

    GeoPosition position() const { return {latitude, longitude}; }

    std::vector<ParkOption> options; // in the order they were added
    std::unordered_map<uint32_t, StandPresence> realPresence; // hex id -> presence
    std::unordered_map<uint32_t, StandPresence> softPresence;
    std::string id;               // unique within one airport file
    std::vector<int32_t> overlaps; // numbers of the stands that overlap this one
    double latitude = 0.0;        // degrees
    double longitude = 0.0;       // degrees
    double heading = 0.0;         // radians
    double radius = 0.0;          // NM
    int32_t number = 0;           // 1..N in the loaded stand list; 0 until numbered
    bool manual = false;          // made by hand in the learned file
    bool radiusChanged = false;   // the learning changed the airport file's radius
    bool cargoChanged = false;    // the learning changed the airport file's cargo flag
    bool renamedDuplicate = false; // renamed by the add-on scan because its name was taken
    bool assigned = false;        // a static aircraft of the plan takes this stand
    bool liveOccupied = false;    // a live aircraft stands on it
    bool reserved = false;        // reserved for the user by the park airport list
    bool blocked = false;         // an overlapping stand is assigned
    bool cargo = false;
    bool ramp = false;
    bool heli = false;
};

// True when the airline and the type texts of the two records are equal (entries, flight
// infos, liveries: anything with an airline and a type).
template <typename A, typename B>
bool gf_sameAirlineAndType(const A& a, const B& b)
{
    return a.airline == b.airline && a.type == b.type;
}

// The airline and type of a registration.
struct AirlineAndType {
    std::string airline;
    std::string type;
};

// From the database record of the first stored form of the registration: its type, and its
// operator as the airline when it names one, else its airline. Nothing for an empty or unknown
// registration.
std::optional<AirlineAndType> gf_registeredAirlineAndType(const std::string& registration);

struct RangeTest {
    bool found = false;
    // When nothing was found and the window reached back past half-hour 0: how many half-hours
    // (at most 46) are still to look at at the end of the previous day; -1 otherwise.
    int32_t remaining = -1;
};

// Looks in the entry's half-hours from start down to start - offset (not below 0), newest first.
// A start outside 0..47 logs a warning and finds nothing.
RangeTest testRange(const ParkOption& entry, int32_t start, int32_t offset);

// An entry in use and REAL whose callsign or second callsign is the (non-empty) callsign, or
// whose airline and type are the aircraft's.
bool gf_optionMatchesAircraft(const ParkOption& entry, std::string_view callsign,
                              const FlightInfo& aircraft);
// False for an empty callsign; otherwise whether some entry matches the aircraft as above.
bool gf_anyOptionMatches(const std::vector<ParkOption>& entries, std::string_view callsign,
                         const FlightInfo& aircraft);

// Every entry of the stand in use again, numbered 1 upwards by its place in the list.
void gf_renumberOptions(ParkPos& stand);

// True when no entry in use of the slot's weekday holds the slot's half-hour.
bool gf_noOptionAtSlot(const std::vector<ParkOption>& entries, const WeekSlot& slot);

// The entry in use of the kind (soft or real) that the registration has on the weekday; null
// when there is none.
ParkOption* gf_entryOfDay(std::vector<ParkOption>& entries, int32_t weekday,
                          const std::string& registration, bool soft);

// Appends a learned entry holding the slot's half-hour and gives its sequence: one above the
// highest of the stand's entries (those out of use are kept). The airline and type come from the
// registration's database record, else from the aircraft.
int32_t gf_learnOption(ParkPos& stand, const FlightInfo& aircraft, bool soft,
                       const WeekSlot& slot, std::string_view callsign,
                       const std::string& registration);

// Adds the slot's half-hour to the entry of the (non-zero) sequence and records a callsign it
// does not know yet: as its callsign when it has none, else as its second callsign. False when
// no entry has the sequence, or, with a warning, when the half-hour lies outside 0..47.
bool gf_updateOption(std::vector<ParkOption>& entries, const WeekSlot& slot, int32_t sequence,
                     std::string_view callsign);

// The first entry in use, REAL, of the weekday and the registration whose set holds the half-hour
// or one of its neighbours (0 and 47 are neighbours); null when there is none.
const ParkOption* gf_findOptionAroundSlot(const std::vector<ParkOption>& entries,
                                          int32_t weekday, int32_t halfHour,
                                          std::string_view registration);

// The same aircraft on the same day and kind with at least one half-hour in common: the learned
// file's merge keeps only one of two such entries.
bool gf_sameOccupancy(const ParkOption& a, const ParkOption& b);

// The half-hours in ascending order, joined by "," ("0,1,2,47"); "" for the empty set.
std::string gf_bitset2hours(HalfHourSet set);
// The half-hours of a text written as above, in any order and with repetitions. A piece that is
// no number or no half-hour ends the reading with a warning; the half-hours before it stay.
HalfHourSet gf_hours2bitset(std::string_view text);
