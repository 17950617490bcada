// The park airport list: the file's syntax rules as the read applies them, the airports of the
// my_thirdparty folder, the rewrite of the front entry, the destination at the front and the
// reserved stand moved by a re-read.

#include "parking/park_airport_list.h"

#include "tests/parking/parking_fixture.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace {

using parking_test::ParkingTest;
using testing_support::readLines;
using testing_support::writeFile;

// The part of a list entry that the tests compare. Position and distance stay out of it, so tests
// that need those look at g_parkAirports directly.
struct Listed {
    std::string icao;
    std::string reservedStand;
    friend bool operator==(const Listed&, const Listed&) = default;
};

// Keeps the order of g_parkAirports, so comparing the result also checks the order of the list.
std::vector<Listed> lf_listed()
{
    std::vector<Listed> listed;
    for (const ParkAirportEntry& entry : g_parkAirports)
        listed.push_back({entry.icao, entry.reservedStand});
    return listed;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Listed.
// A failed comparison then shows "EGLL,A12", or "EGLL," without a stand.
void PrintTo(const Listed& listed, std::ostream* out)
{
    *out << listed.icao << "," << listed.reservedStand;
}

class ParkAirportList : public ParkingTest {
protected:
    // Only places the file. The list in memory changes when the test calls a read or a check
    // afterwards.
    static void placeList(const std::string& content)
    {
        writeFile(paths::myParkAirports, content);
    }
    static std::vector<std::string> fileLines() { return readLines(paths::myParkAirports); }
};

TEST_F(ParkAirportList, ReadingFollowsTheSyntaxRules)
{
    // Each text in logged must be part of exactly one log line, and notLogged of none. A doubled
    // or malformed line is skipped and the read still returns true, while an unknown code makes it
    // return false, although the good lines around it are listed. Of two lines for one airport the
    // first counts: "EGLL,A12" then "EGLL" leaves stand A12.
    const struct {
        const char* label;
        std::optional<std::string> file; // none: no file
        std::vector<Listed> listed;
        bool result;
        std::vector<std::string> logged;
        const char* notLogged;
    } cases[] = {
        {"a double line", "EGLL,A12\nEGLL\n", {{"EGLL", "A12"}}, true,
         {"===> my_park_airports.txt:EGLL double, skipped",
          "1 park airport read from \"my_park_airports.txt\""},
         "wrong syntax"},
        {"three fields", "EHAM,A1,B2\r\nLFPG\r\n", {{"LFPG", ""}}, true,
         {"===> my_park_airports.txt:EHAM,A1,B2 wrong syntax, skipped"}, "unknown"},
        {"fields trimmed, codes exact", " EHAM , D4 \neham\nEGLL\n", {{"EHAM", "D4"}, {"EGLL", ""}},
         false, {"airport eham is unknown", "2 park airports read from"}, "double"},
        {"empty and blank lines", "EGLL,\n\n   \nLFPG\n", {{"EGLL", ""}, {"LFPG", ""}}, true,
         {"2 park airports read from \"my_park_airports.txt\""}, "unknown"},
        {"an empty file", "", {}, true, {}, "read from"},
        {"no file", std::nullopt, {}, true, {"airports/my_park_airports.txt not found"},
         "read from"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Without this the "no file" case would read the file of the case before it.
        std::filesystem::remove(paths::myParkAirports);
        if (c.file)
            placeList(*c.file);
        reopenLog();
        EXPECT_EQ(gf_readParkAirports(), c.result);
        // The list isn't cleared between cases, so this also shows that a read replaces the old
        // entries: the empty file must leave none of the two airports read just before.
        EXPECT_EQ(lf_listed(), c.listed);
        for (const std::string& line : c.logged)
            EXPECT_EQ(logCount(line), 1) << line;
        EXPECT_EQ(logCount(c.notLogged), 0);
    }
}

TEST_F(ParkAirportList, AirportFilesInMyThirdpartyAreAddedOnce)
{
    placeList("EGLL\n");
    // Of these names only EDDF and LFPG add an airport. EGLL is listed already, LFPG counts once
    // for its two files, and readme and KJFK aren't in the airport directory of the fixture.
    // Unlike an unknown code in the list file, they don't make the read return false.
    for (const char* name : {"EDDF.xml", "EGLL.xml", "LFPG.txt", "LFPG.xml", "readme.txt",
                             "KJFK.xml"})
        writeFile(paths::myThirdparty / name, "x");
    // A folder named after a known airport adds nothing; only files count.
    std::filesystem::create_directories(paths::myThirdparty / "EHAM");

    EXPECT_TRUE(gf_readParkAirports());
    std::vector<Listed> listed = lf_listed();
    ASSERT_EQ(listed.size(), 3U);
    EXPECT_EQ(listed[0], (Listed{"EGLL", ""})) << "the file's airports come first";
    // Directory iteration has no specified order, so the added airports are sorted before they are
    // compared. The first entry stays out of the sort because its place is part of the check.
    std::ranges::sort(listed.begin() + 1, listed.end(), {}, &Listed::icao);
    EXPECT_EQ(listed[1], (Listed{"EDDF", ""}));
    EXPECT_EQ(listed[2], (Listed{"LFPG", ""}));
    EXPECT_EQ(logCount("2 park airports added from my_thirdparty folder(-s) "), 1);
}

TEST_F(ParkAirportList, OnlyMoreThan3000AirportsAreWarnedAbout)
{
    for (const int count : {3000, 3001}) {
        SCOPED_TRACE(count);
        // Replaces the four airports of the fixture, and in the second round the codes of the
        // first, which would otherwise be in the directory twice.
        airportDirectory.airports.clear();
        std::string file;
        for (int i = 0; i < count; ++i) {
            // Counts in base 26 behind a fixed Q, so that no code repeats: i = 3000 gives 4, 11
            // and 10, which is "QELK". The casts are needed because braces don't allow narrowing
            // from int to char.
            const std::string code{'Q', static_cast<char>('A' + i / 676),
                                   static_cast<char>('A' + i / 26 % 26),
                                   static_cast<char>('A' + i % 26)};
            airportDirectory.airports.push_back({code, "", 50.0, 8.0, 0});
            file += code + "\n";
        }
        placeList(file);
        reopenLog();
        EXPECT_TRUE(gf_readParkAirports());
        EXPECT_EQ(g_parkAirports.size(), static_cast<std::size_t>(count));
        EXPECT_EQ(logCount("Warning: There are a lot of airports"), count > 3000 ? 1 : 0);
    }
}

TEST_F(ParkAirportList, WritingUpdatesOrAddsTheFrontEntryAndSortsTheFile)
{
    // An emptied stand leaves its comma ("EGLL,"), while a new airport without a stand is written
    // without one ("EHAM"). The line "EHAM , A1,B2" has too many fields for the read, yet the
    // write takes it as the line of EHAM and replaces it. "zz junk" comes last because lower case
    // sorts after upper case.
    const struct {
        const char* label;
        std::optional<std::string> file;
        ParkAirportEntry front;
        std::vector<std::string> written;
        std::string logged;
    } cases[] = {
        {"the reserved stand emptied", "EGLL,A12\n", {"EGLL", ""}, {"EGLL,"},
         "my_park_airports.txt:EGLL, updated stand"},
        {"a new airport", "EHAM\nEGLL,A12\n", {"LFPG", "K5"}, {"EGLL,A12", "EHAM", "LFPG,K5"},
         "my_park_airports.txt:LFPG,K5 new entry"},
        {"other lines kept, repeated ones dropped", "zz junk\nEHAM , A1,B2\nLFPG\nLFPG\n",
         {"EHAM", "C3"}, {"EHAM,C3", "LFPG", "zz junk"},
         "my_park_airports.txt:EHAM,C3 updated stand"},
        {"no file", std::nullopt, {"EHAM", ""}, {"EHAM"}, "my_park_airports.txt created with EHAM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::filesystem::remove(paths::myParkAirports);
        if (c.file)
            placeList(*c.file);
        reopenLog();
        // The list holds the front entry alone and no read comes first, so the other airports in
        // the expected lines can only come from the file itself.
        g_parkAirports = {c.front};
        gf_writeParkAirports();
        EXPECT_EQ(fileLines(), c.written);
        EXPECT_EQ(logCount(c.logged), 1) << c.logged;
    }
    // "EGLL," reads back as EGLL without a reserved stand.
    placeList("EGLL,\n");
    EXPECT_TRUE(gf_readParkAirports());
    EXPECT_EQ(lf_listed(), (std::vector<Listed>{{"EGLL", ""}}));
}

TEST_F(ParkAirportList, ADestinationGoesToTheFrontAndANewOneIntoTheFile)
{
    placeList("EGLL,A12\nEHAM,E3\n");
    ASSERT_TRUE(gf_readParkAirports());

    // EHAM moves from second to first place and keeps stand E3. The position passed here is
    // ignored, because the airport is already listed.
    gf_setDestinationAirport("EHAM", {1.0, 2.0});
    EXPECT_EQ(lf_listed(), (std::vector<Listed>{{"EHAM", "E3"}, {"EGLL", "A12"}}));
    EXPECT_DOUBLE_EQ(g_parkAirports.front().latitude, 52.3086) << "a listed airport keeps all";
    EXPECT_EQ(fileLines(), (std::vector<std::string>{"EGLL,A12", "EHAM,E3"})) << "not written";

    // LFPG isn't listed yet, so it takes the position passed here (latitude 49.0, not the 49.0097
    // of the directory), has no stand and is written to the file. The others move back in
    // unchanged order.
    gf_setDestinationAirport("LFPG", {49.0, 2.5});
    EXPECT_EQ(lf_listed(),
              (std::vector<Listed>{{"LFPG", ""}, {"EHAM", "E3"}, {"EGLL", "A12"}}));
    EXPECT_DOUBLE_EQ(g_parkAirports.front().latitude, 49.0);
    EXPECT_EQ(fileLines(), (std::vector<std::string>{"EGLL,A12", "EHAM,E3", "LFPG"}));
}

TEST_F(ParkAirportList, TheListSortsByDistanceAndItsFrontGivesTheRadiusDistance)
{
    const GeoPosition nearParis{49.0, 2.5};
    // An empty list gives 10000, so this check has to come before the read.
    EXPECT_EQ(gf_firstParkAirportDistanceNm(nearParis), 10000.0);
    placeList("EGLL\nEHAM\nLFPG\n");
    ASSERT_TRUE(gf_readParkAirports());
    gf_sortParkAirportsByDistance(nearParis);
    EXPECT_EQ(lf_listed(),
              (std::vector<Listed>{{"LFPG", ""}, {"EGLL", ""}, {"EHAM", ""}}));
    // LFPG lies 0.0097 degrees north (0.58 NM) and 0.0478 degrees east (about 1.88 NM at this
    // latitude), together 1.97 NM.
    EXPECT_NEAR(gf_firstParkAirportDistanceNm(nearParis), 1.97, 0.01);
    EXPECT_DOUBLE_EQ(g_parkAirports.front().distance, gf_firstParkAirportDistanceNm(nearParis));
}

// A re-read moves the loaded airport's reserved stand to the one the file now names, and removes
// what stands on the new one.
TEST_F(ParkAirportList, AReReadMovesTheReservedStand)
{
    parking_test::setParkAirport("EHAM");
    parking_test::loadStands({parking_test::stand("E3", 52.3086, 4.7639),
                              parking_test::stand("E4", 52.3090, 4.7645)});
    // The reservation is held twice, as a flag on the stand and as a name in g_reservedStand, and
    // the scene has to set both alike.
    g_parkStands[0].reserved = true;
    {
        // The mutex guards the name of the reserved stand; the block releases it before the calls
        // under test.
        const std::lock_guard lock(parkAirportMutex);
        g_reservedStand = "E3";
    }
    // Stands on number 2, which is E4, the stand about to be reserved.
    g_staticAircraft.push_back(parking_test::staticAircraft("KLM12*", 7, 2));
    groundInfoReceived = true;
    placeList("EHAM,E4\n");

    std::string message;
    ASSERT_TRUE(gf_checkParkAirports(true, message));
    EXPECT_EQ(message, "reserved stand changed from \"E3\" to \"E4\"");
    EXPECT_FALSE(g_parkStands[0].reserved);
    EXPECT_TRUE(g_parkStands[1].reserved);
    EXPECT_EQ(gf_reservedStandNumber(), 2);
    // The aircraft is only marked for removal and keeps its entry in the list.
    EXPECT_EQ(g_staticAircraft[0].simState, SimObjectState::REMOVE_REQUESTED);

    message.clear();
    ASSERT_TRUE(gf_checkParkAirports(true, message));
    EXPECT_EQ(message, "park airports and stands are okay");

    // The file asks for E3 again, but the unknown XXXX makes the whole check fail: neither the
    // reservation nor the caller's message changes.
    placeList("EHAM,E3\nXXXX\n");
    message = "kept";
    EXPECT_FALSE(gf_checkParkAirports(true, message));
    EXPECT_EQ(message, "kept");
    EXPECT_EQ(gf_reservedStandNumber(), 2) << "an unknown airport moves nothing";
}

} // namespace
