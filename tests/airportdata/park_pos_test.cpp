/*
 * Checks how a stand's entries are read, learned, updated and matched, and how a stand is built.
 * An entry ties an aircraft to one weekday and a set of half-hours from 0 to 47, and its sequence
 * number tells whether it is in use: 0 means set aside, so matching, updating and slot searches
 * pass over it while learning leaves it in the list. Tests that look at the log or the
 * registration table run in the StandEntries fixture, which opens and resets both; the others work
 * on plain values. Most tests walk a table of cases, and log counts add up within one test.
 */
#include "airportdata/park_pos.h"
#include "engine/aircraft_records.h"
#include "foundation/log.h"
#include "foundation/week_slots.h"
#include "refdata/dbase.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace {

using testing_support::ProgramFolders;

// Builds a set from a list in which order and repeats don't matter, so tests can compare the bits
// directly.
HalfHourSet lf_set(std::initializer_list<int32_t> halfHours)
{
    HalfHourSet set;
    for (const int32_t halfHour : halfHours)
        set.insert(halfHour);
    return set;
}

// Gives each entry the same aircraft, so a test changes just the field it is about. Second
// callsign, soft and learned keep their defaults.
ParkOption lf_entry(int32_t sequence, int32_t day, HalfHourSet halfHours)
{
    ParkOption entry;
    entry.airline = "KLM";
    entry.type = "B738";
    entry.registration = "PH-BXA";
    entry.callsign = "KLM1023";
    entry.halfHours = halfHours;
    entry.sequence = sequence;
    entry.day = day;
    return entry;
}

FlightInfo lf_aircraft(std::string airline, std::string type)
{
    FlightInfo aircraft;
    aircraft.airline = std::move(airline);
    aircraft.type = std::move(type);
    return aircraft;
}

// The radius is given in metres, and cargo, ramp and heli are all off.
ParkPos lf_stand(std::vector<ParkOption> entries)
{
    return ParkPos("A12", std::move(entries), {52.3, 4.76, 1.5}, 30.0, false, false, false);
}

// A working folder with the log open, and an empty registration table.
class StandEntries : public testing::Test {
protected:
    // The folders member is constructed before this body runs, so the log opens inside the test's
    // own working folder. The destructor works the other way round: it closes the log while that
    // folder still exists. The registration table is global and is emptied there, or its aircraft
    // would reach later tests.
    StandEntries() { gf_openLog(); }
    ~StandEntries() override
    {
        gf_closeLog();
        dbase.dbase.clear();
    }

    // The log lines that contain the text.
    int64_t logCount(std::string_view text) const
    {
        // The file is read again on each call and counted from its start, so the result covers
        // everything logged in the test so far.
        const auto lines = testing_support::readLines(folders.work() / "Log.txt");
        return std::ranges::count_if(
            lines, [&](const std::string& line) { return line.find(text) != line.npos; });
    }

    ProgramFolders folders;
};

// Reading stops at the first piece that is no half-hour, keeps what came before it and logs one
// warning: "5,x,7" gives just 5. An empty piece in the middle counts as bad, but a comma at the
// end doesn't. Spaces before a number, a plus sign and letters after the digits are accepted, so
// "9x" is 9. A number too large for the integer type is handled like one outside 0 to 47.
TEST_F(StandEntries, HalfHourTextReadsUpToTheFirstBadPieceAndWritesAscending)
{
    const struct {
        const char* text;
        HalfHourSet read;
        const char* written;
        int64_t warnings;
    } cases[] = {
        {"", {}, "", 0},
        {"3,1,2,3", lf_set({1, 2, 3}), "1,2,3", 0},
        {"0,47,", lf_set({0, 47}), "0,47", 0},
        {" 4, 9x,+12", lf_set({4, 9, 12}), "4,9,12", 0},
        {"5,x,7", lf_set({5}), "5", 1},
        {"1,,2", lf_set({1}), "1", 1},
        {"48", {}, "", 1},
        {"-1", {}, "", 1},
        {"6,99999999999,7", lf_set({6}), "6", 1},
    };
    // A running total, because the log keeps the warnings of the earlier cases.
    int64_t warnings = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const HalfHourSet read = gf_hours2bitset(c.text);
        EXPECT_EQ(read.bits, c.read.bits);
        EXPECT_EQ(gf_bitset2hours(read), c.written);
        warnings += c.warnings;
        EXPECT_EQ(logCount("===> exception "), warnings);
    }
    EXPECT_EQ(logCount(" in lf_hours2bitset"), warnings);

    // All 48 half-hours go to text and back, which covers both ends of the day and numbers of one
    // and two digits.
    HalfHourSet wholeDay;
    for (int32_t halfHour = 0; halfHour < 48; ++halfHour)
        wholeDay.insert(halfHour);
    const std::string text = gf_bitset2hours(wholeDay);
    EXPECT_TRUE(text.starts_with("0,1,2,") && text.ends_with(",46,47")) << text;
    EXPECT_EQ(gf_hours2bitset(text).bits, wholeDay.bits);
}

