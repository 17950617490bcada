// The real learning at a stand: an arrival and a departure of a live aircraft, with the stay
// between filled in, for a new aircraft, a repeat visitor and a stay across midnight; entries of
// the airport file alone untouched; the noting of learned aircraft and the cargo mark.

#include "parking/real_learning.h"

#include "tests/parking/parking_fixture.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using parking_test::entry;
using parking_test::halfHours;
using parking_test::liveAircraft;

constexpr int32_t tuesday = 2;
constexpr int32_t wednesday = 3;
constexpr uint32_t hexid = 0x484000;

// The tests share one stand, A1 at EHAM, which is number 1 for gf_addRealOption and index 0 in
// g_parkStands. An arrival leaves a presence record under the hexid, and the departure uses that
// record to fill in the stay and then removes it.
class RealLearning : public parking_test::ParkingTest {
protected:
    RealLearning()
    {
        parking_test::setParkAirport("EHAM");
        parking_test::loadStands({parking_test::stand("A1", 52.3086, 4.7639)});
    }

    // This is a reference into the loaded stand, so a test can plant entries before it calls the
    // learning.
    static std::vector<ParkOption>& entries() { return g_parkStands[0].options; }
    static bool present() { return g_parkStands[0].realPresence.contains(hexid); }

    // The arrival as KLM1234 and the departure as KLM1235 of PH-BXA.
    static bool arrive(const WeekSlot& slot)
    {
        // The result tells whether something new was learned, not whether the arrival was
        // accepted: a known half-hour gives false and still leaves a presence record.
        return gf_addRealOption(1, liveAircraft(hexid, "KLM1234"), false, slot, false);
    }
    static bool depart(const WeekSlot& slot)
    {
        return gf_addRealOption(1, liveAircraft(hexid, "KLM1235"), true, slot, true);
    }
};

TEST_F(RealLearning, ANewAircraftsStayIsLearnedWithBothCallsigns)
{
    ASSERT_TRUE(arrive({tuesday, 20}));
    ASSERT_EQ(entries().size(), 1U);
    // At the arrival the length of the stay is unknown, so the entry holds the arrival's half-hour
    // and nothing more.
    EXPECT_EQ(entries()[0].halfHours.bits, halfHours({20}).bits);
    EXPECT_EQ(entries()[0].day, tuesday);
    EXPECT_TRUE(entries()[0].learned);
    EXPECT_TRUE(present());
    EXPECT_EQ(g_learnedUpdates, 1);

    ASSERT_TRUE(depart({tuesday, 23}));
    ASSERT_EQ(entries().size(), 1U);
    // The departure fills in 21 and 22 from the presence record and adds its own 23, all in the
    // entry the arrival made.
    EXPECT_EQ(entries()[0].halfHours.bits, halfHours({20, 21, 22, 23}).bits);
    EXPECT_EQ(entries()[0].callsign, "KLM1234");
    EXPECT_EQ(entries()[0].callsign2, "KLM1235");
    EXPECT_FALSE(present());
    // The two half-hours filled in between do not count as updates of their own, and the count in
    // the window keeps step.
    EXPECT_EQ(g_learnedUpdates, 2) << "the departure is one update";
    EXPECT_EQ(windowState.updatesCount, 2);
}

TEST_F(RealLearning, ALongerStayGetsOnlyItsDepartureHalfHour)
{
    ASSERT_TRUE(arrive({tuesday, 20}));
    ASSERT_TRUE(depart({tuesday, 28}));
    // This stay spans 8 half-hours, against 3 in the test before, and is too long to be filled in:
    // 21 to 27 stay empty. The presence record goes all the same.
    EXPECT_EQ(entries()[0].halfHours.bits, halfHours({20, 28}).bits);
    EXPECT_FALSE(present());
}

