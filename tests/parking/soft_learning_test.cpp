// The soft learning of aircraft seen only landing or taking off: when an aircraft is learned at
// all, which stand it is given (gates, ramps, cargo and heli stands, the tightest fit, a stand
// that knows it, the next half-hour at a small airport), the continuation at the stand it was
// learned at, and the count of learned updates.

#include "parking/soft_learning.h"

#include "parking/park_airport_choice.h"
#include "parking/real_learning.h"
#include "parking/stand_lookup.h"
#include "tests/parking/parking_fixture.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using parking_test::liveAircraft;
using parking_test::stand;

constexpr uint32_t hexid = 0x484000;
constexpr double airportLat = 52.3086;
constexpr double airportLon = 4.7639;

// The week is a ring: the half-hour before {1, 0} is {7, 47}, Sunday 23:30.
WeekSlot lf_halfHourBefore(const WeekSlot& slot)
{
    if (slot.halfHour > 0)
        return {slot.weekday, slot.halfHour - 1};
    return {slot.weekday == 1 ? 7 : slot.weekday - 1, 47};
}

// The counterpart of lf_halfHourBefore: after {7, 47} comes {1, 0}.
WeekSlot lf_halfHourAfter(const WeekSlot& slot)
{
    if (slot.halfHour < 47)
        return {slot.weekday, slot.halfHour + 1};
    return {slot.weekday == 7 ? 1 : slot.weekday + 1, 0};
}

// An entry in use of another aircraft that holds the slot.
ParkOption lf_occupiedAt(const WeekSlot& slot, bool soft = false)
{
    // The registration differs from the test aircraft's PH-BXA, so the stand counts as taken by
    // somebody else. The entry starts without half-hours and gets the one of the slot, which is
    // known only at run time.
    ParkOption taken = parking_test::entry(1, slot.weekday, {}, "BAW9", "", "G-EUPA");
    taken.airline = "BAW";
    taken.halfHours.insert(slot.halfHour);
    taken.soft = soft;
    return taken;
}

// A stand a little north of the airport, its radius in metres.
ParkPos lf_stand(const std::string& id, double radiusMetres = 20, bool ramp = false)
{
    // The counter moves each new stand 0.0001 degrees, about 11 m, further north and starts again
    // after 50. It runs on from test to test, so a stand's exact position depends on what ran
    // before and no expectation may rest on it.
    static int32_t made = 0;
    ParkPos one = stand(id, airportLat + 0.0001 * (++made % 50), airportLon, radiusMetres);
    one.ramp = ramp;
    return one;
}

// A test loads stands, builds an aircraft with landing() and calls gf_learnSoftOption, then reads
// the outcome from the stands' soft entries and presence, the notings in g_learnedHexids and the
// update counts. All of these are global, as are the two switches that allow soft learning.
class SoftLearning : public parking_test::ParkingTest {
protected:
    SoftLearning()
    {
        setParkAirport("EHAM");
        LEARN_SOFT.current = true;
        g_softLearningAllowed = true;
    }
    // The switches outlive the fixture, so they are put back here; otherwise soft learning would
    // stay on for the tests that run next.
    ~SoftLearning() override
    {
        LEARN_SOFT.current = LEARN_SOFT.defaultValue;
        g_softLearningAllowed = false;
    }

    // A new park airport: everything learned before forgotten, soft learning allowed.
    static void freshAirport(const std::string& icao)
    {
        // Leaving the old airport comes first, so that it cannot undo the new airport's settings.
        // The switches are set again because a case may have turned them off.
        gf_leaveParkAirport();
        windowState.updatesCount = 0;
        setParkAirport(icao);
        LEARN_SOFT.current = true;
        g_softLearningAllowed = true;
    }

    static void setParkAirport(const std::string& icao)
    {
        // The code and the position change together under the mutex, which is released on return,
        // before a test calls the learning.
        const std::lock_guard lock(parkAirportMutex);
        currentParkAirport.icao = icao;
        currentParkAirport.latitude = airportLat;
        currentParkAirport.longitude = airportLon;
    }

    // The KLM B738 at the park airport, that high above the ground.
    static LiveAircraft landing(double heightFt = 0)
    {
        LiveAircraft aircraft = liveAircraft(hexid, "KLM1234");
        aircraft.pose.latitude = airportLat;
        aircraft.pose.longitude = airportLon;
        aircraft.heightAboveGround = heightFt;
        return aircraft;
    }