// The window runs from start back to start minus offset, both included: start 10 with offset 3
// covers 7 to 10, so 7 is found while 6 and 11 are not. When it reaches past midnight with nothing
// found, remaining holds what is left for the day before: start 3 with offset 5 leaves 2. It is -1
// when nothing is left or the half-hour was found. The rest is limited, as start 47 with offset
// 100 gives 46 and not 53.
TEST_F(StandEntries, RangeLooksBackFromStartAndCarriesTheRestToThePreviousDay)
{
    const struct {
        HalfHourSet set;
        int32_t start, offset;
        bool found;
        int32_t remaining;
    } cases[] = {
        {{}, 3, 5, false, 2},
        {{}, 47, 100, false, 46},
        {{}, 10, 3, false, -1},
        {{}, 0, 0, false, -1},
        {{}, 0, 1, false, 1},
        {lf_set({7}), 10, 3, true, -1},
        {lf_set({6}), 10, 3, false, -1},
        {lf_set({11}), 10, 3, false, -1},
        {lf_set({0}), 3, 5, true, -1},
        {lf_set({5}), 5, 0, true, -1},
        {lf_set({47}), 47, 2, true, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " " << c.offset << " " << c.set.bits);
        const RangeTest result = testRange(lf_entry(1, 1, c.set), c.start, c.offset);
        EXPECT_EQ(result.found, c.found);
        EXPECT_EQ(result.remaining, c.remaining);
    }
    EXPECT_EQ(logCount("testRange"), 0);

    // Half-hour 47 would lie in a window from 48 back to 47, yet it isn't found: a start outside
    // the day is refused as a whole and logged, with no rest to carry on.
    const RangeTest bad = testRange(lf_entry(1, 1, lf_set({47})), 48, 1);
    EXPECT_FALSE(bad.found);
    EXPECT_EQ(bad.remaining, -1);
    EXPECT_EQ(logCount("===> exception half-hour 48 outside 0..47 in testRange, start: 48, "
                       "offset: 1"),
              1);
}

