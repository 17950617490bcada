// The park airport tick: the choice on the ground and in the air, the load with the user's stand
// reserved and soft learning decided, a failed load, the leave, and the removal of everything
// parked.

#include "parking/park_airport_choice.h"

#include "feed/traffic_reader.h"
#include "parking/real_learning.h"
#include "startup/startup_config.h"
#include "tests/parking/parking_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace {

using testing_support::readLines;
using testing_support::writeFile;

constexpr double metresPerDegree = 1852.0 * 60.0;

// An airport file in my_thirdparty: count stands 111 m apart northwards from the position,
// named B1, B2 ..., and the given real quality.
void lf_placeAirportFile(const std::string& icao, const GeoPosition& first, int count,
                         int32_t realQuality = 80)
{
    // The text has three top-level blocks: meta, parameters and parkpositions. Stands are the
    // varying part, along with the real quality, which the soft learning test changes.
    std::string text = "<?xml version=\"1.0\"?>\n<meta>\n"
                       "\t<info name=\"author\" value=\"Morvane\" />\n"
                       "\t<info name=\"version\" value=\"10.8.2\" />\n"
                       "\t<info name=\"date\" value=\"Jan 5 2025\" />\n</meta>\n<parameters>\n"
                       "\t<parameter name=\"airport_name\" value=\"Test Field\" />\n"
                       "\t<parameter name=\"publisher\" value=\"stock\" />\n"
                       "\t<parameter name=\"altitude\" value=\"-11\" />\n";
    text += fmt::format("\t<parameter name=\"Qf_real\" value=\"{}\" />\n", realQuality);
    text += "</parameters>\n<parkpositions>\n";
    // A step of 0.001 degrees of latitude is 0.06 nautical miles, or 111 m, so stands with a
    // radius of 20 do not overlap. Ids start at 1: the stand at i = 6 is B7.
    for (int i = 0; i < count; ++i)
        text += fmt::format("\t<parkpos id=\"B{}\" latitude=\"{:.6f}\" longitude=\"{:.6f}\" "
                            "heading=\"0\" radius=\"20\" />\n",
                            i + 1, first.lat + i * 0.001, first.lon);
    // The file is named after the airport code, so placing the same airport again puts new
    // contents in the same file.
    writeFile(paths::myThirdparty / (icao + ".xml"), text + "</parkpositions>\n");
}

std::string lf_parkAirportCode()
{
    // The code is read under the mutex that guards the park airport, and the caller gets a copy.
    const std::lock_guard lock(parkAirportMutex);
    return currentParkAirport.icao;
}

// Drives gf_parkAirportTick with a user aircraft placed by hand. The work is spread over ticks:
// one chooses the airport, the next loads it, and later ones decide whether it is kept.
class ParkAirportChoice : public parking_test::ParkingTest {
protected:
    ParkAirportChoice()
    {
        // No download server: the stock archive holds nothing.
        const auto served = folders.root() / "served";
        std::filesystem::create_directories(served / "downloads");
        // A file address keeps the tests off the network; a download finds an empty folder and
        // fails. The last argument replaces a value that is already set.
        setenv("MORVANE_DOWNLOAD_BASE", ("file://" + served.string()).c_str(), 1);
        // The rows of the tests in the air are laid around these two limits, 20 nautical miles and
        // a height of 18000.
        AIRPORT_RANGE.current = 20;
        AIRPORT_HEIGHT.current = 18000;
        DESTINATION.assign("");
        // Starts switched on, so that a load which forbids soft learning shows up as a change.
        LEARN_SOFT.current = true;
        parkingBusy = false;
        parkingParametersChanged = false;
    }
    // The environment belongs to the whole process and would otherwise reach the tests that
    // follow.
    ~ParkAirportChoice() override { unsetenv("MORVANE_DOWNLOAD_BASE"); }

    // The tick gets its view of the user from three places: the stored position and height, the
    // ground flag, and the flag that ground information has arrived. All three are set together
    // here.
    static void placeUser(const GeoPosition& position, bool onGround, double height = 0)
    {
        UserAircraftState user;
        user.latitude = position.lat;
        user.longitude = position.lon;
        user.altitudeAboveGround = height;
        gf_storeUserAircraft(user);
        userOnGround = onGround;
        groundInfoReceived = true;
    }

    // Two ticks: the choice, then the load.
    static void chooseAndLoad(bool announce = false)
    {
        // The announcement is passed to the first tick alone, since that is the one that chooses.
        gf_parkAirportTick(announce);
        gf_parkAirportTick(false);
    }
};