    // The id of the one stand that holds soft entries of the aircraft; "" when none does,
    // "several" when more do.
    static std::string softStand()
    {
        std::string found;
        for (const ParkPos& one : g_parkStands) {
            for (const ParkOption& option : one.options) {
                // Entries made by lf_occupiedAt carry another registration and are passed over, so
                // a taken stand is not mistaken for the learned one.
                if (!option.soft || option.registration != "PH-BXA")
                    continue;
                // Two entries at the same stand still give its id, which happens when a stay goes
                // on past midnight and gets an entry for the new day.
                if (!found.empty() && found != one.id)
                    return "several";
                found = one.id;
            }
        }
        return found;
    }
};

// One case of the table. The arrange function gets the aircraft by reference and may change it,
// the stands and the settings before the learning is called.
struct SoftCase {
    const char* name;
    std::function<void(LiveAircraft&)> arrange; // stands and settings too
    bool force;
    const char* learnedAt; // "" when nothing is learned
};

TEST_F(SoftLearning, WhetherAndWhereAnAircraftIsLearned)
{
    // The slots of the cases are derived from this one, so an entry can be placed in the current
    // half-hour, the one before or a later one, whatever the time of the run.
    const WeekSlot now = gf_nowSlot();
    // G1 is a gate and R1 a ramp of the same radius, so the choice between them shows the
    // preference for the kind and not for the size.
    const auto gateAndRamp = [] {
        parking_test::loadStands({lf_stand("G1"), lf_stand("R1", 20, true)});
    };
    const std::vector<SoftCase> cases{
        {"a landing aircraft at 2000 ft takes a gate", [&](LiveAircraft& a) {
             gateAndRamp();
             a.heightAboveGround = 2000;
         }, false, "G1"},
        {"at 3000 ft it is not learned", [&](LiveAircraft& a) {
             gateAndRamp();
             a.heightAboveGround = 3000;
         }, false, ""},
        {"at 3000 ft it is when forced", [&](LiveAircraft& a) {
             // Force lifts the height limit and nothing else: the cases below that expect no
             // learning are forced as well.
             gateAndRamp();
             a.heightAboveGround = 3000;
         }, true, "G1"},
        {"6 NM from the park airport", [&](LiveAircraft& a) {
             gateAndRamp();
             // A tenth of a degree of latitude is 6 minutes of arc and so 6 NM.
             a.pose.latitude += 0.1;
         }, true, ""},
        {"with a stand", [&](LiveAircraft& a) {
             gateAndRamp();
             a.standId = 2;
         }, true, ""},
        {"LEARN_SOFT off", [&](LiveAircraft&) {
             gateAndRamp();
             LEARN_SOFT.current = false;
         }, true, ""},
        {"not allowed at this airport", [&](LiveAircraft&) {
             gateAndRamp();
             g_softLearningAllowed = false;
         }, true, ""},
        {"no park airport", [&](LiveAircraft&) {
             gateAndRamp();
             setParkAirport("");
         }, true, ""},
        {"a real entry of its registration in the half-hour before", [&](LiveAircraft&) {
             gateAndRamp();
             ParkOption known = parking_test::entry(1, now.weekday, {}, "", "", "PH-BXA");
             const WeekSlot before = lf_halfHourBefore(now);
             // The entry is for today. When now is half-hour 0 the one before belongs to
             // yesterday, so the current half-hour is used, which blocks the learning as well.
             if (before.weekday == now.weekday)
                 known.halfHours.insert(before.halfHour);
             else
                 known.halfHours.insert(now.halfHour);
             g_parkStands[1].options.push_back(known);
         }, true, ""},
        {"the gate taken at a K airport: the ramp", [&](LiveAircraft&) {
             parking_test::loadStands({lf_stand("G1"), lf_stand("R1", 20, true)});
             g_parkStands[0].options.push_back(lf_occupiedAt(now));
         }, true, "R1"},
        {"a private aircraft only a ramp", [&](LiveAircraft& a) {
             gateAndRamp();
             a.airline = "PVT";
         }, true, "R1"},
        {"a light aircraft only a ramp, none free now or next", [&](LiveAircraft& a) {
             parking_test::loadStands({lf_stand("G1"), lf_stand("R1", 20, true)});
             // Both half-hours have to be taken, because an airport with few stands also tries the
             // next one. G1 stays free throughout and is still not given to a light aircraft.
             g_parkStands[1].options.push_back(lf_occupiedAt(now));
             g_parkStands[1].options.push_back(lf_occupiedAt(lf_halfHourAfter(now)));
             a.category = AircraftCategory::LIGHT;
         }, true, ""},
        {"the tightest gate", [&](LiveAircraft&) {
             // The tightest gate stands in the middle of the list, so neither the first nor the
             // last place can explain the choice.
             parking_test::loadStands({lf_stand("G40", 40), lf_stand("G20"), lf_stand("G30", 30)});
         }, true, "G20"},
        {"a gate that knows the airline and type before a tighter one", [&](LiveAircraft&) {
             parking_test::loadStands({lf_stand("G40", 40), lf_stand("G20")});
             // Two half-hours ahead leaves G40 free both now and in the next half-hour: the entry
             // makes the stand known without occupying it. Its day comes from the same slot, so it
             // stays right across midnight.
             const WeekSlot after = lf_halfHourAfter(lf_halfHourAfter(now));
             ParkOption known = parking_test::entry(1, after.weekday, {}, "", "", "PH-BXB");
             known.halfHours.insert(after.halfHour);
             g_parkStands[0].options.push_back(known);
         }, true, "G40"},
        {"a cargo aircraft on a cargo stand before a tighter gate", [&](LiveAircraft& a) {
             parking_test::loadStands({lf_stand("G20"), lf_stand("C40", 40)});
             g_parkStands[1].cargo = true;
             a.cargo = true;
         }, true, "C40"},
        {"a helicopter without heli and ramp stands", [&](LiveAircraft& a) {
             parking_test::loadStands({lf_stand("G20")});
             a.category = AircraftCategory::ROTORCRAFT;
             a.type = "EC35";
             // The half span is in nautical miles, about 9.3 m here, so the 20 m gate is large
             // enough and is refused for its kind.
             a.halfSpan = 0.005;
         }, true, ""},
        {"a helicopter on a heli stand before a ramp", [&](LiveAircraft& a) {
             // The ramp comes first in the list and has the same radius, so H1 wins by being a
             // heli stand.
             parking_test::loadStands({lf_stand("R1", 20, true), lf_stand("H1")});
             g_parkStands[1].heli = true;
             a.category = AircraftCategory::ROTORCRAFT;
             a.type = "EC35";
             a.halfSpan = 0.005;
         }, true, "H1"},
    };
    for (const SoftCase& test : cases) {
        SCOPED_TRACE(test.name);
        freshAirport("KJFK"); // gates first without a random draw
        LiveAircraft aircraft = landing();
        // This has to follow freshAirport, which would otherwise turn the switches back on and
        // restore the airport that a case has just taken away.
        test.arrange(aircraft);
        gf_learnSoftOption(aircraft, test.force);
        EXPECT_EQ(softStand(), test.learnedAt);
        const bool learned = std::string(test.learnedAt).size() > 0;
        // A learning counts as one update in both counters, and a refusal leaves both at 0.
        EXPECT_EQ(g_learnedUpdates, learned ? 1 : 0);
        EXPECT_EQ(windowState.updatesCount.load(), learned ? 1 : 0);
        if (learned) {
            const ParkPos* at = gf_findStandByName(test.learnedAt);
            ASSERT_NE(at, nullptr);
            EXPECT_TRUE(at->softPresence.contains(hexid));
            // The new entry goes to the end of the list, behind entries the case put there, such
            // as the one at G40.
            EXPECT_TRUE(at->options.back().learned);
            EXPECT_TRUE(at->options.back().halfHours.contains(now.halfHour));
            EXPECT_EQ(at->options.back().day, now.weekday);
            ASSERT_EQ(g_learnedHexids.size(), 1u);
            EXPECT_EQ(g_learnedHexids[0].halfHour, now.halfHour);
        }
    }
}

