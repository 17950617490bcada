// The closest stand of an airport's file, local or archived, with the airport directory's
// choice between neighbours; and the publisher readers of generated files.

#include "airportdata/airport_file_queries.h"
#include "refdata/airport_directory.h"
#include "tests/airportdata/airport_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace {

namespace fs = std::filesystem;
using airport_testing::airportXml;
using testing_support::writeFile;

// Stand text at a number of NM north of 52°N 4.7°E.
std::string lf_standNorth(const char* id, double nm)
{
    // One NM along a meridian is a minute of latitude, so 0.5 NM gives 52 + 0.5 / 60 = 52.008333.
    // Six decimals round by at most 0.00003 NM, which stays within the 1e-4 the tests allow.
    return fmt::format(
        "<parkpos id=\"{}\" latitude=\"{:.6f}\" longitude=\"4.7\" radius=\"20\" />\n", id,
        52.0 + nm / 60.0);
}

// It has the same longitude as the stands of lf_standNorth, so the distance to a stand equals the
// number of NM passed there.
const GeoPosition origin{52.0, 4.7};

// The stands come from a file in my_thirdparty or from the served archive, and the distance comes
// back in NM with the stand's id in the reference argument. The archive and temporary folders of
// the base class are there for the download case.
class ClosestStand : public airport_testing::ServedArchive {
protected:
    static double closest(const char* code, std::string& standId)
    {
        // The airport record carries the same position as the origin, so the expected distances
        // come from the stands and not from the airport's own position.
        return gf_readDestApfForClosestStand({code, "", 52.0, 4.7, 0}, origin, standId);
    }
};

TEST_F(ClosestStand, TheNearestStandOfALocalFileFirstOnATie)
{
    // D7 comes first in the file but is farther away, so the order alone does not decide. E3 and
    // E5 are both at 0.2 NM, and the earlier one has to win.
    writeFile(paths::myThirdparty / "EHAM.xml",
              airportXml({{"altitude", "-11"}},
                         lf_standNorth("D7", 0.5) + lf_standNorth("E3", 0.2) +
                             lf_standNorth("E5", 0.2) + lf_standNorth("F2", 0.3)));
    std::string standId = "before";
    EXPECT_NEAR(closest("EHAM", standId), 0.2, 1e-4);
    EXPECT_EQ(standId, "E3");
}

TEST_F(ClosestStand, NoFileNoStandsOrOnlyFarStandsGive100)
{
    // The same variable goes through all four calls and must still read "before" at the end: a
    // call that finds no stand leaves the caller's id untouched.
    std::string standId = "before";
    EXPECT_EQ(closest("EHAM", standId), 100.0) << "no file at all";

    // 100 is also the upper limit of the search, so stands at 150 and 200 NM count as none, as
    // they would in a file of some other airport.
    writeFile(paths::myThirdparty / "EHAM.xml",
              airportXml({}, lf_standNorth("FAR", 150) + lf_standNorth("FARTHER", 200)));
    EXPECT_EQ(closest("EHAM", standId), 100.0) << "a wrong file";

    writeFile(paths::myThirdparty / "EHAM.xml", "<parameters />");
    EXPECT_EQ(closest("EHAM", standId), 100.0) << "no parkpositions";
    writeFile(paths::myThirdparty / "EHAM.xml", "<<");
    EXPECT_EQ(closest("EHAM", standId), 100.0) << "not XML";
    EXPECT_EQ(standId, "before");
}

TEST_F(ClosestStand, AnArchivedFileIsMeasuredAndItsCopyRemoved)
{
    serve("MSFS/archive/stock/EHAM.xml", airportXml({}, lf_standNorth("G4", 1.5)));
    // Taken after the file is served and before the call, so that a downloaded copy left in the
    // working folder would show as a difference.
    const auto before = entries(".");
    std::string standId;
    EXPECT_NEAR(closest("EHAM", standId), 1.5, 1e-4);
    EXPECT_EQ(standId, "G4");
    EXPECT_EQ(entries("."), before);
    // TMPDIR points to this folder for the length of the test, so a copy left among the temporary
    // files would show up here.
    EXPECT_TRUE(entries(temporaryFolder()).empty());
}

TEST_F(ClosestStand, DecidesBetweenNeighbouringAirports)
{
    // EHXB lies nearer to the position, but EHXA's file has a stand right there.
    airportDirectory.airports = {{"EHXA", "", 52.03, 4.7, 0}, {"EHXB", "", 52.01, 4.7, 0}};
    // By their directory positions EHXA is 1.8 NM away and EHXB 0.6 NM. By their stands it is 0.01
    // NM against 0.5 NM, which turns the choice round.
    writeFile(paths::myThirdparty / "EHXA.xml", airportXml({}, lf_standNorth("A1", 0.01)));
    writeFile(paths::myThirdparty / "EHXB.xml", airportXml({}, lf_standNorth("B1", 0.5)));
    const auto airport = gf_closestAirport(origin, gf_readDestApfForClosestStand);
    ASSERT_TRUE(airport);
    EXPECT_EQ(airport->code, "EHXA");
    // 0.01 NM is 18.52 metres, which the message rounds to 19.
    EXPECT_TRUE(logged("Airport EHXB is closest, but stand A1 at neighbouring airport EHXA is "
                       "closest at 19 meters ..."));
    // The directory is global and the fixture's destructors do not empty it.
    airportDirectory.airports.clear();
}

TEST_F(ClosestStand, PublisherAndTheNoteOnAnUnknownMaker)
{
    const fs::path file = paths::mySimaddon / "LOWI.xml";
    // The note appears for an unknown publisher whose manufacturer and creator are both short or
    // empty: "Abc" still gives one, "Abcd" or a creator "Some One" does not. With a known
    // publisher even the manufacturer "A" gives none, and a file without a publisher parameter
    // yields an empty text, not "unknown".
    const struct {
        std::vector<std::pair<std::string, std::string>> parameters;
        const char* publisher;
        const char* note;
    } cases[] = {
        {{{"publisher", "unknown"}, {"manufacturer", "Abc"}}, "unknown",
         "manufacturer=Abc, creator="},
        {{{"publisher", "unknown"}, {"manufacturer", "Abcd"}}, "unknown", ""},
        {{{"publisher", "unknown"}, {"creator", "Some One"}}, "unknown", ""},
        {{{"publisher", "unknown"}}, "unknown", "manufacturer=, creator="},
        {{{"publisher", "Some Pub"}, {"manufacturer", "A"}}, "Some Pub", ""},
        {{}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        writeFile(file, airportXml(c.parameters, ""));
        EXPECT_EQ(gf_readFilePublisher(file), c.publisher);
        EXPECT_EQ(gf_unknownPublisherNote(file), c.note);
    }
    fs::remove(file);
    // For a missing file the publisher is empty, just as for a file without that parameter; the
    // note is what tells the two apart.
    EXPECT_EQ(gf_readFilePublisher(file), "");
    EXPECT_EQ(gf_unknownPublisherNote(file), fmt::format("\"{}\" not found", file.string()));
}

} // namespace
