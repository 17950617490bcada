// The conflicts a stand brings: the static and live aircraft on the stand and on overlapping
// stands that give way to a live aircraft driving in (by the sum of their half wing spans
// against the distance of the stands), and the claims of other live aircraft that refuse a new
// live aircraft created at the stand.

#include "airportdata/loaded_airport.h"
#include "engine/stand_claims.h"
#include "engine/traffic_engine.h"
#include "parking/park_airport.h"
#include "refdata/dbase.h"
#include "settings/settings_keys.h"
#include "simlink/received_data.h"
#include "tests/engine/movement_fixture.h"

#include <mutex>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using engine_test::gf_groundRecord;
using engine_test::gf_liveAircraft;
using engine_test::gf_offset;
using engine_test::gf_sample;
using engine_test::gf_staticAircraft;
using engine_test::MovementTest;

// StandPosition and the aircraft headings held in radians need this factor, so 90 * degree is
// about 1.5708. The bearings given to gf_offset and the headings given to gf_sample stay in plain
// degrees.
constexpr double degree = std::numbers::pi / 180.0;
const GeoPosition standA1{50.0400, 8.5600};

// Works on the engine's global lists, which refer to each other by stand number and not by
// pointer. A test loads the stands, sets the half spans, places the entering aircraft, adds the
// parked ones and then reads the outcome from simState and from the log. Stands can therefore be
// reloaded while aircraft stay listed, as long as the numbers keep their meaning.
class StandClaims : public MovementTest {
protected:
    void SetUp() override
    {
        MovementTest::SetUp();
        LOG.current = true;
        loadStands(0.021);
    }
    void TearDown() override
    {
        {
            // The reservation is a global and would keep A1 closed for the next test. The inner
            // block releases the mutex before the user state, which has its own lock, is touched.
            const std::lock_guard lock(parkAirportMutex);
            g_reservedStand.clear();
        }
        // Moves the user aircraft off A1 again, since a user left standing there makes later
        // entries fail.
        placeUserAt({});
        MovementTest::TearDown();
    }

    // A1, A2 that far east of it and overlapping it, and A3 just as far west but not
    // overlapping: all 20 m, facing east.
    static void loadStands(double apartNm)
    {
        // Lets a test call this again with another distance. The numbering restarts at 1 and
        // anything noted on the old stands is dropped.
        g_parkStands.clear();
        const GeoPosition east = gf_offset(standA1, 90, apartNm);
        const GeoPosition west = gf_offset(standA1, 270, apartNm);
        // The element type is deduced from the first pair alone, so that one has to be spelled
        // out; the braced ones after it convert to its type.
        for (const auto& [id, at] : {std::pair{"A1", standA1}, {"A2", east}, {"A3", west}}) {
            ParkPos& stand = g_parkStands.emplace_back(
                id, std::vector<ParkOption>{}, StandPosition{at.lat, at.lon, 90 * degree}, 20.0,
                false, false, false);
            // Numbers are the index plus one, because the stand is already in the list when the
            // size is read: A1 is 1, A2 is 2, A3 is 3. That leaves 0 free to mean no stand.
            stand.number = static_cast<int32_t>(g_parkStands.size());
        }
        // The entries are stand numbers, not indices: index 0 is A1 and names 2, which is A2. Both
        // directions are entered. A3 gets none, which makes it the control for a stand that is
        // near but not in conflict.
        g_parkStands[0].overlaps = {2};
        g_parkStands[1].overlaps = {1};
    }

    // The user aircraft stands there, as its latest position report tells.
    static void placeUserAt(const GeoPosition& at)
    {
        // The position is kept in two places, the one behind setUser and latestUserState, and both
        // have to agree. The second is written under its own guard.
        setUser(at, 364, 0, 90, true);
        const std::lock_guard lock(userStateGuard);
        latestUserState.latitude = at.lat;
        latestUserState.longitude = at.lon;
    }

