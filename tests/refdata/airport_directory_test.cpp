/*
 * Exercises reading the airport list, finding airports and their names, and choosing the closest
 * airport with regard to its stands. The directory tests put their XML under input, call the
 * global read functions and then check the global airportDirectory, the returned values or the log
 * text. StandTable takes the place of the stand search, so stand distances are set by hand. Log
 * lines are checked at the end of a test, because gf_closedLogText closes the log.
 */
#include "refdata/airport_directory.h"

#include <map>
#include <string>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "foundation/geometry.h"
#include "foundation/log.h"
#include "tests/refdata/dbase_fixture.h"
#include "tests/support/test_support.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class AirportDirectoryTest : public ::testing::Test {
protected:
    // The directory is read once per process: each test is a process's first read.
    AirportDirectoryTest()
    {
        // A directory marked as loaded is not read again, so the global left by an earlier test
        // would keep this test's file from being read.
        airportDirectory = AirportDirectory{};
        std::filesystem::create_directories("input");
        gf_openLog();
    }
    // Runs also after gf_closedLogText has closed the log. The folders member is destroyed only
    // after this body, so the log is closed while folders still exists.
    ~AirportDirectoryTest() override { gf_closeLog(); }

    static void writeAirports(const std::string& elements)
    {
        testing_support::writeFile("input/airports_msfs.xml",
                                   "<?xml version=\"1.0\"?>\n<airports>" + elements +
                                       "</airports>");
    }

    static std::string airport(const std::string& code, double lat, double lon,
                               const std::string& iata = "")
    {
        return fmt::format(R"(<airport alt="100.5" lat="{}" lon="{}" iata="{}" code="{}"/>)", lat,
                           lon, iata, code);
    }

    // Catches vtm::UserErrorException alone, so an exception of another type fails the test
    // instead of giving a text.
    static std::string failureOfRead()
    {
        try {
            gf_readAirports();
        } catch (const vtm::UserErrorException& error) {
            return error.what();
        }
        return "no failure";
    }

    testing_support::ProgramFolders folders;
};

// A position one NM north of (0, 0) per NM given: on the sphere of the distance function one
// minute of latitude is one nautical mile.
GeoPosition lf_north(double nm) { return {nm / 60.0, 0.0}; }

TEST_F(AirportDirectoryTest, ReadsSortedOnceAndFindsByCode)
{
    // The codes are out of order, with a foreign element between them: three airports must come
    // back as EDDF, EDFE, LOWW.
    writeAirports(airport("LOWW", 48.1103, 16.5697, "VIE") +
                  airport("EDDF", 50.0333, 8.5706, "FRA") + "<runway/>" +
                  airport("EDFE", 49.9608, 8.6436));
    ASSERT_TRUE(gf_readAirports());
    ASSERT_EQ(airportDirectory.airports.size(), 3u);
    EXPECT_EQ(airportDirectory.airports[0].code, "EDDF");
    EXPECT_EQ(airportDirectory.airports[2].code, "LOWW");
    EXPECT_FLOAT_EQ(static_cast<float>(airportDirectory.airports[0].altitude), 100.5f);
    EXPECT_TRUE(airportDirectory.loaded);

    const auto found = gf_findAirport("LOWW");
    ASSERT_TRUE(found);
    EXPECT_DOUBLE_EQ(found->latitude, 48.1103);
    EXPECT_EQ(found->iata, "VIE");
    // Lookup is case-sensitive, and an empty code finds nothing.
    EXPECT_FALSE(gf_findAirport("loww"));
    EXPECT_FALSE(gf_findAirport(""));

    // A second read does not read the file again.
    writeAirports(airport("KJFK", 40.6398, -73.7789));
    EXPECT_TRUE(gf_readAirports());
    EXPECT_EQ(airportDirectory.airports.size(), 3u);
    EXPECT_THAT(refdata_test::gf_closedLogText(),
                HasSubstr("3 airports read from \"input/airports_msfs.xml\""));
}