TEST_F(SoftLearning, AnAircraftIsLearnedOnceAnHourUnlessItGoesOnAtItsStand)
{
    const WeekSlot now = gf_nowSlot();
    // A K airport tries the gates first without a random draw, which keeps the choice between the
    // two stands predictable.
    setParkAirport("KJFK");
    parking_test::loadStands({lf_stand("G1"), lf_stand("G2")});
    LiveAircraft aircraft = landing();
    gf_learnSoftOption(aircraft, true);
    // The noting of the first call is 0 half-hours old, and the force that lifts the height limit
    // does not get past it.
    gf_learnSoftOption(aircraft, true);
    EXPECT_EQ(softStand(), "G2") << "the later of two equal stands";
    EXPECT_EQ(g_learnedUpdates, 1) << "the second time the noting refuses";

    // Learned at G1 in the half-hour before: it goes on there, although G2 would be chosen.
    freshAirport("KJFK");
    parking_test::loadStands({lf_stand("G1"), lf_stand("G2")});
    const WeekSlot before = lf_halfHourBefore(now);
    // The entry, the presence record and the noting together form the state that a soft learning
    // leaves behind. Without the presence record the aircraft would not count as still being at
    // G1.
    ParkOption earlier = parking_test::entry(1, before.weekday, {}, "KLM1234", "", "PH-BXA");
    earlier.soft = true;
    earlier.halfHours.insert(before.halfHour);
    g_parkStands[0].options.push_back(earlier);
    g_parkStands[0].softPresence[hexid] = {before, 1};
    // This noting is one half-hour old, and a new learning needs three. It goes through because
    // the aircraft continues at its stand.
    g_learnedHexids.push_back({hexid, before.halfHour});
    gf_learnSoftOption(aircraft, true);
    EXPECT_EQ(softStand(), "G1");
    EXPECT_TRUE(g_parkStands[0].options.back().halfHours.contains(now.halfHour));
    // Just after midnight the earlier entry belongs to yesterday and today gets one of its own, so
    // these two checks hold within one day only.
    if (before.weekday == now.weekday) {
        EXPECT_EQ(g_parkStands[0].options.size(), 1u) << "its entry goes on";
        EXPECT_EQ(g_parkStands[0].softPresence.at(hexid).slot, now);
    }
    // Going on moves the noting forward too, so the next distance is measured from now.
    EXPECT_EQ(g_learnedHexids[0].halfHour, now.halfHour);
    EXPECT_EQ(g_learnedUpdates, 1);
}

