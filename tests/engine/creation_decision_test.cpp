// The creation decision of a live aircraft: its tests in their order, the identity completed
// from the registration database, the livery and first pose of a prepared aircraft, ghosts and
// the MAX_LIVE cap; an aircraft first seen standing on a stand, refused by its stand, or taxiing.

#include "engine/creation_decision.h"

#include "airportdata/loaded_airport.h"
#include "engine/live_limits.h"
#include "engine/traffic_engine.h"
#include "foundation/clock.h"
#include "foundation/geometry.h"
#include "liveries/catalogue_build.h"
#include "liveries/livery_catalogue.h"
#include "liveries/saved_scan_maker.h"
#include "liveries/scan_state.h"
#include "parking/park_airport.h"
#include "parking/park_services.h"
#include "refdata/dbase.h"
#include "settings/settings_keys.h"
#include "simlink/received_data.h"
#include "tests/engine/engine_fixture.h"

#include <cmath>
#include <functional>
#include <mutex>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

namespace {

using engine_test::EngineTest;
using engine_test::gf_airborneRecord;
using engine_test::gf_createRequest;
using engine_test::gf_groundRecord;
using engine_test::gf_liveAircraft;
using engine_test::gf_outboxRemovals;

constexpr double radiansPerDegree = std::numbers::pi / 180.0;
// The user aircraft parked at Frankfurt, about 0.45 NM from the test reports.
constexpr GeoPosition userAtStand{50.0379, 8.5622};

// The position at that distance (NM) north of the point.
GeoPosition lf_north(const GeoPosition& from, double nm)
{
    // One minute of latitude is one nautical mile, so 0.5 NM adds 0.00833 degrees; the longitude
    // stays, which makes the direction due north.
    return {from.lat + nm / 60.0, from.lon};
}

// The front sample that many metres north of the user aircraft.
void lf_frontNorthOfUser(LiveAircraft& aircraft, double metres)
{
    const GeoPosition at = lf_north(userAtStand, metres / 1852);
    aircraft.stream.front().lat = at.lat;
    aircraft.stream.front().lon = at.lon;
}

// SetUp builds a world in which the standard airborne record is PREPARED: filters on, no cap, no
// blocked callsign, three liveries and a parked user. A test changes conditions, adds its aircraft
// through addAircraft, which also sets the clock, and asks lf_decide for the outcome. An aircraft
// added by hand needs the clock set as well, as the decision depends on the ticks left to the
// front sample.
class CreationDecision : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The catalogue is emptied before gf_processScannedLiveries fills it from the parsed list,
        // so a test sees these three liveries and none from before.
        liveryCatalogue = LiveryCatalogue{};
        scannedLiveries = gf_parseLiveryList(R"(
            DLH; A320; Lufthansa Airbus A320
            EWG; A320; Eurowings Airbus A320
            PVT; C172; Private Cessna 172)");
        gf_processScannedLiveries();
        scannedLiveries.clear();
        for (CheckboxParameter* item : {&LIGHT_AIRCRAFT, &HIGH_PERF_AIRCRAFT, &HELICOPTERS,
                                        &COLLISION_USER_GND, &COLLISION_USER_AIR})
            item->current = true;
        // Minus one means no cap: gf_trimToMaxLive removes nothing with it.
        MAX_LIVE.current = -1;
        BLOCK_CALLSIGN.assign("");
        placeUser(userAtStand, true);
    }

    static void placeUser(const GeoPosition& at, bool onGround, double altitude = 364,
                          double groundSpeed = 0)
    {
        UserAircraftState user;
        user.latitude = at.lat;
        user.longitude = at.lon;
        user.altitude = altitude;
        // The field lies at 364 ft, so the default altitude is 0 ft above ground and 13,000 ft is
        // 12,636.
        user.altitudeAboveGround = altitude - 364;
        user.heading = 0;
        user.groundVelocity = groundSpeed;
        gf_storeUserAircraft(user);
        userOnGround = onGround;
    }

    // A live aircraft of the record with a second sample 0.5 NM north of the first, in the list;
    // the clock at the first sample's decision tick.
    static LiveAircraft& addAircraft(TrafficRecord record)
    {
        PositionSample second = record.sample;
        const GeoPosition next = lf_north({second.lat, second.lon}, 0.5);
        second.lat = next.lat;
        second.lon = next.lon;
        LiveAircraft& aircraft = g_liveAircraft.emplace_back(gf_liveAircraft(record));
        aircraft.addSample(second);
        // Exactly on the limit of 100 ticks: one tick earlier the decision still waits, which the
        // table tests with --g_trafficTick.
        g_trafficTick = aircraft.stream.front().dueTick - decisionTicks;
        return aircraft;
    }
};