TEST_F(ParkAirportChoice, OnTheGroundTheAirportIsChosenLoadedAndTheUserStandReserved)
{
    const GeoPosition eham{52.3086, 4.7639};
    lf_placeAirportFile("EHAM", eham, 8);
    // Six steps north of the first stand, which is exactly where lf_placeAirportFile puts B7.
    const GeoPosition b7{eham.lat + 6 * 0.001, eham.lon};
    placeUser(b7, true);

    // The first tick chooses the airport, locks the controls and starts collecting callsigns, but
    // loads nothing yet.
    gf_parkAirportTick(true);
    EXPECT_EQ(lf_parkAirportCode(), "EHAM");
    EXPECT_EQ(logCount("User aircraft on the ground at EHAM"), 1);
    EXPECT_EQ(logCount("The park airport is EHAM (AMS)"), 1);
    EXPECT_TRUE(parkingBusy) << "the controls are locked until the plan is made";
    EXPECT_TRUE(trafficReader.collectCallsigns);
    EXPECT_FALSE(parkingActive) << "loaded at the next tick";
    // Stands in for a callsign heard between the two ticks. The load moves it into g_seenCallsigns
    // and empties the collection.
    trafficReader.callsignsSeen.insert("KLM1"); // heard live until the load

    gf_parkAirportTick(false);
    EXPECT_FALSE(parkingBusy);
    EXPECT_TRUE(parkingActive);
    EXPECT_FALSE(trafficReader.collectCallsigns);
    EXPECT_EQ(g_seenCallsigns, (std::set<std::string, std::less<>>{"KLM1"}));
    EXPECT_TRUE(trafficReader.callsignsSeen.empty());
    EXPECT_EQ(g_parkStands.size(), 8U);
    EXPECT_TRUE(windowState.parkAirportShown);
    {
        const std::lock_guard lock(windowState.statusMutex);
        EXPECT_EQ(windowState.parkAirportName, "Test Field");
    }
    {
        // The inner braces end the lock before lf_parkAirportCode takes the same mutex again
        // further down.
        const std::lock_guard lock(parkAirportMutex);
        EXPECT_EQ(g_reservedStand, "B7");
    }
    EXPECT_TRUE(windowState.reservedStandFound);
    ASSERT_FALSE(g_parkAirports.empty());
    EXPECT_EQ(g_parkAirports.front().icao, "EHAM");
    // The reserved stand is stored behind the airport code in the user's list.
    EXPECT_EQ(readLines(paths::myParkAirports), (std::vector<std::string>{"EHAM,B7"}));

    // A third tick does not choose again: the airport stays and its log line is still there once.
    gf_parkAirportTick(false);
    EXPECT_EQ(lf_parkAirportCode(), "EHAM") << "kept on the ground";
    EXPECT_EQ(logCount("User aircraft on the ground at EHAM"), 1);
}

TEST_F(ParkAirportChoice, OnTheGroundWithoutAnAirportFileNothingIsChosen)
{
    // LFPG is known as an airport but has no file here, so the log names it. At the second
    // position no airport is near, and the message has no code.
    placeUser({49.0097, 2.5478}, true);
    gf_parkAirportTick(false);
    EXPECT_EQ(lf_parkAirportCode(), "");
    EXPECT_EQ(logCount("User aircraft on the ground at LFPG, no airport file found"), 1);

    placeUser({10.0, 10.0}, true);
    gf_parkAirportTick(false);
    EXPECT_EQ(logCount("User aircraft on the ground, no airport in sight"), 1);
}