// The aircraft is known at this stand on Tuesdays: its stay is filled in all the same.
TEST_F(RealLearning, ARepeatVisitorsStayIsFilledIn)
{
    entries().push_back(entry(1, tuesday, halfHours({20}), "KLM1234", "", "PH-BXA"));

    EXPECT_FALSE(arrive({tuesday, 20})) << "nothing new at the arrival";
    EXPECT_EQ(g_learnedUpdates, 0);
    // The record must be made even when the arrival teaches nothing, or the departure would have
    // no start from which to fill in 21 and 22.
    EXPECT_TRUE(present());

    ASSERT_TRUE(depart({tuesday, 23}));
    ASSERT_EQ(entries().size(), 1U);
    EXPECT_EQ(entries()[0].halfHours.bits, halfHours({20, 21, 22, 23}).bits);
    // The first callsign is taken by KLM1234, so the departure's goes into the empty second place.
    EXPECT_EQ(entries()[0].callsign2, "KLM1235");
    EXPECT_FALSE(present());
    EXPECT_EQ(g_learnedUpdates, 1);

    // Half-hour 21 was never observed but filled in by the departure above, and it counts as known
    // from then on.
    EXPECT_FALSE(arrive({tuesday, 21})) << "a half-hour known already";
    EXPECT_EQ(g_learnedUpdates, 1);
}

// Arrival at 23:00 on Tuesday, departure at 00:30 on Wednesday: Tuesday's entry gets 23:30
// without a callsign, one Wednesday entry gets 00:00 and 00:30 with the departure's callsign.
TEST_F(RealLearning, AStayAcrossMidnightFillsBothDays)
{
    for (const bool wednesdayKnown : {false, true}) {
        SCOPED_TRACE(wednesdayKnown ? "Wednesday known" : "Wednesday new");
        // Both passes run in one test and share the fixture's stand, so entries, presence and
        // count are cleared by hand.
        entries().clear();
        g_parkStands[0].realPresence.clear();
        g_learnedUpdates = 0;
        // This entry of the same aircraft holds Wednesday 15:00; the departure has to extend it
        // and not add a second one for the day.
        if (wednesdayKnown)
            entries().push_back(entry(1, wednesday, halfHours({30}), "KLM77", "", "PH-BXA"));

        ASSERT_TRUE(arrive({tuesday, 46}));
        ASSERT_TRUE(depart({wednesday, 1}));
        ASSERT_EQ(entries().size(), 2U) << "no second entry for Wednesday";
        // The known Wednesday entry was there first, which puts Tuesday's at index 1; in the other
        // pass Tuesday's is made at the arrival and Wednesday's follows it.
        const ParkOption& tue = entries()[wednesdayKnown ? 1 : 0];
        const ParkOption& wed = entries()[wednesdayKnown ? 0 : 1];
        EXPECT_EQ(tue.day, tuesday);
        EXPECT_EQ(tue.halfHours.bits, halfHours({46, 47}).bits);
        EXPECT_EQ(tue.callsign, "KLM1234");
        EXPECT_EQ(tue.callsign2, "");
        EXPECT_EQ(wed.day, wednesday);
        // A known half-hour survives the fill: 30 stays beside the new 0 and 1.
        EXPECT_EQ(wed.halfHours.bits,
                  (wednesdayKnown ? halfHours({0, 1, 30}) : halfHours({0, 1})).bits);
        // In the known entry KLM77 already has the first place, so either place is accepted for
        // the departure's callsign.
        EXPECT_TRUE(wed.callsign == "KLM1235" || wed.callsign2 == "KLM1235");
        EXPECT_FALSE(present()) << "no presence record is left behind";
        // One update for the arrival and one for the departure, although the departure writes to
        // the entries of two days.
        EXPECT_EQ(g_learnedUpdates, 2);
    }
}

TEST_F(RealLearning, EntriesOfTheAirportFileAloneAreNeverChanged)
{
    ParkOption fromFile = entry(1, tuesday, halfHours({18}), "KLM1234", "", "PH-BXA");
    // An entry that is not marked as learned comes from the airport file. It matches the aircraft
    // by its registration and day, yet it gets no half-hour, and no learned entry is put beside
    // it.
    fromFile.learned = false;
    entries().push_back(fromFile);
    // Arrived on Monday night, departs on Tuesday where only the airport file knows it.
    g_parkStands[0].realPresence[hexid] = {{1, 47}, 9};

    EXPECT_FALSE(arrive({tuesday, 20}));
    // The planted arrival at Monday 23:30 is one half-hour before this departure, a stay short
    // enough to be filled in, so it is the file entry that prevents the learning.
    EXPECT_FALSE(depart({tuesday, 0}));
    ASSERT_EQ(entries().size(), 1U);
    EXPECT_EQ(entries()[0].halfHours.bits, halfHours({18}).bits);
    EXPECT_FALSE(present()) << "the departure ends the stay";
    EXPECT_EQ(g_learnedUpdates, 0);
}

