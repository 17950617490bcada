/*
 * Works on a stand's entries, each tying an airline, type and registration to half-hours 0..47 of
 * one weekday. Some functions match entries against an aircraft or a time slot, gf_learnOption and
 * gf_updateOption record what was seen, and the last two turn half-hour sets into text and back.
 * An entry with sequence 0 is out of use: matching passes over it until gf_renumberOptions numbers
 * it again. The entries belong to the callers; nothing is kept here between calls.
 */
#include "airportdata/park_pos.h"

#include "foundation/geometry.h"
#include "foundation/log.h"
#include "foundation/text_utils.h"
#include "refdata/dbase_queries.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include <fmt/format.h>

namespace {

constexpr int32_t halfHoursPerDay = 48;
constexpr int32_t lastHalfHour = halfHoursPerDay - 1;
// At most this many half-hours are carried over to the end of the previous day.
constexpr int32_t maxCarriedHalfHours = 46;

bool lf_isHalfHour(int64_t value) { return value >= 0 && value <= lastHalfHour; }

std::string lf_halfHourFailure(int64_t halfHour)
{
    return fmt::format("half-hour {} outside 0..{}", halfHour, lastHalfHour);
}

// The callsign without one trailing "_": the feed marks some callsigns with it.
std::string_view lf_withoutTrailingUnderscore(std::string_view callsign)
{
    if (callsign.ends_with('_'))
        callsign.remove_suffix(1);
    return callsign;
}

bool lf_inUseAndReal(const ParkOption& entry) { return entry.sequence != 0 && !entry.soft; }

// The half-hour of one piece of the text form: leading blanks and a '+' allowed, characters
// after the digits ignored. Gives the failure text when the piece is no half-hour.
std::optional<int32_t> lf_readHalfHour(std::string_view piece, std::string& failure)
{
    if (piece.starts_with('+'))
        piece.remove_prefix(1);
    int32_t value = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // On failure std::from_chars leaves value at 0, itself a valid half-hour, so the error tests
    // must come before the range test.
    if (error == std::errc::result_out_of_range) {
        failure = fmt::format("number out of range: \"{}\"", piece);
        return std::nullopt;
    }
    if (error != std::errc{} || end == piece.data()) {
        failure = fmt::format("no number: \"{}\"", piece);
        return std::nullopt;
    }
    if (!lf_isHalfHour(value)) {
        failure = lf_halfHourFailure(value);
        return std::nullopt;
    }
    return value;
}

} // namespace

// The radius comes in metres and is kept in nautical miles: 37.04 becomes 0.02. In
// id(std::move(id)) the inner name is the parameter.
ParkPos::ParkPos(std::string id, std::vector<ParkOption> entries, const StandPosition& position,
                 double radiusMetres, bool cargo, bool ramp, bool heli)
    : options(std::move(entries)), id(std::move(id)), latitude(position.latitude),
      longitude(position.longitude), heading(position.heading),
      radius(radiusMetres / metresPerNm), cargo(cargo), ramp(ramp), heli(heli)
{
    overlaps.reserve(8);
}

// The registration's variants are tried in order and the first one found in the database decides.
// The airline field serves only when the operator code is empty.
std::optional<AirlineAndType> gf_registeredAirlineAndType(const std::string& registration)
{
    if (registration.empty())
        return std::nullopt;
    std::optional<DbaseRecord> record;
    for (const std::string& variant : gf_registrationVariants(registration)) {
        if (!gf_findDbaseRecord(record, variant))
            continue;
        std::string airline = record->operatorCode.empty() ? record->airline
                                                           : record->operatorCode;
        return AirlineAndType{std::move(airline), record->type};
    }
    return std::nullopt;
}

// Searches backwards from start through offset earlier half-hours, start included. A miss within
// the day gives the default result; a miss that runs past midnight gives the number of half-hours
// left for the previous day. With start 3 and offset 5, 3 down to 0 are tested and 2 are left, 47
// and 46.
RangeTest testRange(const ParkOption& entry, int32_t start, int32_t offset)
{
    if (!lf_isHalfHour(start)) {
        gf_logWarning(fmt::format("exception {} in testRange, start: {}, offset: {}",
                                  lf_halfHourFailure(start), start, offset));
        return {};
    }
    // Wide arithmetic: the offset may be any number.
    const int64_t lowest = int64_t{start} - offset;
    for (int64_t halfHour = start; halfHour >= std::max<int64_t>(lowest, 0); --halfHour) {
        if (entry.halfHours.contains(static_cast<int32_t>(halfHour)))
            return {true, -1};
    }
    if (lowest >= 0)
        return {};
    return {false, static_cast<int32_t>(std::min<int64_t>(-lowest, maxCarriedHalfHours))};
}

bool gf_optionMatchesAircraft(const ParkOption& entry, std::string_view callsign,
                              const FlightInfo& aircraft)
{
    if (!lf_inUseAndReal(entry))
        return false;
    // An empty callsign names nobody, so it never matches an entry without a second callsign.
    if (!callsign.empty() && (entry.callsign == callsign || entry.callsign2 == callsign))
        return true;
    return gf_sameAirlineAndType(entry, aircraft);
}

// An empty callsign gives false at once, even where gf_optionMatchesAircraft would accept an entry
// by airline and type.
bool gf_anyOptionMatches(const std::vector<ParkOption>& entries, std::string_view callsign,
                         const FlightInfo& aircraft)
{
    if (callsign.empty())
        return false;
    return std::ranges::any_of(entries, [&](const ParkOption& entry) {
        return gf_optionMatchesAircraft(entry, callsign, aircraft);
    });
}