// WAITS leaves the stream as it is, HELD drops from it, ERASED sets eraseMark and PREPARED
// requests the creation.
enum class Outcome { WAITS, HELD, ERASED, PREPARED };

// Reads the outcome from the effects of the decision. The request must be tested before the
// stream's length, because a start on a stand cuts two samples to one and would otherwise be taken
// for HELD.
Outcome lf_decide(LiveAircraft& aircraft)
{
    const std::size_t samples = aircraft.stream.size();
    gf_decideCreation(aircraft);
    if (aircraft.eraseMark)
        return Outcome::ERASED;
    if (aircraft.simState == SimObjectState::CREATE_REQUESTED)
        return Outcome::PREPARED;
    return aircraft.stream.size() < samples ? Outcome::HELD : Outcome::WAITS;
}

struct DecisionCase {
    const char* name;
    bool airborne;
    std::function<void(LiveAircraft&)> arrange;
    Outcome outcome;
};

// An arrange step runs after addAircraft, so it can alter samples, clock, user or settings just
// before the decision. The time limits are pinned by pairs of cases one tick apart.
TEST_F(CreationDecision, ItsTestsInTheirOrder)
{
    const std::vector<DecisionCase> cases{
        {"an empty stream", true, [](LiveAircraft& a) { a.stream.clear(); }, Outcome::ERASED},
        {"airborne, 101 ticks before due", true, [](LiveAircraft&) { --g_trafficTick; },
         Outcome::WAITS},
        {"airborne, 100 ticks before due", true, [](LiveAircraft&) {}, Outcome::PREPARED},
        {"standing, 101 ticks before due", false, [](LiveAircraft&) { --g_trafficTick; },
         Outcome::WAITS},
        {"taxiing, 300 ticks before due", false,
         [](LiveAircraft& a) {
             // A ground speed of 12 makes it a taxiing start, decided 300 ticks ahead instead of
             // the 100 of a standing one.
             a.stream.front().groundSpeed = 12;
             g_trafficTick = a.stream.front().dueTick - taxiDecisionTicks;
         },
         Outcome::PREPARED},
        {"taxiing, 301 ticks before due", false,
         [](LiveAircraft& a) {
             a.stream.front().groundSpeed = 12;
             g_trafficTick = a.stream.front().dueTick - taxiDecisionTicks - 1;
         },
         Outcome::WAITS},
        {"a single sample", true, [](LiveAircraft& a) { a.stream.pop_back(); }, Outcome::ERASED},
        {"a removed ghost's callsign", true,
         [](LiveAircraft& a) {
             a.callsign = "DLH4AB_";
             // The block list alone refuses this one: no aircraft DLH4AB is in the live list,
             // unlike in the last case.
             g_blockedCallsigns.push_back("DLH4AB_");
         },
         Outcome::ERASED},
        {"a take-off in the data", false, [](LiveAircraft& a) { a.stream[1].airborne = true; },
         Outcome::HELD},
        {"100 m from the parked user", false,
         [](LiveAircraft& a) { lf_frontNorthOfUser(a, 100); },
         Outcome::HELD},
        {"200 m from the parked user", false,
         [](LiveAircraft& a) { lf_frontNorthOfUser(a, 200); },
         Outcome::PREPARED},
        {"held for a user who rolls", true,
         [](LiveAircraft& a) {
             // The same aircraft is PREPARED beside a parked user without the flag; with the flag
             // and a user rolling at 12 it loses a sample instead.
             a.heldForUser = true;
             placeUser(userAtStand, true, 364, 12);
         },
         Outcome::HELD},
        {"on the airborne user's track", true,
         [](LiveAircraft& a) {
             // 2 NM south of the user, flying north towards it, 1,000 ft below.
             placeUser(lf_north({a.stream.front().lat, a.stream.front().lon}, 2.0), false,
                       13000);
         },
         Outcome::HELD},
        {"more than 10 live requests queued", true,
         [](LiveAircraft&) { g_createQueueLive.resize(11, gf_createRequest("X", 20000)); },
         Outcome::HELD},
        {"MAX_LIVE reached and the newcomer farthest", true,
         [](LiveAircraft&) {
             // With a cap of 1, one pending creation fills it. Hex id 20001 has no aircraft in the
             // live list, so there is nothing the newcomer could displace.
             MAX_LIVE.current = 1;
             g_toCreateHexids.push_back(20001);
         },
         Outcome::ERASED},
        {"the blocked callsign", true, [](LiveAircraft&) { BLOCK_CALLSIGN.assign("DLH4AB"); },
         Outcome::ERASED},
        {"an unusable callsign and no registration", true,
         [](LiveAircraft& a) {
             // The registration has to go too, because it would stand in for an unusable callsign.
             a.callsign = "@@@@@@@@";
             a.registration.clear();
         },
         Outcome::ERASED},
        {"a type and registration without livery", true,
         [](LiveAircraft&) { g_unmatchedSet.insert("DLH A320 D-AIPA"); }, Outcome::ERASED},
        {"a ghost whose aircraft lives", true,
         [](LiveAircraft& a) {
             a.callsign = "DLH4AB_";
             // The added aircraft keeps the callsign DLH4AB under another hex id, which makes the
             // DLH4AB_ in front its ghost.
             g_liveAircraft.push_back(gf_liveAircraft(gf_airborneRecord(0x484111)));
         },
         Outcome::ERASED},
    };
    for (const DecisionCase& c : cases) {
        SCOPED_TRACE(c.name);
        gf_resetTraffic();
        // User, cap and blocked callsign are put back by hand because the arrange steps change
        // them; a DLH4AB left blocked would erase the aircraft of the later livery case for the
        // wrong reason.
        placeUser(userAtStand, true);
        MAX_LIVE.current = -1;
        BLOCK_CALLSIGN.assign("");
        addAircraft(c.airborne ? gf_airborneRecord() : gf_groundRecord());
        c.arrange(g_liveAircraft.front());
        EXPECT_EQ(lf_decide(g_liveAircraft.front()), c.outcome);
    }
}