TEST_F(RealLearning, AircraftWithoutRegistrationOrCallsignAreNotRecorded)
{
    EXPECT_FALSE(gf_addRealOption(1, liveAircraft(hexid, "KLM1234", ""), false, {tuesday, 20},
                                  false));
    EXPECT_FALSE(gf_addRealOption(1, liveAircraft(hexid, ""), false, {tuesday, 20}, false));
    EXPECT_FALSE(gf_addRealOption(2, liveAircraft(hexid, "KLM1234"), false, {tuesday, 20}, false))
        << "no stand 2";
    // The three refusals return false before anything is stored: an empty registration, an empty
    // callsign and a stand number beyond the one loaded stand.
    EXPECT_TRUE(entries().empty());
    EXPECT_EQ(g_learnedUpdates, 0);
}

// An entry a stand search set aside stays for the renewal; the new one is numbered above it.
TEST_F(RealLearning, AnEntrySetAsideIsKept)
{
    entries().push_back(entry(1, 5, halfHours({3})));
    // Sequence 0 marks the entry as set aside. It holds the same aircraft and slot as the arrival
    // below, yet does not make it known, so the arrival adds an entry.
    entries().push_back(entry(0, tuesday, halfHours({20}), "KLM1234", "", "PH-BXA"));
    ASSERT_TRUE(arrive({tuesday, 20}));
    ASSERT_EQ(entries().size(), 3U);
    EXPECT_EQ(entries()[1].sequence, 0);
    // The highest sequence at the stand is 1, from the entry of day 5, so the new one gets 2.
    EXPECT_EQ(entries()[2].sequence, 2);
}

TEST_F(RealLearning, ALearningIsNotedOncePerThreeHalfHours)
{
    // The distance wraps at 48: from 47 to 1 are 2 half-hours, which is too few, while 40 to 43
    // are 3 and pass. Force overrides the distance, and a refusal leaves the stored half-hour as
    // it was.
    const struct {
        int32_t noted; // -1: not noted before
        int32_t now;
        bool force;
        bool result;
        int32_t stored;
    } cases[] = {
        {-1, 3, false, true, 3},  {1, 3, false, false, 1}, {1, 3, true, true, 3},
        {47, 1, false, false, 47}, {40, 43, false, true, 43}, {10, 10, false, false, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.noted << " -> " << c.now);
        g_learnedHexids.clear();
        if (c.noted >= 0)
            g_learnedHexids.push_back({hexid, c.noted});
        EXPECT_EQ(gf_noteLearning({tuesday, c.now}, hexid, c.force), c.result);
        // A noted aircraft has its record updated in place, so there is one record whether it was
        // noted before or not.
        ASSERT_EQ(g_learnedHexids.size(), 1U);
        EXPECT_EQ(g_learnedHexids[0].halfHour, c.stored);
    }
}

TEST_F(RealLearning, ACargoAircraftMakesItsStandACargoStand)
{
    LiveAircraft aircraft = liveAircraft(hexid, "MPH12");
    // The stand to mark is found through the aircraft's own standId.
    aircraft.standId = 1;
    gf_markCargoStand(aircraft);
    EXPECT_FALSE(g_parkStands[0].cargo) << "not a cargo aircraft";

    aircraft.cargo = true;
    gf_markCargoStand(aircraft);
    EXPECT_TRUE(g_parkStands[0].cargo);
    EXPECT_TRUE(g_parkStands[0].cargoChanged);
    EXPECT_EQ(g_learnedUpdates, 1);
    EXPECT_EQ(logCount("===> EHAM stand: A1, cargo attribute set to true, MPH12"), 1);

    // A fresh stand drops the cargo marks of the step before. It replaces the loaded one directly,
    // so its number is set by hand.
    g_parkStands[0] = parking_test::stand("A1", 52.3086, 4.7639);
    g_parkStands[0].number = 1;
    aircraft.cargoStand = true;
    gf_markCargoStand(aircraft);
    EXPECT_FALSE(g_parkStands[0].cargo) << "it parked on a cargo stand already";
}

} // namespace