TEST_F(ParkAirportChoice, InTheAirTheFrontAirportIsChosenWithinRangeAndHeight)
{
    // One minute of latitude is one nautical mile, so milesNorth / 60 gives the offset in degrees.
    // The height limit itself still counts as inside: 18000 is accepted and 18001 is not.
    const GeoPosition eham{52.3086, 4.7639};
    lf_placeAirportFile("EHAM", eham, 3);
    const struct {
        const char* label;
        double milesNorth;
        double height;
        bool chosen;
    } cases[] = {
        {"19.9 nm at the height limit", 19.9, 18000, true},
        {"20.1 nm", 20.1, 1000, false},
        {"too high", 5, 18001, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // In the air the candidate is the front of this list, not the nearest airport of the
        // directory. Writing and reading it again gives every round the same start.
        writeFile(paths::myParkAirports, "EHAM\n");
        ASSERT_TRUE(gf_readParkAirports());
        placeUser({eham.lat + c.milesNorth / 60.0, eham.lon}, false, c.height);
        // A new log for the round, so the count below sees just its own lines.
        reopenLog();
        gf_parkAirportTick(false);
        EXPECT_EQ(lf_parkAirportCode(), c.chosen ? "EHAM" : "");
        EXPECT_EQ(logCount(fmt::format("EHAM in sight at {:.1f} nm", c.milesNorth)),
                  c.chosen ? 1 : 0);
        // The second tick would do the load; where nothing was chosen, the parking must stay
        // inactive.
        gf_parkAirportTick(false);
        EXPECT_EQ(parkingActive, c.chosen);
        // Leaves the airport again, so that the next round has to make its own choice.
        gf_removeAllParked();
    }
}

// A failed load leaves no park airport, and MAX_LIVE is the user's own again.
TEST_F(ParkAirportChoice, AFailedLoadResetsTheParkAirport)
{
    writeFile(paths::myParkAirports, "EGLL\n");
    ASSERT_TRUE(gf_readParkAirports());
    // Five miles north of EGLL and well below the height limit, so the choice succeeds. No file
    // was placed for EGLL, and in the air this comes out at the load; on the ground a missing file
    // already prevents the choice.
    placeUser({51.4775 + 5.0 / 60.0, -0.4614}, false, 3000);
    configuredMaxLive = 80;
    MAX_LIVE.current = 80;

    gf_parkAirportTick(false);
    ASSERT_EQ(lf_parkAirportCode(), "EGLL");
    // Differs from the configured 80, so the value after the failed load shows that it was put
    // back.
    MAX_LIVE.current = 25; // as a learned file may set it
    gf_parkAirportTick(false);
    EXPECT_EQ(logCount("EGLL not found"), 1);
    EXPECT_EQ(lf_parkAirportCode(), "");
    EXPECT_FALSE(parkingActive);
    EXPECT_EQ(MAX_LIVE.current, 80);

    // The failure is not remembered, so a tick in the same position picks EGLL again.
    gf_parkAirportTick(false);
    EXPECT_EQ(lf_parkAirportCode(), "EGLL") << "the choice repeats";
}

TEST_F(ParkAirportChoice, TheParkAirportIsLeftOnlyInTheAirOutOfRangeOrForANearerOne)
{
    // Positions exact in binary, so that the two airports lie exactly as far from the user.
    airportDirectory.airports = {{"EHAM", "AMS", 52.375, 4.75, -11},
                                 {"EHRD", "RTM", 52.625, 4.75, -15},
                                 {"EHLE", "", 52.6, 4.75, -15}};
    lf_placeAirportFile("EHAM", {52.375, 4.75}, 3);
    // At latitude 52.5 EHAM and EHRD are both 0.125 degrees away, and a tie is enough to leave.
    // EHLE is nearer with 0.1. At 52.49 EHAM is 0.115 away and EHRD 0.135, so the airport is kept.
    // 21 miles exceeds the range of 20, and 18500 exceeds the height. On the ground even 40 miles
    // changes nothing.
    const struct {
        const char* label;
        const char* front;
        double userLatitude;
        bool onGround;
        double height;
        bool left;
    } cases[] = {
        {"another airport as near", "EHRD", 52.5, false, 3000, true},
        {"another airport nearer", "EHLE", 52.5, false, 3000, true},
        {"another airport farther", "EHRD", 52.49, false, 3000, false},
        {"the park airport in front", "EHAM", 52.5, false, 3000, false},
        {"out of range", "EHAM", 52.375 + 21.0 / 60.0, false, 3000, true},
        {"above the height", "EHAM", 52.4, false, 18500, true},
        {"far away on the ground", "EHAM", 52.375 + 40.0 / 60.0, true, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        g_parkAirports.clear();
        // Each round first gets EHAM by standing on it, before the user is moved to the position
        // of the row.
        placeUser({52.375, 4.75}, true);
        chooseAndLoad();
        ASSERT_TRUE(parkingActive);
        // The load put EHAM into the list. It is replaced by the airport of the row, which is the
        // one compared with the park airport.
        g_parkAirports.clear();
        g_parkAirports.push_back({c.front, "", 0, 0, 0});
        // The entry was made with zeros for its position, which would spoil the distance. All
        // codes of the table are in the directory set above, so the lookup finds them.
        const auto airport = gf_findAirport(c.front);
        g_parkAirports.front().latitude = airport->latitude;
        g_parkAirports.front().longitude = airport->longitude;
        DESTINATION.assign("EHRD"); // the list keeps its order
        placeUser({c.userLatitude, 4.75}, c.onGround, c.height);
        gf_parkAirportTick(false);
        EXPECT_EQ(lf_parkAirportCode().empty(), c.left);
        EXPECT_EQ(parkingActive, !c.left);
        // The tick may not reorder the list, or another airport would have been compared.
        EXPECT_EQ(g_parkAirports.front().icao, c.front);
        DESTINATION.assign("");
        // In the rows where the airport was kept it is still loaded and must go before the next
        // round.
        gf_removeAllParked();
    }
}

TEST_F(ParkAirportChoice, SoftLearningIsAllowedWhereTheRealOccupancyIsThin)
{
    // Either reason is enough: fewer than 20 stands, or a real quality below 45. With 19 stands a
    // quality of 80 is no obstacle; with 20 stands 44 still allows it and 45 does not.
    const struct {
        int stands;
        int32_t quality;
        bool allowed;
    } cases[] = {{19, 80, true}, {20, 44, true}, {20, 45, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stands << " stands, quality " << c.quality);
        lf_placeAirportFile("EHAM", {52.3086, 4.7639}, c.stands, c.quality);
        // Set again in each round, because a load that forbids soft learning switches the setting
        // off.
        LEARN_SOFT.current = true;
        parkingParametersChanged = false;
        placeUser({52.3086, 4.7639}, true);
        chooseAndLoad();
        ASSERT_TRUE(parkingActive);
        EXPECT_EQ(g_softLearningAllowed, c.allowed);
        EXPECT_EQ(LEARN_SOFT.current, c.allowed);
        // Switching the setting off counts as a changed parameter, which on leaving the airport is
        // a reason to save the learned file.
        EXPECT_EQ(parkingParametersChanged, !c.allowed);
        gf_removeAllParked();
    }
}

TEST_F(ParkAirportChoice, RemovingAllParkedTakesStaticAndStandingLiveAircraftAway)
{
    lf_placeAirportFile("EHAM", {52.3086, 4.7639}, 3);
    placeUser({52.3086, 4.7639}, true);
    chooseAndLoad();
    ASSERT_TRUE(parkingActive);
    g_staticAircraft = {parking_test::staticAircraft("KLM1*", 1, 1)};
    // One aircraft for each phase, all on stand 2. The list grows by one per round, so the first
    // argument runs from 20000 to 20003 and the object ids from 51 to 54.
    for (const MovementPhase phase : {MovementPhase::PARKED, MovementPhase::TAXI,
                                      MovementPhase::AIRBORNE, MovementPhase::INTO_STAND}) {
        g_liveAircraft.push_back(
            parking_test::liveAircraft(20000 + g_liveAircraft.size(), "KLM2"));
        g_liveAircraft.back().phase = phase;
        g_liveAircraft.back().standId = 2;
        g_liveAircraft.back().objectId = 50 + g_liveAircraft.size();
    }
    // MAX_LIVE differs from the configured -1, so the last check can tell that the removal
    // restored it.
    configuredMaxLive = -1;
    MAX_LIVE.current = 40;

    gf_removeAllParked();
    EXPECT_EQ(g_staticAircraft[0].simState, SimObjectState::REMOVE_REQUESTED);
    // Follows the order of the phases above: parked and taxiing aircraft go, those in the air or
    // moving into a stand stay.
    const std::vector<bool> removed{true, true, false, false};
    for (std::size_t i = 0; i < removed.size(); ++i) {
        SCOPED_TRACE(i);
        // Aircraft are marked for removal and stay in the list, so the positions still match. A
        // removed one gives up its stand, and the others keep stand 2.
        const LiveAircraft& aircraft = g_liveAircraft[i];
        EXPECT_EQ(aircraft.simState == SimObjectState::REMOVE_REQUESTED, removed[i]);
        EXPECT_EQ(aircraft.standId, removed[i] ? 0 : 2);
    }
    EXPECT_EQ(lf_parkAirportCode(), "");
    EXPECT_FALSE(parkingActive);
    // With the airport left, its stands are dropped as well, so the stand id that the remaining
    // aircraft keep has no loaded stand behind it.
    EXPECT_TRUE(g_parkStands.empty());
    EXPECT_FALSE(windowState.parkAirportShown);
    EXPECT_EQ(MAX_LIVE.current, -1);
}

} // namespace