TEST_F(CreationDecision, APreparedAircraftHasItsLiveryPhaseAndFirstPoseAndIsQueued)
{
    TrafficRecord record = gf_airborneRecord();
    record.sample.verticalRate = -1000;
    LiveAircraft& aircraft = addAircraft(record);
    ASSERT_EQ(lf_decide(aircraft), Outcome::PREPARED);

    EXPECT_EQ(aircraft.liveryTitle, "Lufthansa Airbus A320");
    EXPECT_EQ(g_liveryChoiceCache.at(aircraft.hexid), "Lufthansa Airbus A320");
    EXPECT_EQ(aircraft.phase, MovementPhase::AIRBORNE);
    EXPECT_EQ(g_toCreateHexids, std::vector<uint32_t>{aircraft.hexid});
    EXPECT_EQ(g_newLiveCheckList.back(), aircraft.hexid);
    EXPECT_FALSE(aircraft.heldForUser);
    // -3 degrees less 500 / 600 of 2.2 degrees for a descent of 1,000 ft/min.
    EXPECT_NEAR(aircraft.pose.pitch, (-3 + 500.0 / 600 * 2.2) * radiansPerDegree, 1e-12);
    EXPECT_NEAR(aircraft.pose.heading, 0.0, 1e-9) << "towards the second sample, due north";
    EXPECT_DOUBLE_EQ(aircraft.pose.altitude, 12000);
    // Feet per minute in the report become feet per second in the pose, here -16.7.
    EXPECT_DOUBLE_EQ(aircraft.pose.verticalSpeed, -1000.0 / 60);

    // Made anew later, the hex id gets the same livery from the cache, without a new match.
    aircraft.liveryTitle = {};
    EXPECT_TRUE(aircraft.chooseLivery());
    EXPECT_EQ(aircraft.liveryTitle, "Lufthansa Airbus A320");
    // Choosing twice leaves a single match line in the log, which shows that the second choice
    // came from the cache.
    EXPECT_EQ(logLinesWith("=c= Lufthansa Airbus A320").size(), 1u);
}