TEST_F(AirportDirectoryTest, BadFilesAreError88)
{
    // Nothing has been written yet, so this is the missing file. The next case is well-formed XML
    // with another root element, which gives a different text.
    EXPECT_THAT(failureOfRead(), HasSubstr("88: input/airports_msfs.xml not loaded "));
    testing_support::writeFile("input/airports_msfs.xml", "<?xml version=\"1.0\"?><places/>");
    EXPECT_EQ(failureOfRead(), "88: input/airports_msfs.xml not found");
    // A missing lon gives the same text as an empty lat. 1e60 fits a double but not a float, so
    // its stof text shows that altitude is converted as a float, while latitude and longitude go
    // through stod.
    const struct {
        std::string element;
        std::string text;
    } cases[] = {
        {R"(<airport alt="1" lat="" lon="1" code="X"/>)", "88: invalid stod argument"},
        {R"(<airport alt="1" lat="1" code="X"/>)", "88: invalid stod argument"},
        {R"(<airport alt="1" lat="1" lon="1e999" code="X"/>)", "88: stod argument out of range"},
        {R"(<airport alt="x" lat="1" lon="1" code="X"/>)", "88: invalid stof argument"},
        {R"(<airport alt="1e60" lat="1" lon="1" code="X"/>)", "88: stof argument out of range"},
    };
    for (const auto& c : cases) {
        // A good EDDF entry stands before the bad one, so the empty list below shows that a failed
        // read keeps none of its entries. loaded stays false, which lets the next read try again.
        writeAirports(airport("EDDF", 50.0333, 8.5706) + c.element);
        EXPECT_EQ(failureOfRead(), c.text) << c.element;
        EXPECT_FALSE(airportDirectory.loaded);
        EXPECT_TRUE(airportDirectory.airports.empty());
    }
    // After the file is mended the next read holds each airport once.
    writeAirports(airport("EDDF", 50.0333, 8.5706) +
                  R"(<airport alt=" 12abc" lat=" 1.5x" lon="2"/>)");
    // Conversion skips leading blanks and stops at the first character that cannot belong to a
    // number: " 12abc" gives 12 and " 1.5x" gives 1.5. The element without a code is kept with an
    // empty code, which sorts before EDDF.
    ASSERT_TRUE(gf_readAirports());
    ASSERT_EQ(airportDirectory.airports.size(), 2u);
    EXPECT_EQ(airportDirectory.airports[0].code, "");
    EXPECT_DOUBLE_EQ(airportDirectory.airports[0].latitude, 1.5);
    EXPECT_EQ(airportDirectory.airports[0].altitude, 12.0);
}

TEST_F(AirportDirectoryTest, NamesFirstEntryWins)
{
    EXPECT_FALSE(gf_readAirportNames()) << "a missing file is no error";
    testing_support::writeFile(
        "input/airports_msfs_names.xml",
        R"(<AirportNames><airport name="Frankfurt" ICAO="EDDF"/>)"
        R"(<airport name="Other" ICAO="EDDF"/><airport name="Wien" ICAO="LOWW"/></AirportNames>)");
    EXPECT_TRUE(gf_readAirportNames());
    // Three entries with two codes leave two names, and the log counts the names kept. The first
    // call logged 0 and did not stop the second from reading.
    EXPECT_EQ(airportDirectory.names.size(), 2u);
    EXPECT_EQ(airportDirectory.names.at("EDDF"), "Frankfurt");
    const std::string log = refdata_test::gf_closedLogText();
    EXPECT_THAT(log, HasSubstr("0 airport names read from \"input/airports_msfs_names.xml\""));
    EXPECT_THAT(log, HasSubstr("2 airport names read from \"input/airports_msfs_names.xml\""));
}

TEST(AirportDisplayName, CodeWithIata)
{
    EXPECT_EQ(gf_airportDisplayName({"EDDF", "FRA", 0, 0, 0}), "EDDF (FRA)");
    EXPECT_EQ(gf_airportDisplayName({"EDFE", "", 0, 0, 0}), "EDFE");
    EXPECT_EQ(gf_airportDisplayName({"", "XYZ", 0, 0, 0}), "? (XYZ)");
    EXPECT_EQ(gf_airportDisplayName({"", "", 0, 0, 0}), "?");
}

// Stand distances (NM) per airport code, with the stand's id.
struct StandTable {
    std::map<std::string, std::pair<double, std::string>> stands;
    int asked = 0;

    // The returned function holds a pointer to this table, so the table must outlive it. A code
    // without an entry gives 100 NM and leaves standId as it was.
    ClosestStandQuery query()
    {
        return [this](const Airport& airport, const GeoPosition&, std::string& standId) {
            ++asked;
            const auto found = stands.find(airport.code);
            if (found == stands.end())
                return 100.0;
            standId = found->second.second;
            return found->second.first;
        };
    }
};