// Entries a stand search set aside (0) are kept for the renewal to number anew.
TEST_F(StandEntries, LearningNumbersAboveTheHighestEntryAndKeepsThoseOutOfUse)
{
    // The new number is one above the highest, wherever that entry stands: 1, 7, 2 gives 8, not 3.
    // Entries with 0 are neither removed nor reused, and the new entry goes to the end.
    const struct {
        const char* label;
        std::vector<int32_t> sequences;
        int32_t learned;
        std::vector<int32_t> after;
    } cases[] = {
        {"no entries", {}, 1, {1}},
        {"unused entries at the end", {1, 4, 0, 0}, 5, {1, 4, 0, 0, 5}},
        {"an unused entry further up", {0, 3, 0}, 4, {0, 3, 0, 4}},
        {"only unused entries", {0, 0}, 1, {0, 0, 1}},
        {"the highest entry not last", {1, 7, 2}, 8, {1, 7, 2, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<ParkOption> entries;
        for (const int32_t sequence : c.sequences)
            entries.push_back(lf_entry(sequence, 1, lf_set({3})));
        ParkPos stand = lf_stand(std::move(entries));
        // The return value is the number given to the new entry, which the list below must show in
        // last place.
        EXPECT_EQ(gf_learnOption(stand, lf_aircraft("DLH", "A320"), false, {2, 20}, "DLH4",
                                 ""),
                  c.learned);
        std::vector<int32_t> after;
        for (const ParkOption& entry : stand.options)
            after.push_back(entry.sequence);
        EXPECT_EQ(after, c.after);
    }
}

// The record found for the registration wins over the airline and type of the aircraft itself,
// here TRA and B737. The entry still keeps the registration as it was passed in, without the
// hyphen.
TEST_F(StandEntries, LearnedEntryTakesAirlineAndTypeFromTheRegistrationDatabase)
{
    dbase.dbase["PH-BXA"] = {"KLM", "B738", "", false};
    dbase.dbase["D-AIPA"] = {"DLH", "A320", "CLH", false};
    const struct {
        const char* registration;
        const char* airline;
        const char* type;
    } cases[] = {
        {"PHBXA", "KLM", "B738"},  // stored only with the hyphen
        {"DAIPA", "CLH", "A320"},  // the operator replaces the airline
        {"PHBXB", "TRA", "B737"},  // unknown: the aircraft's own
        {"", "TRA", "B737"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.registration);
        ParkPos stand = lf_stand({});
        // The soft flag and the slot, weekday 6 and half-hour 47, are passed straight into the
        // entry. The half-hour set holds that one half-hour alone.
        gf_learnOption(stand, lf_aircraft("TRA", "B737"), true, {6, 47}, "TRA5_",
                       c.registration);
        ASSERT_EQ(stand.options.size(), 1U);
        const ParkOption& entry = stand.options[0];
        EXPECT_EQ(entry.airline, c.airline);
        EXPECT_EQ(entry.type, c.type);
        EXPECT_EQ(entry.registration, c.registration);
        EXPECT_EQ(entry.callsign, "TRA5");
        EXPECT_EQ(entry.callsign2, "");
        EXPECT_EQ(entry.halfHours.bits, lf_set({47}).bits);
        EXPECT_EQ(entry.day, 6);
        EXPECT_TRUE(entry.learned);
        EXPECT_TRUE(entry.soft);
    }

    ParkPos stand = lf_stand({});
    gf_learnOption(stand, lf_aircraft("TRA", "B737"), false, {1, 0}, "TRA5__", "");
    EXPECT_EQ(stand.options[0].callsign, "TRA5_") << "only one underscore goes";
}

// The first callsign, once set, stays. A different one goes into the second place and replaces
// what was there, so AFR1 and AFR2 followed by AFR3 leaves AFR1 and AFR3. The closing underscore
// is removed before comparing, which is why "AFR1_" is no new callsign. An empty callsign still
// adds the half-hour.
TEST_F(StandEntries, UpdateAddsTheHalfHourAndRecordsANewCallsign)
{
    const struct {
        const char* callsign;
        const char* callsign2;
        const char* seen;
        const char* afterCallsign;
        const char* afterCallsign2;
    } cases[] = {
        {"", "", "AFR1_", "AFR1", ""},
        {"AFR1", "", "", "AFR1", ""},
        {"AFR1", "", "AFR1_", "AFR1", ""},
        {"AFR1", "", "AFR2", "AFR1", "AFR2"},
        {"AFR1", "AFR2", "AFR2", "AFR1", "AFR2"},
        {"AFR1", "AFR2", "AFR3", "AFR1", "AFR3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.callsign << "/" << c.callsign2 << " " << c.seen);
        // The entry in front is out of use and must stay empty, which shows that the update goes
        // by sequence and not by position.
        std::vector<ParkOption> entries{lf_entry(0, 3, {}), lf_entry(2, 3, lf_set({10}))};
        entries[1].callsign = c.callsign;
        entries[1].callsign2 = c.callsign2;
        // The entry is found by its sequence whatever its day.
        EXPECT_TRUE(gf_updateOption(entries, {5, 11}, 2, c.seen));
        EXPECT_EQ(entries[1].halfHours.bits, lf_set({10, 11}).bits);
        EXPECT_EQ(entries[1].callsign, c.afterCallsign);
        EXPECT_EQ(entries[1].callsign2, c.afterCallsign2);
        EXPECT_EQ(entries[0].halfHours.bits, 0U);
    }
}

// Sequence 0 is refused although an entry with 0 is in the list, since several entries can share
// it. A missing entry is an ordinary outcome and isn't logged.
TEST_F(StandEntries, UpdateWithoutItsEntryOrWithABadHalfHourChangesNothing)
{
    std::vector<ParkOption> entries{lf_entry(0, 3, {}), lf_entry(2, 3, lf_set({10}))};
    const std::vector<ParkOption> before = entries;
    EXPECT_FALSE(gf_updateOption(entries, {3, 11}, 0, "AFR9"));
    EXPECT_FALSE(gf_updateOption(entries, {3, 11}, 7, "AFR9"));
    EXPECT_EQ(logCount("Update Option"), 0);

    // The entry exists and the callsign is new, but half-hour 48 is refused. The callsign must
    // then not be recorded either, so an update happens completely or not at all.
    EXPECT_FALSE(gf_updateOption(entries, {3, 48}, 2, "AFR9"));
    EXPECT_EQ(logCount("===> Update Option exception day=3 hh=48 half-hour 48 outside 0..47"), 1);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].halfHours.bits, before[i].halfHours.bits);
        EXPECT_EQ(entries[i].callsign2, before[i].callsign2);
    }
}