TEST_F(CreationDecision, AnAircraftWithoutLiveryIsErasedAndRemembered)
{
    TrafficRecord record = gf_airborneRecord();
    record.type = "B744";
    // Without a registration the key keeps its last separator, hence the trailing space in "DLH
    // B744 ".
    record.registration.clear();
    ASSERT_EQ(lf_decide(addAircraft(record)), Outcome::ERASED);
    EXPECT_EQ(g_unmatchedSet, std::set<std::string>{"DLH B744 "});
    // Empties the live list but leaves the unmatched set, so the second try meets the remembered
    // key; the size of 1 shows that no further key was added.
    g_liveAircraft.clear();
    EXPECT_EQ(lf_decide(addAircraft(record)), Outcome::ERASED);
    EXPECT_EQ(g_unmatchedSet.size(), 1u);
}

TEST_F(CreationDecision, TheRegistrationGivesAirlineOperatorTypeAndCallsign)
{
    // The fields are airline, type, operator and cargo. A filled operator wins over the airline,
    // so EWG rather than DLH picks the livery.
    dbase.dbase["D-AIPA"] = {"DLH", "A320", "EWG", true};
    TrafficRecord record = gf_airborneRecord();
    record.callsign = "DLH4AB123";
    LiveAircraft& aircraft = addAircraft(record);
    ASSERT_EQ(lf_decide(aircraft), Outcome::PREPARED);
    EXPECT_EQ(aircraft.airline, "EWG") << "the operator flies it";
    EXPECT_TRUE(aircraft.cargo);
    EXPECT_EQ(aircraft.callsign, "D-AIPA") << "nine characters are not usable";
    EXPECT_EQ(aircraft.liveryTitle, "Eurowings Airbus A320");
}

TEST_F(CreationDecision, ATypeFromTheRegistrationBringsItsCategoryAndItsFilter)
{
    // With neither airline nor operator here, the aircraft falls back to PVT, the airline of the
    // one C172 livery.
    dbase.dbase["D-EFGH"] = {"", "C172", "", false};
    TrafficRecord record = gf_airborneRecord();
    record.callsign = "N123AB";
    record.registration = "D-EFGH";
    record.sample.altitude = 3000;
    LiveAircraft& light = addAircraft(record);
    ASSERT_EQ(lf_decide(light), Outcome::PREPARED);
    EXPECT_EQ(light.type, "C172");
    EXPECT_EQ(light.category, AircraftCategory::LIGHT);
    EXPECT_EQ(light.airline, "PVT") << "no airline in the callsign";
    // The record came in as an A320; a different turn rate shows that the values derived from the
    // type were set again for the C172.
    EXPECT_NE(light.groundTurnRate, gf_liveAircraft(gf_airborneRecord()).groundTurnRate);

    gf_resetTraffic();
    // The record itself still says A320, so the filter can refuse it only if it runs after the
    // database has supplied C172.
    LIGHT_AIRCRAFT.current = false;
    EXPECT_EQ(lf_decide(addAircraft(record)), Outcome::ERASED);
}

TEST_F(CreationDecision, APreparedAircraftRemovesItsGhostAndTheGhostIsBlocked)
{
    g_liveAircraft.push_back(gf_liveAircraft(gf_airborneRecord(0x484111), SimObjectState::IN_SIM,
                                             77));
    g_liveAircraft.back().callsign = "DLH4AB_";
    ASSERT_EQ(lf_decide(addAircraft(gf_airborneRecord())), Outcome::PREPARED);
    EXPECT_EQ(g_liveAircraft.front().simState, SimObjectState::REMOVE_REQUESTED);
    EXPECT_EQ(g_blockedCallsigns, std::vector<std::string>{"DLH4AB_"});
    EXPECT_EQ(logLinesWith("DLH4AB_  is a ghost and will be removed, continue with DLH4AB").size(),
              1u);

    TrafficRecord ghost = gf_airborneRecord(0x484222);
    ghost.callsign = "DLH4AB_";
    EXPECT_EQ(lf_decide(addAircraft(ghost)), Outcome::ERASED);
}