TEST_F(AirportDirectoryTest, ClosestAirportWithItsNeighbourRule)
{
    // Walked in code order: AAAA 3 NM, BBBB 1 NM from the position; CCCC 4 NM, DDDD 8 NM.
    writeAirports(airport("BBBB", lf_north(1).lat, 0) + airport("AAAA", lf_north(-3).lat, 0) +
                  airport("DDDD", lf_north(8).lat, 0));
    ASSERT_TRUE(gf_readAirports());
    const GeoPosition position{0, 0};

    StandTable noStands;
    auto closest = gf_closestAirport(position, noStands.query());
    ASSERT_TRUE(closest);
    EXPECT_EQ(closest->code, "BBBB") << "both have no stand file: the closest stays";

    // 0.01 NM is 18.52 m, logged as 19 meters. That is less than the 0.5 NM of the stand at BBBB,
    // so the neighbour wins although it is 3 NM away and BBBB only 1 NM.
    StandTable standsAtA{{{"AAAA", {0.01, "GATE A1"}}, {"BBBB", {0.5, "B7"}}}};
    closest = gf_closestAirport(position, standsAtA.query());
    ASSERT_TRUE(closest);
    EXPECT_EQ(closest->code, "AAAA");

    // Equal stand distances keep the closest airport; the neighbour's stand must be strictly
    // nearer.
    StandTable equal{{{"AAAA", {0.2, "A1"}}, {"BBBB", {0.2, "B1"}}}};
    EXPECT_EQ(gf_closestAirport(position, equal.query())->code, "BBBB");

    const std::string log = refdata_test::gf_closedLogText();
    EXPECT_THAT(log, HasSubstr("Airport BBBB is closest, neighbour is AAAA"));
    EXPECT_THAT(log, HasSubstr("Airport BBBB is closest, but stand GATE A1 at neighbouring airport "
                               "AAAA is closest at 19 meters ..."));
}

TEST_F(AirportDirectoryTest, NeighbourIsTheFormerClosestNotTheSecondNearest)
{
    // In code order AAAA (4 NM) is the closest at first, then BBBB (1 NM) replaces it and AAAA
    // becomes the neighbour. CCCC at 2 NM is nearer than AAAA but never was the closest, so its
    // stand at 0.001 NM does not count.
    writeAirports(airport("AAAA", lf_north(4).lat, 0) + airport("BBBB", lf_north(1).lat, 0) +
                  airport("CCCC", lf_north(-2).lat, 0));
    ASSERT_TRUE(gf_readAirports());
    StandTable stands{{{"AAAA", {0.01, "A1"}}, {"CCCC", {0.001, "C1"}}, {"BBBB", {1, "B1"}}}};
    EXPECT_EQ(gf_closestAirport({0, 0}, stands.query())->code, "AAAA");
    EXPECT_THAT(refdata_test::gf_closedLogText(),
                HasSubstr("Airport BBBB is closest, neighbour is AAAA"));
}

TEST_F(AirportDirectoryTest, NoAirportWithinFiveNm)
{
    writeAirports(airport("AAAA", lf_north(5.2).lat, 0) + airport("BBBB", lf_north(-7).lat, 0));
    ASSERT_TRUE(gf_readAirports());
    StandTable stands;
    EXPECT_FALSE(gf_closestAirport({0, 0}, stands.query()));
    EXPECT_EQ(stands.asked, 0);
    // Relies on the capital A: the line about the airports read is in lower case and does not
    // match.
    EXPECT_THAT(refdata_test::gf_closedLogText(), Not(HasSubstr("Airport ")));
}

TEST_F(AirportDirectoryTest, ShippedDirectoryLoads)
{
    for (const char* file : {"airports_msfs.xml", "airports_msfs_names.xml"})
        std::filesystem::copy_file(std::filesystem::path(MORVANE_SOURCE_DIR) / "runtime/input" /
                                       file,
                                   std::filesystem::path("input") / file);
    ASSERT_TRUE(gf_readAirports());
    ASSERT_TRUE(gf_readAirportNames());
    EXPECT_GE(airportDirectory.airports.size(), 60u);
    for (const char* code : {"EHAM", "EGLL", "LFPG", "EDDF", "KATL", "KJFK", "KORD", "CYYZ"}) {
        EXPECT_TRUE(gf_findAirport(code)) << code;
        EXPECT_TRUE(airportDirectory.names.contains(code)) << code;
    }
    EXPECT_EQ(gf_airportDisplayName(*gf_findAirport("EHAM")), "EHAM (AMS)");
    // An empty table gives 100 NM for each airport, so the distance to the airport decides.
    StandTable stands;
    // A stand at Frankfurt's terminal 1 and a point on Heathrow's northern runway.
    EXPECT_EQ(gf_closestAirport({50.0500, 8.5880}, stands.query())->code, "EDDF");
    EXPECT_EQ(gf_closestAirport({51.4775, -0.4614}, stands.query())->code, "EGLL");
    EXPECT_FALSE(gf_closestAirport({47.0, -30.0}, stands.query()));
}

} // namespace