// An entry in use and not soft matches by either callsign, or by airline and type together. Rows
// with airline MPH rule out the second way, so the callsign decides. The soft and unused rows
// would match on every count and fail on that one property. In the last row both the seen and the
// second callsign are empty, which must not count as equal.
TEST(StandEntryMatch, OnlyEntriesInUseAndRealMatchAnAircraft)
{
    const struct {
        const char* label;
        int32_t sequence;
        bool soft;
        const char* callsign2;
        const char* airline;
        const char* seen;
        bool matches;
    } cases[] = {
        {"callsign", 1, false, "", "MPH", "KLM1023", true},
        {"second callsign", 1, false, "KLM77", "MPH", "KLM77", true},
        {"airline and type", 1, false, "", "KLM", "KLM9", true},
        {"nothing in common", 1, false, "", "MPH", "KLM9", false},
        {"soft", 1, true, "KLM77", "KLM", "KLM1023", false},
        {"not in use", 0, false, "KLM77", "KLM", "KLM1023", false},
        {"no callsign is no second callsign", 1, false, "", "MPH", "", false},
    };
    const FlightInfo aircraft = lf_aircraft("KLM", "B738");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ParkOption entry = lf_entry(c.sequence, 1, lf_set({1}));
        entry.soft = c.soft;
        entry.callsign2 = c.callsign2;
        entry.airline = c.airline;
        EXPECT_EQ(gf_optionMatchesAircraft(entry, c.seen, aircraft), c.matches);
        // An entry out of use goes first, so the search has to pass over it to reach the one under
        // test.
        const std::vector<ParkOption> entries{lf_entry(0, 1, {}), entry};
        EXPECT_EQ(gf_anyOptionMatches(entries, c.seen, aircraft), c.matches);
    }
    // Without a callsign no entry is known, not even by airline and type.
    EXPECT_FALSE(gf_anyOptionMatches({lf_entry(1, 1, {})}, "", aircraft));
}