    static StaticAircraft& addStatic(const std::string& callsign, int32_t standNumber,
                                     SimObjectState state = SimObjectState::IN_SIM)
    {
        // The ids come from the list size before the new entry is added, so the first static gets
        // 100 and 60, the second 101 and 61. They stay distinct as long as nothing is erased
        // between two calls.
        StaticAircraft& parked = g_staticAircraft.emplace_back(
            gf_staticAircraft(callsign, 100 + static_cast<uint32_t>(g_staticAircraft.size()),
                              state, 60 + static_cast<uint32_t>(g_staticAircraft.size())));
        parked.standId = standNumber;
        // This type is the key under which the tests enter the neighbour's half span, while the
        // entering aircraft uses A320.
        parked.type = "B738";
        parked.registration = "G-EUPA";
        return parked;
    }

    static LiveAircraft& addParkedLive(const std::string& callsign, int32_t standNumber,
                                       uint32_t hexid)
    {
        // Consecutive hexids also give different last arguments: 0x400001 is 4194305 and yields
        // 305, 0x400002 yields 306.
        LiveAircraft& parked = g_liveAircraft.emplace_back(
            gf_liveAircraft(gf_groundRecord(hexid), SimObjectState::IN_SIM, hexid % 1000));
        parked.callsign = callsign;
        parked.type = "B738";
        parked.phase = MovementPhase::PARKED;
        parked.standId = standNumber;
        return parked;
    }

    // The A320 taxiing to a stop on A1: its last sample stands there.
    static LiveAircraft& taxiToA1()
    {
        // The sample lies on the stand itself, so the distance to the stand plays no part in these
        // tests and only the claims decide.
        PositionSample stop = gf_sample(standA1, 0, now() + 500, 0, 90);
        stop.stationary = true;
        return placeAircraft(stop, MovementPhase::TAXI, true);
    }
};