TEST_F(SoftLearning, ASmallAirportWithEveryStandTakenTriesTheNextHalfHour)
{
    const WeekSlot now = gf_nowSlot();
    // Ten stands still count as a small airport and eleven do not, so the same situation is tried
    // on both sides of the limit.
    for (const std::size_t count : {std::size_t{10}, std::size_t{11}}) {
        SCOPED_TRACE(count);
        freshAirport("EHAM");
        std::vector<ParkPos> stands;
        for (std::size_t i = 0; i < count; ++i) {
            stands.push_back(lf_stand("G" + std::to_string(i)));
            // The stands are taken in the current half-hour alone and are free in the next, which
            // is what the second attempt needs.
            stands.back().options.push_back(lf_occupiedAt(now));
        }
        parking_test::loadStands(std::move(stands));
        gf_learnSoftOption(landing(), true);
        // All radii are equal and the later of equal stands wins, so among G0 to G9 it is G9. With
        // eleven stands there is no second attempt and nothing is learned.
        EXPECT_EQ(softStand(), count == 10 ? "G9" : "") << "the last of the equal stands";
    }
}

TEST_F(SoftLearning, AStandThatHoldsTheAircraftAlreadyTakesBackItsNoting)
{
    const WeekSlot now = gf_nowSlot();
    parking_test::loadStands({lf_stand("H1")});
    g_parkStands[0].heli = true;
    ParkOption held = lf_occupiedAt(now, true);
    // The stand is now held by the aircraft itself and not by another one. No presence record is
    // set, so this is not the continuation of the test before.
    held.registration = "PH-BXA";
    g_parkStands[0].options.push_back(held);
    LiveAircraft helicopter = landing();
    helicopter.category = AircraftCategory::ROTORCRAFT;
    helicopter.halfSpan = 0.005;
    gf_learnSoftOption(helicopter, true);
    // The aircraft is noted before the stand is tried. As nothing was learned the noting is
    // withdrawn, or it would hold back the next attempts for three half-hours.
    EXPECT_TRUE(g_learnedHexids.empty());
    EXPECT_EQ(g_learnedUpdates, 0);
    EXPECT_EQ(g_parkStands[0].options.size(), 1u);
}

} // namespace