// A slot is taken only when weekday and half-hour both agree with an entry in use. Weekday 3,
// half-hour 11 is therefore free: the entry there has sequence 0.
TEST(StandEntryMatch, FreeSlotIgnoresEntriesOfOtherDaysAndOutOfUse)
{
    const std::vector<ParkOption> entries{lf_entry(1, 2, lf_set({10})),
                                          lf_entry(0, 3, lf_set({11}))};
    const struct {
        WeekSlot slot;
        bool free;
    } cases[] = {
        {{2, 10}, false},
        {{2, 11}, true},
        {{3, 10}, true},
        {{3, 11}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gf_noOptionAtSlot(entries, c.slot), c.free) << c.slot.toString();
}

// Looks at the given half-hour and the ones directly before and after it, for the same
// registration. Half-hour 0 has 47 as its neighbour under the same weekday number: weekday 1 at 0
// finds the entry at 47 of weekday 1, while weekday 2 at 0 finds nothing.
TEST(StandEntryMatch, AroundSlotLooksAtTheNeighboursAcrossMidnight)
{
    ParkOption soft = lf_entry(1, 1, lf_set({47}));
    soft.soft = true;
    // The first two entries fit by day and half-hour but are out of use or soft, so the third is
    // the first that counts. At half-hour 46 it still wins over the fourth, which holds 46 itself,
    // because list order decides and not closeness.
    const std::vector<ParkOption> entries{
        lf_entry(0, 1, lf_set({47})), soft, lf_entry(2, 1, lf_set({47})),
        lf_entry(3, 1, lf_set({47, 46})), lf_entry(4, 2, lf_set({20}))};
    const struct {
        int32_t weekday, halfHour;
        const char* registration;
        const ParkOption* found;
    } cases[] = {
        {1, 0, "PH-BXA", &entries[2]},
        {1, 47, "PH-BXA", &entries[2]},
        {1, 46, "PH-BXA", &entries[2]},
        {1, 45, "PH-BXA", &entries[3]},
        {1, 44, "PH-BXA", nullptr},
        {1, 1, "PH-BXA", nullptr},
        {1, 0, "PH-BXB", nullptr},
        {2, 0, "PH-BXA", nullptr},
        {2, 21, "PH-BXA", &entries[4]},
        {2, 48, "PH-BXA", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.weekday << " " << c.halfHour << " " << c.registration);
        // The result points into the list that was passed in, so the comparison checks which entry
        // was found and not just that it looks alike.
        EXPECT_EQ(gf_findOptionAroundSlot(entries, c.weekday, c.halfHour, c.registration),
                  c.found);
    }
}

// Callsigns, sequence and the learned mark play no part, so an entry learned again under another
// flight number is still recognised. One shared half-hour is enough: 10, 11 and 11, 12 are the
// same occupancy. An empty set shares none and therefore never matches.
TEST(StandEntryMatch, SameOccupancyNeedsTheSameAircraftDayKindAndACommonHalfHour)
{
    const ParkOption base = lf_entry(1, 4, lf_set({10, 11}));
    const struct {
        const char* label;
        void (*change)(ParkOption&);
        bool same;
    } cases[] = {
        {"equal", [](ParkOption&) {}, true},
        {"one common half-hour", [](ParkOption& e) { e.halfHours = lf_set({11, 12}); }, true},
        {"other callsigns and number",
         [](ParkOption& e) {
             e.callsign = "X";
             e.callsign2 = "Y";
             e.sequence = 9;
             e.learned = true;
         },
         true},
        {"no common half-hour", [](ParkOption& e) { e.halfHours = lf_set({12}); }, false},
        {"no half-hours", [](ParkOption& e) { e.halfHours = {}; }, false},
        {"day", [](ParkOption& e) { e.day = 5; }, false},
        {"kind", [](ParkOption& e) { e.soft = true; }, false},
        {"registration", [](ParkOption& e) { e.registration = "PH-BXB"; }, false},
        {"airline", [](ParkOption& e) { e.airline = "TRA"; }, false},
        {"type", [](ParkOption& e) { e.type = "B739"; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ParkOption other = base;
        // Each case changes one copy of the base entry, and the comparison is made both ways
        // because the result must not depend on the order.
        c.change(other);
        EXPECT_EQ(gf_sameOccupancy(base, other), c.same);
        EXPECT_EQ(gf_sameOccupancy(other, base), c.same);
    }
}

// The radius comes in as metres and is kept in nautical miles: 92.6 divided by 1852 is 0.05. Code
// that later sets the radius directly must convert it in the same way.
TEST(StandMaking, TakesTheEntriesAndKeepsTheRadiusInNauticalMiles)
{
    std::vector<ParkOption> entries{lf_entry(1, 1, lf_set({1})), lf_entry(2, 1, lf_set({2}))};
    const ParkPos stand("G7", std::move(entries), {52.31, 4.77, 2.5}, 92.6, true, false, true);
    EXPECT_EQ(stand.id, "G7");
    ASSERT_EQ(stand.options.size(), 2U);
    EXPECT_EQ(stand.options[1].sequence, 2);
    EXPECT_DOUBLE_EQ(stand.latitude, 52.31);
    EXPECT_DOUBLE_EQ(stand.longitude, 4.77);
    EXPECT_DOUBLE_EQ(stand.heading, 2.5);
    EXPECT_DOUBLE_EQ(stand.radius, 0.05);
    EXPECT_TRUE(stand.cargo);
    EXPECT_FALSE(stand.ramp);
    EXPECT_TRUE(stand.heli);
    // A new stand has number 0 until it gets its place in a list.
    EXPECT_EQ(stand.number, 0);
    EXPECT_TRUE(stand.overlaps.empty());
    // Room for eight overlaps is reserved when the stand is made, although the list is still
    // empty.
    EXPECT_GE(stand.overlaps.capacity(), 8U);
    EXPECT_TRUE(stand.realPresence.empty() && stand.softPresence.empty());
    for (const bool flag : {stand.manual, stand.radiusChanged, stand.cargoChanged,
                            stand.renamedDuplicate, stand.assigned, stand.liveOccupied,
                            stand.reserved, stand.blocked})
        EXPECT_FALSE(flag);
}

} // namespace