// Ten live aircraft in the simulator 1 to 10 NM north of the user.
class LiveLimit : public CreationDecision {
protected:
    // Object ids run from 101 at 1 NM to 110 at 10 NM, so an id in the removal queue tells the
    // distance. The base class must be set up first, as it sets MAX_LIVE to -1; the cap of 10 is
    // then exactly full.
    void SetUp() override
    {
        CreationDecision::SetUp();
        for (int nm = 1; nm <= 10; ++nm) {
            LiveAircraft aircraft = gf_liveAircraft(gf_airborneRecord(0x500000 + nm),
                                                    SimObjectState::IN_SIM, 100 + nm);
            const GeoPosition at = lf_north(userAtStand, nm);
            // The pose alone is moved while the samples keep the record's place, so the ranking by
            // distance rests on the pose.
            aircraft.pose.latitude = at.lat;
            aircraft.pose.longitude = at.lon;
            g_liveAircraft.push_back(aircraft);
        }
        MAX_LIVE.current = 10;
    }

    // The place goes into the record before addAircraft, so that the second sample follows 0.5 NM
    // north of it.
    static LiveAircraft& newcomerAt(double nm)
    {
        TrafficRecord record = gf_airborneRecord();
        const GeoPosition at = lf_north(userAtStand, nm);
        record.sample.lat = at.lat;
        record.sample.lon = at.lon;
        return addAircraft(record);
    }
};

TEST_F(LiveLimit, ANearerNewcomerTakesThePlaceOfTheFarthest)
{
    ASSERT_EQ(lf_decide(newcomerAt(5)), Outcome::PREPARED);
    EXPECT_EQ(gf_outboxRemovals(), std::vector<uint32_t>{}) << "queued, handed over later";
    EXPECT_EQ(g_removalQueue, std::deque<uint32_t>{110});
}

TEST_F(LiveLimit, ANewcomerFartherThanAllIsErased)
{
    EXPECT_EQ(lf_decide(newcomerAt(10.05)), Outcome::ERASED);
    EXPECT_TRUE(g_removalQueue.empty());
}

TEST_F(LiveLimit, LoweringTheCapRemovesTheFarthestAndTenthsOfAMileDoNotCount)
{
    // 10.05 NM after 10 NM in list order is not farther by 0.1 NM: the one at 10 NM goes first.
    LiveAircraft& close = g_liveAircraft.emplace_back(g_liveAircraft.back());
    close.hexid = 0x500011;
    close.objectId = 111;
    close.pose.latitude = lf_north(userAtStand, 10.05).lat;
    MAX_LIVE.current = 8;
    gf_trimToMaxLive();
    // Eleven aircraft and a cap of 8 send three away: 110 at 10 NM, then 111 at 10.05 NM, then 109
    // at 9 NM.
    EXPECT_EQ(g_removalQueue, (std::deque<uint32_t>{110, 111, 109}));

    MAX_LIVE.current = -1;
    gf_trimToMaxLive();
    EXPECT_EQ(g_removalQueue.size(), 3u);
}

// An aircraft first seen on the ground at the park airport, whose A1 lies where the ground
// report stands.
class StandStart : public CreationDecision {
protected:
    void SetUp() override
    {
        CreationDecision::SetUp();
        LOG.current = true;
        // With the user check on the ground off, a user near the stand does not get the aircraft
        // HELD, and the refusals below come from the stand. It has to follow the base SetUp, which
        // switches the check on.
        COLLISION_USER_GND.current = false;
        const TrafficRecord record = gf_groundRecord();
        ParkPos& stand = g_parkStands.emplace_back(
            "A1", std::vector<ParkOption>{},
            StandPosition{record.sample.lat, record.sample.lon, 90 * radiansPerDegree}, 20.0,
            false, false, false);
        stand.number = 1;
        const std::lock_guard lock(parkAirportMutex);
        currentParkAirport = ParkAirportInUse{"EDDF", 50.0333, 8.5706, 364, "FRA"};
    }
    void TearDown() override
    {
        gf_leaveParkAirport();
        placeUser({}, false);
        EngineTest::TearDown();
    }

    // The ground report standing, then either standing again or taxiing off at 10 kt.
    static LiveAircraft& firstSeen(bool moving)
    {
        TrafficRecord record = gf_groundRecord();
        LiveAircraft& aircraft = g_liveAircraft.emplace_back(gf_liveAircraft(record));
        PositionSample second = record.sample;
        // Due 500 ticks later at the same place, the second report marks a standing aircraft; 0.05
        // NM (93 m) further north at 10 kt it makes a taxiing one.
        second.dueTick += 500;
        if (moving) {
            const GeoPosition next = lf_north({second.lat, second.lon}, 0.05);
            second.lat = next.lat;
            second.lon = next.lon;
            second.groundSpeed = 10;
        }
        aircraft.addSample(second);
        g_trafficTick = aircraft.stream.front().dueTick - decisionTicks;
        return aircraft;
    }
};