TEST_F(StandClaims, AnEnteringAircraftRemovesTheStaticOnItsStandAndTheBlockedNeighbour)
{
    const struct {
        const char* name;
        double apartNm;
        // Both in nautical miles like apartNm. The neighbour is blocked when the sum exceeds the
        // distance: 0.01 + 0.01 = 0.020 is more than 0.019 but less than 0.021. The last two rows
        // show that both spans count: 0.01 + 0.0085 = 0.0185 fits into 0.019, while 0.0085 + 0.011
        // = 0.0195 does not.
        double enteringHalfSpan, neighbourHalfSpan;
        bool neighbourRemoved;
    } cases[] = {
        {"0.019 NM apart, half spans 0.01 and 0.01: blocked", 0.019, 0.01, 0.01, true},
        {"0.021 NM apart, half spans 0.01 and 0.01: both stay", 0.021, 0.01, 0.01, false},
        {"0.019 NM apart, half spans 0.01 and 0.0085: both stay", 0.019, 0.01, 0.0085, false},
        {"0.019 NM apart, half spans 0.0085 and 0.011: blocked", 0.019, 0.0085, 0.011, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        g_staticAircraft.clear();
        loadStands(test.apartNm);
        // The table is filled with half spans directly, in the unit of the stand distance, so the
        // sums can be compared without conversion.
        dbase.wingspans = {{"A320", test.enteringHalfSpan}, {"B738", test.neighbourHalfSpan}};
        addStatic("BAW12*", 1);
        addStatic("DLH4*", 2);
        addStatic("KLM7*", 3); // as near, but its stand does not overlap A1
        // The log keeps growing over the cases, so the lines are counted before the entry and only
        // the increase is checked afterwards.
        const std::size_t placeLines = logLinesWith("A1      : BAW12*   G-EUPA makes place for "
                                                    "DLH4AB D-AIPA").size();
        const std::size_t adjacentLines =
            logLinesWith("A2      : DLH4*    removed by adjacent parking DLH4AB at 1").size();

        LiveAircraft& entering = taxiToA1();
        ASSERT_TRUE(entering.enterStand(false));

        // The static on the entered stand has to go in every case, whatever the spans are; only
        // the neighbour depends on them.
        EXPECT_EQ(g_staticAircraft[0].simState, SimObjectState::REMOVE_REQUESTED);
        EXPECT_EQ(g_staticAircraft[1].simState, test.neighbourRemoved
                                                     ? SimObjectState::REMOVE_REQUESTED
                                                     : SimObjectState::IN_SIM);
        // A3 lies at the same distance as A2 and holds the same type, so only the missing overlap
        // entry can spare it.
        EXPECT_EQ(g_staticAircraft[2].simState, SimObjectState::IN_SIM);
        EXPECT_EQ(logLinesWith("A1      : BAW12*   G-EUPA makes place for DLH4AB D-AIPA")
                      .size(),
                  placeLines + 1);
        EXPECT_EQ(logLinesWith("A2      : DLH4*    removed by adjacent parking DLH4AB at 1")
                      .size(),
                  adjacentLines + (test.neighbourRemoved ? 1 : 0));
    }
}

TEST_F(StandClaims, AStaticOnTheStandGivesWayInEachStateOfItsObject)
{
    const struct {
        const char* name;
        SimObjectState state;
        // CREATE_REQUESTED covers two situations, and only an entry in the create queue tells them
        // apart: a queued request can still be withdrawn, a sent one cannot.
        bool queued;
        std::string registration;
        const char* logged; // null: nothing logged
    } cases[] = {
        {"in the simulator, the same registration", SimObjectState::IN_SIM, false, "D-AIPA",
         "A1      : BAW12*   D-AIPA makes place for the same live version DLH4AB D-AIPA"},
        {"its creation still queued", SimObjectState::CREATE_REQUESTED, true, "G-EUPA",
         "queued A1      : BAW12*   G-EUPA makes place for DLH4AB D-AIPA"},
        {"its creation already sent", SimObjectState::CREATE_REQUESTED, false, "G-EUPA",
         nullptr},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        g_staticAircraft.clear();
        g_createQueueStatic.clear();
        StaticAircraft& parked = addStatic("BAW12*", 1, test.state);
        parked.registration = test.registration;
        // The request carries the callsign and hexid of the parked aircraft, so that it can be
        // matched to it.
        if (test.queued)
            g_createQueueStatic.push_back(engine_test::gf_createRequest("BAW12*", parked.hexid));
        const std::size_t before = test.logged ? logLinesWith(test.logged).size() : 0;

        const LiveAircraft& entering = taxiToA1();
        // Called directly, without enterStand, so that neither the search for a stand nor the
        // phase change affects the result.
        gf_makePlaceAtStand(entering, g_parkStands[0]);

        // In this case the element behind parked has been erased and the reference is dangling, so
        // the checks read the global lists only.
        if (test.queued) {
            EXPECT_TRUE(g_staticAircraft.empty()) << "withdrawn and erased";
            EXPECT_TRUE(g_createQueueStatic.empty());
        } else if (test.state == SimObjectState::IN_SIM) {
            EXPECT_EQ(g_staticAircraft[0].simState, SimObjectState::REMOVE_REQUESTED);
        } else {
            // The object does not exist yet and the request is already out, so the removal is only
            // noted, to be carried out after the creation.
            EXPECT_TRUE(g_staticAircraft[0].removeWhenCreated);
        }
        if (test.logged) {
            EXPECT_EQ(logLinesWith(test.logged).size(), before + 1);
        }
    }
}

TEST_F(StandClaims, AnEnteringAircraftRemovesTheLiveOnItsStandAndTheCollidingNeighbours)
{
    loadStands(0.019);
    dbase.wingspans = {{"A320", 0.01}, {"B738", 0.01}};
    // The entering aircraft must come first: the checks below expect it at index 0 and the parked
    // ones from index 1 on, in the order they are added.
    taxiToA1();
    addParkedLive("BAW1", 1, 0x400001);
    addParkedLive("BAW2", 2, 0x400002);
    addParkedLive("BAW3", 3, 0x400003);
    ASSERT_TRUE(aircraft().enterStand(false));
    EXPECT_EQ(g_liveAircraft[1].simState, SimObjectState::REMOVE_REQUESTED);
    EXPECT_EQ(g_liveAircraft[2].simState, SimObjectState::REMOVE_REQUESTED);
    EXPECT_EQ(g_liveAircraft[3].simState, SimObjectState::IN_SIM) << "A3 does not overlap";
    EXPECT_EQ(logLinesWith("A1      : BAW1     removed ").size(), 1u);
    EXPECT_EQ(logLinesWith("A2      : BAW2     removed by adjacent parking DLH4AB ").size(), 1u);

    // Now 0.021 NM exceeds the sum of 0.020 and BAW2 may stay. The second half counts on taxiToA1
    // starting the live list afresh, since index 1 is BAW2 here and was BAW1 above.
    loadStands(0.021);
    taxiToA1();
    addParkedLive("BAW2", 2, 0x400002);
    ASSERT_TRUE(aircraft().enterStand(false));
    EXPECT_EQ(g_liveAircraft[1].simState, SimObjectState::IN_SIM);
    EXPECT_EQ(logLinesWith("A2      : BAW2     stays, while live DLH4AB at adjacent, and "
                           "possibly colliding A1, is parking, but wingspans fit")
                  .size(),
              1u);
}

TEST_F(StandClaims, TheReservedStandAndTheUsersStandAreNeverEntered)
{
    // Serves as a witness: had one of the refused entries got as far as making place, this static
    // would no longer be IN_SIM at the end.
    addStatic("BAW12*", 1);
    {
        const std::lock_guard lock(parkAirportMutex);
        g_reservedStand = "A1";
    }
    LiveAircraft& first = taxiToA1();
    EXPECT_FALSE(first.enterStand(false));
    EXPECT_EQ(first.phase, MovementPhase::TAXI);
    EXPECT_EQ(first.standId, 0);
    {
        const std::lock_guard lock(parkAirportMutex);
        g_reservedStand.clear();
    }
    // Freeing the stand does not help an aircraft that has not moved since its last search. A
    // second attempt from the same place is refused without regard to the reservation.
    EXPECT_FALSE(first.enterStand(false)) << "the search ran from there already";

    // 0.005 NM is about 9 m north of the stand's centre, so the user need not be exactly on it to
    // block it.
    placeUserAt(gf_offset(standA1, 0, 0.005));
    // A newly placed aircraft is needed, because the first one would be refused for its repeated
    // search and the user's position would go untested.
    LiveAircraft& second = taxiToA1();
    EXPECT_FALSE(second.enterStand(false)) << "the user aircraft stands on A1";
    EXPECT_EQ(g_staticAircraft[0].simState, SimObjectState::IN_SIM);
}

TEST_F(StandClaims, AParkedLiveAircraftSettlesTheClaimOfANewOneAtItsStand)
{
    const struct {
        const char* name;
        std::string parkedCallsign;
        std::string newCallsign;
        // Decides only between two different callsigns that are both no ghosts, the last two rows.
        // A trailing underscore marks a ghost, and a ghost loses to a real aircraft whether it is
        // the parked or the new one.
        bool dataLive;
        // In each row exactly one of the two gives way: either the newcomer is refused or the
        // parked aircraft is removed, so the stand never ends up with both.
        bool refused;
        bool parkedRemoved;
        std::string logged;
    } cases[] = {
        {"the same callsign", "DLH4AB", "DLH4AB", true, false, true,
         "A1      : DLH4AB   ac with same callsign DLH4AB wants it, remove existing ... "},
        {"the new one is the ghost", "DLH4AB", "DLH4AB_", true, true, false,
         "A1      : DLH4AB   ghost DLH4AB_ wants it, but don't do it ... "},
        {"the parked one is the ghost", "DLH4AB_", "DLH4AB", true, false, true,
         "A1      : DLH4AB_  ghost, replace by DLH4AB"},
        {"another ghost parked", "BAW1_", "DLH4AB", true, false, true,
         "A1      : BAW1_    ghost, replace by DLH4AB"},
        {"a new ghost of another", "BAW1", "DLH4AB_", true, true, false,
         "A1      : BAW1     ghost DLH4AB_ wants it, refused "},
        {"another whose data still arrives", "BAW1", "DLH4AB", true, true, false,
         "A1      : BAW1     other live DLH4AB wants it? "},
        {"another whose data has ended", "BAW1", "DLH4AB", false, false, true,
         "A1      : BAW1     removed because of new DLH4AB"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        g_liveAircraft.clear();
        LiveAircraft& parked = addParkedLive(test.parkedCallsign, 1, 0x400001);
        parked.standDataLive = test.dataLive;
        // The newcomer is kept out of g_liveAircraft, as it is only about to be created; index 0
        // is therefore the parked aircraft.
        LiveAircraft newcomer = gf_liveAircraft(gf_groundRecord());
        newcomer.callsign = test.newCallsign;
        const std::size_t before = logLinesWith(test.logged).size();

        EXPECT_EQ(gf_standRefusedToLive(newcomer, g_parkStands[0]), test.refused);
        EXPECT_EQ(g_liveAircraft[0].simState, test.parkedRemoved
                                                   ? SimObjectState::REMOVE_REQUESTED
                                                   : SimObjectState::IN_SIM);
        EXPECT_EQ(logLinesWith(test.logged).size(), before + 1);
    }
}

TEST_F(StandClaims, OnlyAParkedAircraftInTheSimulatorOrATooNarrowNeighbourRefuses)
{
    dbase.wingspans = {{"A320", 0.01}, {"B738", 0.01}};
    LiveAircraft newcomer = gf_liveAircraft(gf_groundRecord());
    // Each of these two misses one condition for a claim: the first is parked but not in the
    // simulator, the second is in the simulator but still taxiing. With both met, the same
    // callsign on A1 would have been removed.
    addParkedLive("DLH4AB", 1, 0x400001).simState = SimObjectState::CREATE_REQUESTED;
    addParkedLive("DLH4AB", 1, 0x400002).phase = MovementPhase::TAXI;
    loadStands(0.019);
    // At 0.019 NM the spans collide, 0.020 against 0.019, so only the shared callsign keeps this
    // neighbour from refusing the newcomer.
    addParkedLive("DLH4AB", 2, 0x400003); // its own callsign on the neighbour does not count
    EXPECT_FALSE(gf_standRefusedToLive(newcomer, g_parkStands[0]));
    EXPECT_EQ(g_liveAircraft[0].simState, SimObjectState::CREATE_REQUESTED);
    EXPECT_EQ(g_liveAircraft[1].simState, SimObjectState::IN_SIM);

    const struct {
        const char* name;
        double apartNm;
        bool refused;
        const char* logged;
    } cases[] = {
        {"0.019 NM apart", 0.019, true,
         "A2      : BAW2     at adjacent and colliding, A1 blocks live DLH4AB parking"},
        {"0.021 NM apart", 0.021, false,
         "A2      : BAW2     stays, while live DLH4AB at adjacent, and possibly colliding A1, "
         "is parking, but wingspans fit "},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        g_liveAircraft.clear();
        loadStands(test.apartNm);
        addParkedLive("BAW2", 2, 0x400002);
        const std::size_t before = logLinesWith(test.logged).size();
        EXPECT_EQ(gf_standRefusedToLive(newcomer, g_parkStands[0]), test.refused);
        // This differs from an aircraft driving in, which removes a colliding neighbour. Here the
        // neighbour keeps its place and the newcomer has to yield.
        EXPECT_EQ(g_liveAircraft[0].simState, SimObjectState::IN_SIM) << "it only blocks";
        EXPECT_EQ(logLinesWith(test.logged).size(), before + 1);
    }
}

} // namespace