// Numbers run from 1 in the vector's order and include entries set aside with 0, which are in use
// again afterwards. A number remembered from before may then name another entry.
void gf_renumberOptions(ParkPos& stand)
{
    int32_t sequence = 0;
    for (ParkOption& entry : stand.options)
        entry.sequence = ++sequence;
}

// Soft entries fill the slot too; only those with number 0 are ignored.
bool gf_noOptionAtSlot(const std::vector<ParkOption>& entries, const WeekSlot& slot)
{
    return std::ranges::none_of(entries, [&](const ParkOption& entry) {
        return entry.sequence != 0 && entry.day == slot.weekday &&
               entry.halfHours.contains(slot.halfHour);
    });
}

// The first match wins. The pointer leads into the vector, so adding an entry, as gf_learnOption
// does, can leave it dangling.
ParkOption* gf_entryOfDay(std::vector<ParkOption>& entries, int32_t weekday,
                          const std::string& registration, bool soft)
{
    const auto found = std::ranges::find_if(entries, [&](const ParkOption& entry) {
        return entry.sequence != 0 && entry.soft == soft && entry.day == weekday &&
               entry.registration == registration;
    });
    return found == entries.end() ? nullptr : &*found;
}

// Appends a new entry without looking for a similar one, and gives the number by which
// gf_updateOption can find it until the stand is renumbered.
int32_t gf_learnOption(ParkPos& stand, const FlightInfo& aircraft, bool soft,
                       const WeekSlot& slot, std::string_view callsign,
                       const std::string& registration)
{
    HalfHourSet halfHours;
    halfHours.insert(slot.halfHour);

    // Entries out of use stay: a stand search only sets them aside until the renewal numbers
    // the entries anew. Above the highest number the new one meets no entry in use.
    std::vector<ParkOption>& entries = stand.options;
    // Numbers 1, 0 and 4 lead to 5; a stand with only unused entries, all at 0, starts at 1.
    const auto highest = std::ranges::max_element(entries, {}, &ParkOption::sequence);
    const int32_t sequence = highest == entries.end() ? 1 : highest->sequence + 1;

    AirlineAndType identity = gf_registeredAirlineAndType(registration)
                                  .value_or(AirlineAndType{aircraft.airline, aircraft.type});
    entries.push_back({std::move(identity.airline), std::move(identity.type), registration,
                       std::string(lf_withoutTrailingUnderscore(callsign)), "", halfHours,
                       sequence, slot.weekday, true, soft});
    return sequence;
}

bool gf_updateOption(std::vector<ParkOption>& entries, const WeekSlot& slot, int32_t sequence,
                     std::string_view callsign)
{
    // Entries out of use have 0, so a search for it could change one of them.
    if (sequence == 0)
        return false;
    const auto entry = std::ranges::find(entries, sequence, &ParkOption::sequence);
    if (entry == entries.end())
        return false;
    if (!lf_isHalfHour(slot.halfHour)) {
        gf_logWarning(fmt::format("Update Option exception {} {}", slot.toString(),
                                  lf_halfHourFailure(slot.halfHour)));
        return false;
    }
    entry->halfHours.insert(slot.halfHour);

    callsign = lf_withoutTrailingUnderscore(callsign);
    if (callsign.empty() || callsign == entry->callsign || callsign == entry->callsign2)
        return true;
    // The first callsign stays once set and the second holds the latest other one, so AB1, AB2 and
    // AB3 in turn leave AB1 and AB3.
    if (entry->callsign.empty())
        entry->callsign = callsign;
    else
        entry->callsign2 = callsign;
    return true;
}

const ParkOption* gf_findOptionAroundSlot(const std::vector<ParkOption>& entries,
                                          int32_t weekday, int32_t halfHour,
                                          std::string_view registration)
{
    if (!lf_isHalfHour(halfHour))
        return nullptr;
    // Adding 47 steps back by one without a negative remainder: 10 gives 57 % 48 = 9, and 0 gives
    // 47.
    const int32_t before = (halfHour + lastHalfHour) % halfHoursPerDay;
    const int32_t after = (halfHour + 1) % halfHoursPerDay;
    const auto found = std::ranges::find_if(entries, [&](const ParkOption& entry) {
        const HalfHourSet& set = entry.halfHours;
        return lf_inUseAndReal(entry) && entry.day == weekday &&
               entry.registration == registration &&
               (set.contains(halfHour) || set.contains(before) || set.contains(after));
    });
    return found == entries.end() ? nullptr : &*found;
}

// One shared half-hour is enough: 10,11 and 11,12 overlap when the other fields agree. Callsigns
// are not compared here, nor whether the entries are in use.
bool gf_sameOccupancy(const ParkOption& a, const ParkOption& b)
{
    return a.day == b.day && a.soft == b.soft && a.registration == b.registration &&
           gf_sameAirlineAndType(a, b) && (a.halfHours.bits & b.halfHours.bits) != 0;
}

// The numbers come out ascending and without blanks, such as 3,4,47; an empty set gives an empty
// text.
std::string gf_bitset2hours(HalfHourSet set)
{
    std::string text;
    for (int32_t halfHour = 0; halfHour < halfHoursPerDay; ++halfHour) {
        if (!set.contains(halfHour))
            continue;
        if (!text.empty())
            text += ',';
        text += std::to_string(halfHour);
    }
    return text;
}

// Reading stops at the first bad piece and keeps what came before it: 3,4,x,6 gives 3 and 4.
HalfHourSet gf_hours2bitset(std::string_view text)
{
    HalfHourSet set;
    for (const std::string& piece : gf_splitComma(text)) {
        std::string failure;
        const std::optional<int32_t> halfHour = lf_readHalfHour(piece, failure);
        if (!halfHour) {
            gf_logWarning(fmt::format("exception {} in lf_hours2bitset", failure));
            break;
        }
        set.insert(*halfHour);
    }
    return set;
}