TEST_F(StandStart, AnAircraftStandingOnAStandIsCreatedParkedThere)
{
    LiveAircraft& parked = firstSeen(false);
    parked.stream.front().lat += 0.00005; // 5.6 m off the stand's centre
    // Kept equal to the front, since a difference between the samples would look like movement.
    parked.stream[1].lat = parked.stream.front().lat;
    EXPECT_EQ(lf_decide(parked), Outcome::PREPARED);
    EXPECT_EQ(parked.phase, MovementPhase::PARKED);
    EXPECT_EQ(parked.standId, 1);
    EXPECT_EQ(parked.standPosition.lat, g_parkStands[0].latitude);
    // The two samples are replaced with one at the stand's centre, 5.6 m from where the aircraft
    // reported.
    ASSERT_EQ(parked.stream.size(), 1u);
    EXPECT_EQ(parked.stream.front().lat, g_parkStands[0].latitude) << "placed at the stand";
    EXPECT_TRUE(parked.stream.front().stationary);
    EXPECT_DOUBLE_EQ(parked.pose.heading, 90 * radiansPerDegree);
    EXPECT_TRUE(g_parkStands[0].liveOccupied);
    EXPECT_GT(parked.lastStandReportTime, 0);
    ASSERT_EQ(g_parkStands[0].options.size(), 1u) << "learned as occupancy";
    EXPECT_EQ(g_parkStands[0].options[0].registration, "D-AIPA");
}

TEST_F(StandStart, TheReservedTheUsersOrAClaimedStandRefusesTheCreation)
{
    const struct {
        const char* name;
        std::function<void()> arrange;
    } cases[] = {
        {"the reserved stand",
         [] {
             const std::lock_guard lock(parkAirportMutex);
             g_reservedStand = "A1";
         }},
        {"the user's stand",
         [] {
             placeUser({50.0333, 8.5706}, true);
             const std::lock_guard lock(userStateGuard);
             latestUserState.latitude = 50.0333;
             latestUserState.longitude = 8.5706;
         }},
        {"another live aircraft whose data still arrives there",
         [] {
             LiveAircraft& other = g_liveAircraft.emplace_back(
                 gf_liveAircraft(gf_groundRecord(0x484001), SimObjectState::IN_SIM, 40));
             other.callsign = "BAW1";
             other.phase = MovementPhase::PARKED;
             other.standId = 1;
             // The claim is found through this aircraft: the stand's liveOccupied flag is not set
             // here and is still false after the decision.
             other.standDataLive = true;
         }},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        g_liveAircraft.clear();
        // Added before the arrange step, so it stays at the front when a case appends a second
        // aircraft.
        firstSeen(false);
        test.arrange();
        EXPECT_EQ(lf_decide(g_liveAircraft.front()), Outcome::ERASED);
        EXPECT_EQ(g_liveAircraft.front().standId, 0);
        EXPECT_FALSE(g_parkStands[0].liveOccupied);
        {
            // A reservation left in place would refuse the following cases too and hide whether
            // their own cause does. The braces release the lock before placeUser runs.
            const std::lock_guard lock(parkAirportMutex);
            g_reservedStand.clear();
        }
        placeUser(userAtStand, true);
    }
}

TEST_F(StandStart, ATaxiingStartAndAStandingOneWithoutAStand)
{
    LiveAircraft& taxiing = firstSeen(true);
    EXPECT_EQ(lf_decide(taxiing), Outcome::PREPARED);
    EXPECT_EQ(taxiing.phase, MovementPhase::TAXI);
    // The front sample lies right on A1, yet a taxiing start gets no stand.
    EXPECT_EQ(taxiing.standId, 0);

    g_liveAircraft.clear();
    g_parkStands[0].latitude += 0.001; // 111 m away
    LiveAircraft& waiting = firstSeen(false);
    // The aircraft gives up one of its two samples and stays NEW, so it can be decided again.
    EXPECT_EQ(lf_decide(waiting), Outcome::HELD) << "until its stand shows";
    EXPECT_EQ(waiting.phase, MovementPhase::NEW);
}

} // namespace
