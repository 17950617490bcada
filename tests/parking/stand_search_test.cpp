// The stand search over the learned occupancy: a scene of three stands (A1 and A2 overlapping,
// B1 apart) searched on a Tuesday, the rejections that set entries aside, the wrap of the week,
// the choice among several entries, the coupled callsign of a new live aircraft, and the wanted
// number of parked aircraft.

#include "parking/stand_search.h"

#include "parking/stand_lookup.h"
#include "tests/parking/parking_fixture.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using parking_test::entry;
using parking_test::halfHours;
using parking_test::stand;

// Weekdays count from 1 for Monday to 7 for Sunday, and half-hours of a day from 0 to 47, so a
// step back from Monday has to end at 7 and not at 0.
constexpr int32_t monday = 1;
constexpr int32_t tuesday = 2;
constexpr int32_t sunday = 7;

// The part of a StandCandidate these tests compare. The stand is held as its text id, so an
// expected row can say "A1" instead of a number, and the defaulted comparison covers all four
// fields.
struct Found {
    std::string stand;
    int32_t fit = 0;
    std::string callsign;
    bool staysNextHalfHour = false;
    friend bool operator==(const Found&, const Found&) = default;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of Found. Without it a failed comparison would print the struct as raw bytes.
void PrintTo(const Found& found, std::ostream* out)
{
    *out << found.stand << " fit " << found.fit << " " << found.callsign
         << (found.staysNextHalfHour ? " stays" : " leaves");
}

// Stand 5 does not exist in the one-stand scenes that use this entry, so a rejection there can
// only come from the callsigns or the registration, not from the stand being planned already.
ParkingPlanEntry lf_planned(std::string callsign, std::string registration = "")
{
    ParkingPlanEntry planned;
    planned.airline = "KLM";
    planned.type = "B738";
    planned.standNumber = 5;
    planned.callsign = std::move(callsign);
    planned.registration = std::move(registration);
    return planned;
}

// Keeps the order of the candidates, so comparing two vectors of Found also checks the order in
// which the stands were found.
std::vector<Found> lf_found(const std::vector<StandCandidate>& candidates)
{
    std::vector<Found> found;
    for (const StandCandidate& candidate : candidates)
        found.push_back({gf_standIdText(candidate.standNumber), candidate.fit, candidate.callsign,
                         candidate.staysNextHalfHour});
    return found;
}

// A1 and A2 overlap; B1 lies apart. A1's aircraft leaves as KLM1235 after half-hour 22.
void lf_loadScene()
{
    // A1 and A2 are 0.00025 degrees of latitude apart, which is 0.015 NM or about 28 m. B1 lies
    // 0.01 degrees away, more than 1 km, so it never competes with them for room.
    parking_test::loadStands(
        {stand("A1", 52.3000, 4.7600, 20,
               {entry(1, tuesday, halfHours({21, 22}), "KLM1234", "KLM1235", "PH-BXA")}),
         stand("A2", 52.30025, 4.7600, 20,
               {entry(1, tuesday, halfHours({22}), "KLM55", "", "PH-BXB")}),
         stand("B1", 52.3100, 4.7600, 20,
               {entry(1, tuesday, halfHours({20, 21}), "KLM77", "", "PH-BXC")})});
    // The overlap lists hold stand numbers, which start at 1 in loading order, while g_parkStands
    // is indexed from 0: index 0 is A1 and its neighbour 2 is A2. The relation is entered on both
    // sides.
    g_parkStands[0].overlaps = {2};
    g_parkStands[1].overlaps = {1};
}

class StandSearch : public parking_test::ParkingTest {
protected:
    // Each call starts with an empty candidate list, but the marks the search leaves on
    // g_parkStands remain. A test that wants an independent second search has to load the stands
    // again first.
    static std::vector<Found> search(const WeekSlot& slot, int32_t fit,
                                     const std::vector<StandCandidate>& earlier = {},
                                     OptionKind pass = OptionKind::REAL)
    {
        std::vector<StandCandidate> candidates;
        gf_searchStands(slot, pass, fit, candidates, earlier);
        return lf_found(candidates);
    }
};

TEST_F(StandSearch, TheSceneOnTuesdayEveningWithAndWithoutSeenCallsigns)
{
    // Two rules show in the expected rows. The next half-hour counts from the slot given, not from
    // the one searched: at 22 with fit 1, A1 is found through 21, yet it leaves because it lacks
    // 23. An entry without second callsign comes out as staying: KLM55 holds only 22 and still has
    // true.
    const struct {
        const char* label;
        int32_t halfHour;
        int32_t fit;
        // The callsigns are compared without trailing underscore: KLM1235_ heard live rules out
        // the entry whose second callsign is KLM1235. A1 is then not taken, so it no longer blocks
        // A2, which is found in its place.
        std::set<std::string, std::less<>> seen;
        std::vector<Found> found;
        std::vector<std::string> setAside; // stands whose entry went out of use
    } cases[] = {
        {"22: A1 blocks A2", 22, 0, {}, {{"A1", 0, "KLM1234", false}}, {}},
        {"21: A1 and B1", 21, 0, {}, {{"A1", 0, "KLM1234", true}, {"B1", 0, "KLM77", true}}, {}},
        {"22 back one: the aircraft of 21", 22, 1, {},
         {{"A1", 1, "KLM1234", false}, {"B1", 1, "KLM77", true}}, {}},
        {"22, A1's arrival flying live", 22, 0, {"KLM1234"}, {{"A2", 0, "KLM55", true}}, {"A1"}},
        {"22, A1's departure flying live", 22, 0, {"KLM1235_"}, {{"A2", 0, "KLM55", true}},
         {"A1"}},
        {"21, B1's flying live", 21, 0, {"KLM77"}, {{"A1", 0, "KLM1234", true}}, {"B1"}},
        {"23: nobody", 23, 0, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The search marks stands as assigned or blocked and sets the sequence of rejected entries
        // to 0, so each round needs a scene of its own.
        lf_loadScene();
        g_seenCallsigns = c.seen;
        EXPECT_EQ(search({tuesday, c.halfHour}, c.fit), c.found);
        std::vector<std::string> setAside;
        // Sequence 0 means out of use; the entries of the scene start with 1. An entry that merely
        // does not hold the half-hour keeps its number, as the row for 23 expects. Each stand has
        // exactly one entry, so options[0] exists.
        for (const ParkPos& searched : g_parkStands) {
            if (searched.options[0].sequence == 0)
                setAside.push_back(searched.id);
        }
        EXPECT_EQ(setAside, c.setAside);
    }
}

TEST_F(StandSearch, FoundStandsAreAssignedAndSearchedNoMore)
{
    lf_loadScene();
    // At 21 the search takes A1 and B1. A2 gets no aircraft, but as a neighbour of A1 it is marked
    // blocked.
    const std::vector<Found> first = search({tuesday, 21}, 0);
    EXPECT_TRUE(g_parkStands[0].assigned);
    EXPECT_TRUE(g_parkStands[1].blocked);
    EXPECT_TRUE(g_parkStands[2].assigned);
    EXPECT_EQ(first.size(), 2U);
    // Deliberately searched without loading again: A2 has an aircraft at 22 and would be found if
    // the first search had not blocked it.
    EXPECT_TRUE(search({tuesday, 22}, 0).empty()) << "every stand is taken";

    lf_loadScene();
    // A reserved stand takes no part at all, so A1 does not block A2 either, although its entry
    // holds 22 as well.
    g_parkStands[0].reserved = true;
    EXPECT_EQ(search({tuesday, 22}, 0), (std::vector<Found>{{"A2", 0, "KLM55", true}}))
        << "a reserved stand is never searched";
}

TEST_F(StandSearch, BackFromMondayNightTheWeekWrapsToSunday)
{
    // Three half-hours back from Monday 2 is -1, which becomes 47 of the day before. A1 carries 47
    // on Monday itself, so it would turn up if only the half-hour wrapped and the day did not.
    parking_test::loadStands(
        {stand("A1", 52.30, 4.76, 20, {entry(1, monday, halfHours({47}), "KLM1")}),
         stand("B1", 52.31, 4.76, 20, {entry(1, sunday, halfHours({47}), "KLM2")})});
    EXPECT_EQ(search({monday, 2}, 3), (std::vector<Found>{{"B1", 3, "KLM2", true}}));

    // Loaded again because the first search has assigned B1.
    parking_test::loadStands(
        {stand("A1", 52.30, 4.76, 20, {entry(1, monday, halfHours({47}), "KLM1")}),
         stand("B1", 52.31, 4.76, 20, {entry(1, sunday, halfHours({47}), "KLM2")})});
    WEEK.current = true;
    EXPECT_EQ(search({monday, 2}, 3),
              (std::vector<Found>{{"A1", 3, "KLM1", true}, {"B1", 3, "KLM2", true}}))
        << "with WEEK every weekday counts";
}

// Empty texts never match each other: an entry without second callsign or registration is not
// taken for a planned aircraft or a live stayer that lacks them too.
TEST_F(StandSearch, PlannedAircraftStayersAndEarlierFindsAreLeftOut)
{
    // Has only the registration PH-BXA in common with the entry of A1. The callsign differs, so
    // this row tests the match by registration alone.
    const StandCandidate earlierFind{"KLM", "B738", 9, 3, "PH-BXA", "KLM9", "", true};
    // Each round has one plan entry and one stayer, in some rows with empty texts. The first row
    // is the counterpart to the rejections: nothing matches, so the stand must be found.
    const struct {
        const char* label;
        ParkingPlanEntry planned;
        std::string stayer;
        std::vector<StandCandidate> earlier;
        bool found;
    } cases[] = {
        {"a plan entry without second callsign and registration", lf_planned("KLM8"), "", {},
         true},
        {"planned under the callsign", lf_planned("KLM1234"), "", {}, false},
        {"planned under the second callsign", lf_planned("KLM1235"), "", {}, false},
        {"planned with the registration", lf_planned("KLM8", "PH-BXA"), "", {}, false},
        {"a stayer", {}, "KLM1235", {}, false},
        {"found earlier", {}, "", {earlierFind}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        parking_test::loadStands({stand(
            "A1", 52.30, 4.76, 20, {entry(1, tuesday, halfHours({22}), "KLM1234", "KLM1235",
                                          "PH-BXA")})});
        g_parkingPlan = {c.planned};
        g_liveStayers = {{c.stayer, 4, 10}};
        EXPECT_EQ(search({tuesday, 22}, 0, c.earlier).size(), c.found ? 1U : 0U);
        // A rejected entry is not just skipped in this search but put out of use, so its sequence
        // drops from 1 to 0.
        EXPECT_EQ(g_parkStands[0].options[0].sequence, c.found ? 1 : 0);
    }

    // An entry that itself has no second callsign and no registration.
    parking_test::loadStands(
        {stand("A1", 52.30, 4.76, 20, {entry(1, tuesday, halfHours({22}), "KLM1234")})});
    // Now the texts are empty on both sides: the entry, the planned KLM8 and the stayer lack them
    // alike. A plain comparison would take two empty texts for the same aircraft and lose the
    // stand.
    g_parkingPlan = {lf_planned("KLM8")};
    g_liveStayers = {{"", 4, 10}};
    EXPECT_EQ(search({tuesday, 22}, 0).size(), 1U);
}

TEST_F(StandSearch, AmongSeveralEntriesTheStandingStaticAircraftStays)
{
    // The third entry holds only half-hour 5, so a search at 22 can reach it through a standing
    // static aircraft but not through its times.
    const auto load = [] {
        parking_test::loadStands(
            {stand("A1", 52.30, 4.76, 20,
                   {entry(1, tuesday, halfHours({22}), "KLM1"),
                    entry(2, tuesday, halfHours({22}), "KLM2"),
                    entry(3, tuesday, halfHours({5}), "KLM1234")})});
    };
    load();
    EXPECT_EQ(search({tuesday, 22}, 0), (std::vector<Found>{{"A1", 0, "KLM1", true}}))
        << "RANDOM off: the first";

    RANDOM.current = true;
    // The static name ends in a star, the entry's callsign does not; they still have to match.
    // RANDOM is already on here, so the result also shows that the standing aircraft goes before
    // the shuffling.
    g_staticAircraft.push_back(parking_test::staticAircraft("KLM1234*", 3, 1));
    load();
    EXPECT_EQ(search({tuesday, 22}, 0), (std::vector<Found>{{"A1", 0, "KLM1234", true}}))
        << "its entry even though its half-hours lie elsewhere";

    // With the static aircraft still there, each round would return KLM1234 and the shuffling
    // could not show.
    g_staticAircraft.clear();
    std::set<std::string> seen;
    // Stops as soon as two names have come up. The limit of 200 only keeps a search that always
    // picks the same entry from looping forever; with an even choice between two it is practically
    // never reached.
    for (int round = 0; round < 200 && seen.size() < 2; ++round) {
        load();
        const std::vector<Found> found = search({tuesday, 22}, 0);
        // An assertion that ends the test, because found[0] below must not be read from an empty
        // vector.
        ASSERT_EQ(found.size(), 1U);
        seen.insert(found[0].callsign);
    }
    EXPECT_EQ(seen, (std::set<std::string>{"KLM1", "KLM2"})) << "shuffled";
}

TEST_F(StandSearch, AStaticAircraftOnAnOverlappingStandKeepsItsNeighbourFree)
{
    lf_loadScene();
    StaticAircraft parked = parking_test::staticAircraft("KLM9*", 4, 2);
    // The distance is measured from the position stored in the aircraft, not from the stand with
    // its number, so the position of A2 has to be set here.
    parked.standPosition = {52.30025, 4.7600};
    g_staticAircraft.push_back(parked);
    EXPECT_EQ(search({tuesday, 21}, 0), (std::vector<Found>{{"B1", 0, "KLM77", true}}))
        << "A1 is 28 m from it: too close for two B738";
    EXPECT_EQ(g_parkStands[0].options[0].sequence, 1) << "not set aside";
}

// The static aircraft are looked up by their stand: only one in the simulator on a stand of A1's
// overlap list, and too close, keeps A1 free, wherever it stands in the list of statics.
TEST_F(StandSearch, OnlyAStaticAircraftOnAnOverlappingStandNearbyBlocks)
{
    // Each row that does not block breaks just one condition of the first: the state, the stand
    // number or the distance. A1 holds half-hour 21 in all of them and is found unless the static
    // aircraft prevents it.
    const struct {
        const char* label;
        int32_t standNumber;
        GeoPosition position;
        SimObjectState state;
        bool blocks;
    } cases[] = {
        {"on A2 beside A1", 2, {52.30025, 4.7600}, SimObjectState::IN_SIM, true},
        {"on A2, still being created", 2, {52.30025, 4.7600}, SimObjectState::CREATE_REQUESTED,
         false},
        {"on A2, being removed", 2, {52.30025, 4.7600}, SimObjectState::REMOVE_REQUESTED, false},
        {"as near, but on B1, which does not overlap", 3, {52.30025, 4.7600},
         SimObjectState::IN_SIM, false},
        {"on A2, whose position lies far away", 2, {52.40, 4.7600}, SimObjectState::IN_SIM,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        lf_loadScene();
        g_staticAircraft.clear();
        // Many other static aircraft before it, on stands far off.
        for (uint32_t i = 0; i < 50; ++i) {
            StaticAircraft other = parking_test::staticAircraft("KLM" + std::to_string(i) + "*",
                                                                10 + i, 100 + int32_t(i));
            // They get the position of A2, so by distance alone each of them would block A1. Only
            // their stand numbers, 100 to 149, which are not in A1's overlap list, keep them out
            // of the decision.
            other.standPosition = {52.30025, 4.7600};
            g_staticAircraft.push_back(other);
        }
        StaticAircraft parked = parking_test::staticAircraft("KLM9*", 4, c.standNumber, c.state);
        parked.standPosition = c.position;
        g_staticAircraft.push_back(parked);
        const std::vector<Found> found = search({tuesday, 21}, 0);
        // A1 is the first stand loaded and so comes first when it is found. The test for empty has
        // to precede front(), which is undefined on an empty vector.
        const bool a1Found = !found.empty() && found.front().stand == "A1";
        EXPECT_EQ(a1Found, !c.blocks);
    }
}

TEST_F(StandSearch, AFitBeyondTheDayEndsTheSearchWithAWarning)
{
    lf_loadScene();
    // 22 - 100 is -78, and one day added still leaves -30, so no half-hour of the day before fits.
    // The search returns nothing instead of reading with a bad index.
    EXPECT_TRUE(search({tuesday, 22}, 100).empty());
    EXPECT_EQ(logCount("===> exception in lf_searchStands, day: day=2 hh=22, offset 100: "), 1);
}

TEST_F(StandSearch, ANewLiveAircraftGetsTheCoupledCallsignsOfItsRotation)
{
    // The search starts at half-hour 5, so 15 is the last one within reach of 10 and 16 the first
    // beyond it; a heavy reaches 5 + 14 = 19. In the last row the time fits, but there is no
    // second callsign to couple.
    const struct {
        const char* label;
        int32_t halfHour; // of the entry
        std::string callsign2;
        std::string type;
        bool coupled;
    } cases[] = {
        {"within 10 half-hours", 15, "KLM1235", "B738", true},
        {"beyond 10 half-hours", 16, "KLM1235", "B738", false},
        {"a heavy looks 14 half-hours on", 19, "KLM1235", "B744", true},
        {"no second callsign", 5, "", "B738", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        parking_test::loadStands({stand("A1", 52.30, 4.76, 20,
                                        {entry(1, tuesday, halfHours({c.halfHour}), "KLM1234",
                                               c.callsign2)})});
        LiveAircraft aircraft = parking_test::liveAircraft(1, "KLM1234_");
        // The type in the table only selects the category, and the category decides how far ahead
        // the search looks.
        aircraft.category = c.type == "B744" ? AircraftCategory::HEAVY : AircraftCategory::LARGE;
        // Set beforehand, so that the trailing underscore shows the outcome: a match replaces it
        // with the spelling of the entry, KLM1234, and without a match the text stays as it was.
        aircraft.coupledCallsign1 = "KLM1234_";
        gf_searchForCoupledCsAroundThisTime({tuesday, 5}, aircraft);
        EXPECT_EQ(aircraft.coupledCallsign1, c.coupled ? "KLM1234" : "KLM1234_");
        EXPECT_EQ(aircraft.coupledCallsign2, c.coupled ? "KLM1235" : "");
    }
}

TEST_F(StandSearch, TheWantedNumberOfParkedAircraft)
{
    // -1 means not set, while 0 is a real value. The share is rounded, 0.9 to 1 and 2.1 to 2, and
    // two stands at 0% still get one aircraft. A custom maximum only lowers the number: 50 leaves
    // 2 of 7 stands. With one set, the percentage shown is worked out from the result, 2 of 7
    // giving 29; without it the setting is shown, as 30 for 1 of 3.
    const struct {
        int stands;
        int32_t percentage;
        int32_t customPercentage;
        int32_t customMaximum;
        int32_t wanted;
        int32_t shownPercentage;
    } cases[] = {
        {40, 30, -1, -1, 12, 30}, {3, 30, -1, -1, 1, 30},   {3, 50, -1, -1, 2, 50},
        {2, 0, -1, -1, 1, 0},     {4, 0, -1, -1, 0, 0},     {100, 30, -1, 10, 10, 10},
        {100, 30, -1, 0, 0, 0},   {40, 30, 0, -1, 0, 0},    {7, 30, -1, 50, 2, 29},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stands << " stands, " << c.percentage << "%");
        std::vector<ParkPos> stands;
        for (int i = 0; i < c.stands; ++i)
            stands.push_back(stand("S" + std::to_string(i), 52.3 + i * 0.001, 4.76));
        parking_test::loadStands(std::move(stands));
        parking_percentage.current = c.percentage;
        CUSTOM_PARKING_PERCENTAGE.current = c.customPercentage;
        CUSTOM_MAX_PARK.current = c.customMaximum;
        EXPECT_EQ(gf_wantedParked(), c.wanted);
        // gf_wantedParked also stores its result in windowState, so these two checks depend on the
        // call above.
        EXPECT_EQ(windowState.maxPark, c.wanted);
        EXPECT_EQ(windowState.maxParkPercentage, c.shownPercentage);
    }
}

} // namespace
