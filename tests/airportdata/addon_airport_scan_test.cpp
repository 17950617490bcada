// The add-on airport scan over a fake simulator installation: the files it writes for each
// airport (generated airport files, link files, notes in TBLO), the scan log, the walk's rules,
// the user's own files in my_thirdparty, failing workers, an exit request and the hand-over.

#include "airportdata/addon_airport_scan.h"

#include "airportdata/addon_airport_files.h"
#include "foundation/run_control.h"
#include "foundation/window_state.h"
#include "refdata/airport_directory.h"
#include "settings/settings_keys.h"
#include "tests/airportdata/airport_fixture.h"
#include "tests/airportdata/bgl_fixture.h"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <pugixml.hpp>

#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace airport_testing;
using testing_support::readFile;
using testing_support::writeFile;

// The search resumes one character after each match, so overlapping matches count: "aa" occurs
// twice in "aaa".
int64_t lf_occurrences(const std::string& text, const std::string& part)
{
    int64_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Builds a small installation below the temporary root and fills the global tables the scan
// consults. Those globals outlive a test, so the constructor sets the starting state and the
// destructor clears what later tests must not see.
class AddonScan : public ServedArchive {
protected:
    AddonScan()
    {
        fs::create_directories(paths::outputInfo);
        fs::create_directories(community());
        fs::create_directories(official());
        // Both simulators share one packages folder, so MSFS_2020.current alone decides which of
        // them a test scans for.
        MSFS_INSTALL_PATH.assign(packages().string());
        MSFS_2024_INSTALL_PATH.assign(packages().string());
        MSFS_2020.current = true;
        // The result of a scan counts every scan of the process; a test starts with none.
        airportScanSucceeded = false;
        // Each publisher is paired with the text that identifies its packages: "mysims-egll"
        // belongs to My Sims, "flyhigh-egll" to FlyHigh.
        dbase.publishers = {{"My Sims", "mysims"}, {"FlyHigh", "flyhigh-"}};
        dbase.simaddons20 = {"EGLL"};
        // An entry is the airport code followed by the number of stands in the archived file:
        // LFPG7 has 7 stands, EGLL12 has 12. The tests below choose their stand counts around
        // these numbers.
        dbase.thirdparties20 = {{"My Sims", {"LFPG7", "EGLL12"}}};
        dbase.thirdparties24 = dbase.thirdparties20;
        airportDirectory.airports = {{"EGLL", "LHR", 51.47, -0.46, 83},
                                     {"KJFK", "JFK", 40.64, -73.78, 13},
                                     {"LFPG", "CDG", 49.01, 2.55, 392}};
        // Only EGLL has a name here; it is the one expected in the generated file and in the
        // helipad message.
        airportDirectory.names = {{"EGLL", "London Heathrow Airport"}};
    }
    ~AddonScan() override
    {
        dbase.publishers.clear();
        dbase.simaddons20.clear();
        dbase.thirdparties20.clear();
        dbase.thirdparties24.clear();
        airportDirectory = {};
        // Left set, this would stop the scans of the tests that follow.
        exitRequested = false;
    }

    fs::path packages() const { return folders.root() / "MSFS Packages"; }
    fs::path community() const { return packages() / "Community"; }
    fs::path official() const { return packages() / "Official"; }

    // Writes the file under Community; its full path.
    fs::path addBgl(const fs::path& relative, const std::vector<uint8_t>& bytes) const
    {
        // The returned path is spelled the way the scan logs it, so tests can search the log for
        // it directly.
        const fs::path file = community() / relative;
        fs::create_directories(file.parent_path());
        writeFile(file, std::string(bytes.begin(), bytes.end()));
        return file;
    }

    static bool scan()
    {
        // The list of extra folders is taken by non-const reference and therefore needs a named
        // variable; an empty one leaves just the simulator's own folders.
        std::vector<std::string> folders;
        return gf_scanAddonAirports(folders);
    }
    static std::string scanLog() { return readFile(paths::airportsScanLog); }

    // Back to an installation without add-ons and airport folders without files.
    void clearAddons() const
    {
        for (const fs::path& folder : {community(), paths::mySimaddon, paths::myThirdparty}) {
            fs::remove_all(folder);
            fs::create_directories(folder);
        }
        // Removed along with the airport files, so that no record of an earlier case's output
        // carries over into the next scan.
        fs::remove(paths::scanWrittenFiles);
    }

    // The stand ids of an airport file, in file order, joined by ",".
    static std::string standIds(const fs::path& file)
    {
        pugi::xml_document document;
        // An EXPECT, because the fatal ASSERT macros cannot be used in a function that returns a
        // value. A file that does not load usually shows up a second time as a wrong list.
        EXPECT_TRUE(document.load_file(file.c_str())) << file;
        std::string ids;
        for (const pugi::xml_node stand : document.child("parkpositions").children("parkpos"))
            ids += (ids.empty() ? "" : ",") + std::string(stand.attribute("id").value());
        return ids;
    }
    // The value of a named parameter, or "" when the file or the parameter is missing, since
    // pugixml's null nodes answer with empty text. The name goes into the XPath between single
    // quotes and so must not contain one.
    static std::string parameter(const fs::path& file, const std::string& name)
    {
        pugi::xml_document document;
        document.load_file(file.c_str());
        return document.select_node(("//parameter[@name='" + name + "']").c_str())
            .node()
            .attribute("value")
            .value();
    }
};

TEST_F(AddonScan, GeneratesTheFileOfAnAirportOfNoKnownPublisher)
{
    // "some-egll-airport" contains neither publisher's text, so the airport counts as unknown
    // although My Sims lists EGLL.
    const fs::path bgl = addBgl("some-egll-airport/scenery/EGLL.bgl", bglFile({fixtureAirport()}));
    EXPECT_TRUE(scan());

    const fs::path file = paths::myThirdparty / "EGLL.xml";
    // Ten ids, nine stands and one helipad, which agrees with num_parkpos and with the "Generated"
    // line in the log. The narrow position and the second helipad, both logged as skipped, are not
    // among them.
    EXPECT_EQ(standIds(file), "A5,A6,g1,g2,g4,g4a,g4b,g7,g8,helipad1");
    EXPECT_EQ(parameter(file, "publisher"), "unknown");
    EXPECT_EQ(parameter(file, "BGLpath"), bgl.string());
    EXPECT_EQ(parameter(file, "airport_name"), "London Heathrow Airport");
    EXPECT_EQ(parameter(file, "altitude"), "82");
    EXPECT_EQ(parameter(file, "num_parkpos"), "10");

    const std::string log = scanLog();
    // Official has to be walked before Community, and nothing may be logged ahead of these two
    // lines.
    EXPECT_TRUE(log.starts_with("Scanning for addon airports in " + official().string() +
                                "\r\nScanning for addon airports in " + community().string()));
    // The surrounding line breaks tie the match to a whole line, so a longer path that merely
    // begins the same would not count.
    EXPECT_EQ(lf_occurrences(log, "\nTry find publisher in: " + bgl.string() + "\r\n"), 1);
    EXPECT_EQ(lf_occurrences(log, "===> No publisher found\r\n"), 1);
    EXPECT_EQ(lf_occurrences(log, "skipped position with radius 1.0 meters, in " + bgl.string()),
              1);
    EXPECT_EQ(lf_occurrences(log, "double helipad London Heathrow Airport (skipped) "), 1);
    // The archived count is 0, not the 12 of My Sims, because no publisher was found to compare
    // with.
    EXPECT_EQ(lf_occurrences(log, "===> EGLL has 10 parkpos while archived one has 0\r\n"), 1);
    EXPECT_EQ(lf_occurrences(log, "Generated EGLL.xml: 10 positions, of which 1 helipad\r\n"), 1);

    EXPECT_TRUE(logged("output/info/AirportsScanLog.txt written"));
    EXPECT_TRUE(logged("Airports scan successful"));
    EXPECT_TRUE(logged("All your third party airports are done, no off line learning needed."));
    // Nothing was handed over, so the TBLO folder is not even created.
    EXPECT_FALSE(fs::exists(paths::tblo));
}

// Runs one package per case and checks which of the four possible files appear. The package name
// selects the folder and the list to look in, the list decides on a link, and the stand count
// decides whether a linked airport also gets a generated file. For My Sims at EGLL, 15 stands
// against 12 give both files, while 12 against 12 give only the link.
TEST_F(AddonScan, LinksAndGeneratedFilesByPublisherAndFamily)
{
    // The cases differ in one respect at a time where possible: the third repeats the first with
    // MSFS 2024, where 15 stands give a link but neither a generated file nor the comparison line.
    // The two add-on packs use my_simaddon and log no comparison, even with 15 stands.
    const struct {
        const char* name;
        bool msfs2020;
        std::string package;
        std::string icao;
        int32_t stands;
        fs::path link;            // "" for none
        std::string reference;
        fs::path generated;       // "" for none
        std::string line;         // in the scan log
        bool moreStandsLine;      // "{} has {} parkpos while archived one has {}"
    } cases[] = {
        {"publisher's archive, more stands", true, "mysims-egll", "EGLL", 15,
         paths::myThirdparty / "EGLL.txt", "archive/thirdparty/My%20Sims/EGLL.xml",
         paths::myThirdparty / "EGLL.xml", "===> EGLL has 15 parkpos while archived one has 12",
         true},
        {"publisher's archive, as many stands", true, "mysims-egll", "EGLL", 12,
         paths::myThirdparty / "EGLL.txt", "archive/thirdparty/My%20Sims/EGLL.xml", "",
         "thirdparty airport EGLL linked to archive/thirdparty/My%20Sims/EGLL.xml", false},
        {"publisher's archive with MSFS 2024", false, "mysims-egll", "EGLL", 15,
         paths::myThirdparty / "EGLL.txt", "archive/thirdparty/My%20Sims/EGLL.xml", "",
         "publisher \"My Sims\" found", false},
        {"not in the publisher's list", true, "mysims-kjfk", "KJFK", 3, "", "",
         paths::myThirdparty / "KJFK.xml", "thirdparty My Sims KJFK does not exist", true},
        {"add-on pack in the archive", true, "asobo-airport-egll", "EGLL", 15,
         paths::mySimaddon / "EGLL.txt", "archive/simaddon/EGLL.xml", "",
         "simaddon airport EGLL linked to archive/simaddon/EGLL.xml", false},
        {"add-on pack not in the archive", true, "microsoft-airport-lfpg", "LFPG", 2, "", "",
         paths::mySimaddon / "LFPG.xml", "LFPG does not exist as simaddon", false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Files left from the previous case would otherwise be found by the existence checks
        // below.
        clearAddons();
        MSFS_2020.current = test.msfs2020;
        addBgl(test.package + "/scenery/airport.bgl", gatesFile(test.icao, test.stands));
        EXPECT_TRUE(scan());
        EXPECT_NE(scanLog().find(test.line), std::string::npos) << scanLog();
        for (const fs::path& folder : {paths::mySimaddon, paths::myThirdparty}) {
            for (const char* extension : {".txt", ".xml"}) {
                const fs::path file = folder / (test.icao + extension);
                // An empty path equals none of the four names, so "" in a case means that the file
                // must be absent.
                EXPECT_EQ(fs::exists(file), file == test.link || file == test.generated) << file;
            }
        }
        if (!test.link.empty()) {
            // The space in the publisher's name is written as %20 in the reference, and the line
            // ends with a carriage return and line feed.
            EXPECT_EQ(readFile(test.link), test.reference + "\r\n");
        }
        if (!test.generated.empty()) {
            EXPECT_EQ(parameter(test.generated, "num_parkpos"), std::to_string(test.stands));
        }
        // Searching the whole log for an absent text works because each scan starts a new one; the
        // first case's line would otherwise still be there in the second.
        EXPECT_EQ(scanLog().find("parkpos while") != std::string::npos, test.moreStandsLine);
    }
}

TEST_F(AddonScan, AnArchiveEntryWithoutItsStandCountWarnsAndStillLinks)
{
    // Without digits after the code there is no number to convert. The count is then taken as 0,
    // so 3 stands are more than the archive has and a file is generated beside the link.
    dbase.thirdparties20 = {{"My Sims", {"EGLL"}}};
    addBgl("mysims-egll/scenery/airport.bgl", gatesFile("EGLL", 3));
    EXPECT_TRUE(scan());
    // This warning goes to the program's log, whereas the comparison is read from the scan log.
    EXPECT_EQ(logCount("===> My Sims EGLL EGLL stoi"), 1);
    EXPECT_TRUE(fs::exists(paths::myThirdparty / "EGLL.txt"));
    EXPECT_NE(scanLog().find("===> EGLL has 3 parkpos while archived one has 0"),
              std::string::npos);
    EXPECT_TRUE(fs::exists(paths::myThirdparty / "EGLL.xml"));
}

// Follows one installation through five scans, changing the files between them, to show which
// files the scan regards as its own. The steps build on each other and cannot be reordered.
TEST_F(AddonScan, TheUsersOwnFilesStayAndOnlyItsOwnFilesAreReplaced)
{
    // Without this file, 15 stands against the archived 12 would produce both EGLL.txt and
    // EGLL.xml.
    writeFile(paths::myThirdparty / "EGLL.xml", "my own Heathrow");
    // The lower-case name still protects KJFK, and a link file protects the airport from a
    // generated file as well. My Sims does not list KJFK, so KJFK.xml would be written otherwise.
    writeFile(paths::myThirdparty / "kjfk.txt", "archive/stock/KJFK.xml");
    addBgl("mysims-egll/scenery/airport.bgl", gatesFile("EGLL", 15));
    addBgl("mysims-kjfk/scenery/airport.bgl", gatesFile("KJFK", 4));
    addBgl("other-lfpg/scenery/airport.bgl", gatesFile("LFPG", 3));
    EXPECT_TRUE(scan());
    EXPECT_EQ(readFile(paths::myThirdparty / "EGLL.xml"), "my own Heathrow");
    EXPECT_FALSE(fs::exists(paths::myThirdparty / "EGLL.txt"));
    EXPECT_FALSE(fs::exists(paths::myThirdparty / "KJFK.xml"));
    EXPECT_NE(scanLog().find("EGLL has a file of your own in airports/my_thirdparty, not replaced"),
              std::string::npos);
    EXPECT_EQ(standIds(paths::myThirdparty / "LFPG.xml"), "g1,g2,g3");

    // A file the user changed is the user's now; the scan's unchanged files are replaced.
    writeFile(paths::myThirdparty / "LFPG.xml", "changed by hand");
    EXPECT_TRUE(scan());
    EXPECT_EQ(readFile(paths::myThirdparty / "LFPG.xml"), "changed by hand");

    // Once the changed file is gone, nothing of the user's stands in the way and the airport is
    // generated again.
    fs::remove(paths::myThirdparty / "LFPG.xml");
    EXPECT_TRUE(scan());
    EXPECT_EQ(standIds(paths::myThirdparty / "LFPG.xml"), "g1,g2,g3");
    // With its package gone, the file the scan wrote for LFPG has to disappear too, while both of
    // the user's files stay.
    fs::remove_all(community() / "other-lfpg");
    // The result is not checked: the success of the earlier scans still counts towards it.
    scan();
    EXPECT_FALSE(fs::exists(paths::myThirdparty / "LFPG.xml"));
    EXPECT_EQ(readFile(paths::myThirdparty / "EGLL.xml"), "my own Heathrow");
    EXPECT_EQ(readFile(paths::myThirdparty / "kjfk.txt"), "archive/stock/KJFK.xml");
}

// Eight packages supply the same airport with 2 to 9 stands, all aiming at one output file. Which
// of them ends up in it is left open, so any count in that range passes, but the file must be
// readable and every package must have been processed.
TEST_F(AddonScan, BglFilesOfOneAirportLeaveOneWholeFile)
{
    for (int32_t stands = 2; stands <= 9; ++stands)
        addBgl(fmt::format("egll-part{}/scenery/airport.bgl", stands), gatesFile("EGLL", stands));
    EXPECT_TRUE(scan());
    // A file without a readable count gives "", for which stoi throws, and that fails the test as
    // well.
    const int32_t written = std::stoi(parameter(paths::myThirdparty / "EGLL.xml", "num_parkpos"));
    EXPECT_GE(written, 2);
    EXPECT_LE(written, 9);
    EXPECT_EQ(lf_occurrences(scanLog(), "Generated EGLL.xml"), 8);
}

// Each package breaks at most one naming rule and has its own airport, so the names of the files
// written show which packages got through.
TEST_F(AddonScan, TheWalkPassesOverFilesAndFoldersByTheirNames)
{
    const std::vector<uint8_t> airport = gatesFile("EGLL", 1);
    // Mixed case in the extension is passed over, while the all-capitals .BGL of the next package
    // is accepted.
    addBgl("pkg-a/EGLL.Bgl", gatesFile("EGLL", 1));
    addBgl("pkg-b/scenery/LFPG.BGL", gatesFile("LFPG", 1));
    // KLAX is not in the fixture's airport directory and still gets a file.
    addBgl("pkg-c/scenery/KLAX.bgl", gatesFile("KLAX", 1));
    // This package and the next two are excluded by a folder name, although their file names are
    // acceptable.
    addBgl("pkg_heliports/KJFK.bgl", gatesFile("KJFK", 1));
    addBgl("gsx-pro-vol1/EDDF.bgl", gatesFile("EDDF", 1));
    addBgl("pkg-d/statics/EHAM.bgl", gatesFile("EHAM", 1));
    addBgl("pkg-e/EDDM.txt", gatesFile("EDDM", 1));
    EXPECT_TRUE(scan());
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(paths::myThirdparty))
        written.push_back(entry.path().filename().string());
    // directory_iterator promises no order, so the names are sorted before they are compared.
    std::ranges::sort(written);
    EXPECT_EQ(written, (std::vector<std::string>{"KLAX.xml", "LFPG.xml"}));

    // A word in the scanned folder's own path excludes everything below it.
    const fs::path aircraftFolder = folders.root() / "aircraft-and-airports";
    fs::create_directories(aircraftFolder);
    writeFile(aircraftFolder / "EGLL.bgl", std::string(airport.begin(), airport.end()));
    std::vector<std::string> extra{aircraftFolder.string()};
    clearAddons();
    // The first scan of this test succeeded, and that success would make the next result true as
    // well.
    airportScanSucceeded = false;
    EXPECT_FALSE(gf_scanAddonAirports(extra));
    // The folder is still announced as walked; only the files in it are passed over.
    EXPECT_NE(scanLog().find("Scanning for addon airports in " + aircraftFolder.string()),
              std::string::npos);
    EXPECT_EQ(scanLog().find("Try find publisher"), std::string::npos);
}

TEST(AddonScanPaths, LongPathsAndPackageKindsAreSkipped)
{
    const std::string base = "/games/Community/pkg/";
    // The filler brings the whole path, not just the last part, to 249 characters, the longest
    // accepted; one more and it is skipped. The x characters make sure that length alone decides.
    EXPECT_FALSE(gf_skipScanPath(base + std::string(249 - base.size(), 'x')));
    EXPECT_TRUE(gf_skipScanPath(base + std::string(250 - base.size(), 'x')));
    for (const char* word : {"fs-base", "aircraft", "simobjects", "fsltl", "gsx-world"})
        EXPECT_TRUE(gf_skipScanPath(base + word)) << word;
    // Only the path's exact spelling matches, in contrast to the extension, for which two
    // spellings are accepted.
    EXPECT_FALSE(gf_skipScanPath(base + "Aircraft")) << "case counts";
    EXPECT_TRUE(gf_isBglExtension(".bgl"));
    EXPECT_TRUE(gf_isBglExtension(".BGL"));
    EXPECT_FALSE(gf_isBglExtension(".Bgl"));
}

// The first link leads from inside a package back up to Community and would make the walk
// circular. The second offers the same package under another name and would list its file twice. A
// single candidate in the log rules out both.
TEST_F(AddonScan, LinksBackIntoWalkedFoldersAreNotFollowed)
{
    const fs::path bgl = addBgl("pkg-egll/scenery/EGLL.bgl", gatesFile("EGLL", 2));
    fs::create_directory_symlink(community(), bgl.parent_path() / "loop");
    fs::create_directory_symlink(community() / "pkg-egll", community() / "again");
    EXPECT_TRUE(scan());
    EXPECT_EQ(lf_occurrences(scanLog(), "Try find publisher in: "), 1);
}

TEST_F(AddonScan, AFailingWorkerIsReportedOnceAndTheScanGoesOn)
{
    std::vector<uint8_t> broken = gatesFile("EGLL", 2);
    // Byte 90 of an otherwise valid file, changed so that reading the parking positions fails.
    broken[56 + 20 + 12 + 2] = 0x10; // the subsection's data runs past the end of the file
    const fs::path bad = addBgl("pkg-a/scenery/EGLL.bgl", broken);
    addBgl("pkg-b/scenery/LFPG.bgl", gatesFile("LFPG", 2));
    // One airport that could be processed is enough for success.
    EXPECT_TRUE(scan());
    EXPECT_EQ(lf_occurrences(scanLog(), "futs"), 1);
    // The program's log names the file that failed, so the user can tell which package is damaged.
    EXPECT_EQ(logCount("===> Exception in lf_toParkingPositions: " + bad.string()), 1);
    EXPECT_TRUE(fs::exists(paths::myThirdparty / "LFPG.xml"));
    EXPECT_FALSE(fs::exists(paths::myThirdparty / "EGLL.xml"));
}

TEST_F(AddonScan, AnExitRequestStopsTheWalkAtItsNextCandidate)
{
    addBgl("pkg-a/scenery/EGLL.bgl", gatesFile("EGLL", 2));
    // Set before the scan starts, so the first candidate is already one too many.
    exitRequested = true;
    EXPECT_FALSE(scan());
    // Official is empty and Community holds a candidate, yet both folders are announced: the
    // request is noticed at a file, not at the start of a folder.
    EXPECT_EQ(lf_occurrences(scanLog(), "Scanning for addon airports in "), 2);
    EXPECT_EQ(scanLog().find("Try find publisher"), std::string::npos);
    EXPECT_FALSE(logged("Airports scan successful"));
}

TEST_F(AddonScan, WithoutCandidatesOnlyTheWalkedFoldersAreLogged)
{
    const std::vector<uint8_t> airport = gatesFile("EGLL", 2);
    // A usable file, but in Official, which is not walked once MSFS 2020 is not the current
    // simulator.
    writeFile(official() / "EGLL.bgl", std::string(airport.begin(), airport.end()));
    MSFS_2020.current = false;
    EXPECT_FALSE(scan());
    // Comparing the whole log also shows that no closing or summary line is added when nothing was
    // found.
    EXPECT_EQ(scanLog(), "Scanning for addon airports in " + community().string() + "\r\n");
    EXPECT_FALSE(logged("Airports scan successful"));
}

// Four packages hold a record the scan cannot read as an airport, and the code has to come from
// elsewhere: the file name, the manifest's title or the path. The fourth offers none and is
// reported as lost, which is why four records lead to only three notes.
TEST_F(AddonScan, NotRecognisedAirportsOfMsfs2024AreNotedInTblo)
{
    MSFS_2020.current = false;
    const BglRecordBytes notRecognised = gf_bglRecord(bglNotRecognisedRecord, {0, 0});
    // The readable airport in the same file is EHAM, yet the record after it is noted as LFPG,
    // after the file name.
    const fs::path byStem = addBgl("pkg-a/scenery/LFPG.bgl",
                                   bglFile({airportRecord("EHAM", {}), notRecognised}));
    addBgl("pkg-b/scenery/airport.bgl", bglFile({notRecognised}));
    // The manifest lies in the package's top folder, one level above the BGL file.
    writeFile(community() / "pkg-b" / "manifest.json", R"({"title": "EGLL Heathrow"})");
    // The code is in lower case in the folder name and is reported in capitals.
    const fs::path byPath = addBgl("pkg-kjfk-x/scenery/airport.bgl", bglFile({notRecognised}));
    writeFile(community() / "pkg-kjfk-x" / "manifest.json", R"({"creator": "Abc"})");
    addBgl("pkg-lost/scenery/airport.bgl", bglFile({notRecognised}));
    writeFile(community() / "pkg-lost" / "manifest.json", R"({"title": "Somewhere"})");
    // Notes do not count as success: no airport file was generated or linked.
    EXPECT_FALSE(scan());

    const std::string log = scanLog();
    EXPECT_EQ(lf_occurrences(log, "\n==> Not recognised airport "), 4);
    EXPECT_NE(log.find("Not recognised airport has ICAO code \"LFPG\" as BGL stem"),
              std::string::npos);
    EXPECT_NE(log.find("Not recognised airport has ICAO \"EGLL\" in title \"EGLL Heathrow\" of "
                       "manifest"),
              std::string::npos);
    EXPECT_NE(log.find("Not recognised airport has ICAO \"KJFK\" in BGL path \"" +
                       byPath.string() + "\""),
              std::string::npos);
    EXPECT_EQ(lf_occurrences(log, "==================> Not recognised airport lost ... "), 1);
    EXPECT_EQ(lf_occurrences(log, "==> TBLO entry "), 3);
    EXPECT_EQ(lf_occurrences(log, "Try find publisher in: " + byStem.string()), 2)
        << "the airport before the record, then the not recognised one";

    EXPECT_EQ(windowState.handedOverAirports, 3);
    // The note is plain text despite its .xml name: the BGL path, then a summary line. This
    // package has no manifest, so the three fields are empty.
    EXPECT_EQ(testing_support::readLines(paths::tblo / "LFPG.xml"),
              (std::vector<std::string>{byStem.string(),
                                        "LFPG by unknown, title:  crea:  manu: "}));
    EXPECT_EQ(testing_support::readLines(paths::tblo / "KJFK.xml").back(),
              "KJFK by unknown, title:  crea: Abc manu: ");
    EXPECT_TRUE(fs::exists(paths::tblo / "EGLL.xml"));
}

// Three packages generate a file, and two of them are copied to TBLO. EGLL and LFPG have a known
// publisher and an archived stock file served to the program; KJFK has neither and stays in
// my_thirdparty.
TEST_F(AddonScan, HandOverCopiesGeneratedFilesWorthOfflineLearning)
{
    for (const char* icao : {"EGLL", "LFPG"})
        serve(fmt::format("MSFS/archive/stock/{}.xml", icao),
              airportXml({{"Qf_real", "50"}, {"WEEK", "12"}}, ""));
    // Left over from an earlier hand-over; the check further down expects TBLO to be emptied
    // first.
    fs::create_directories(paths::tblo / "old");
    // FlyHigh has no list of archived airports, so EGLL gets no link and its generated file is
    // kept in both folders.
    addBgl("flyhigh-egll/scenery/airport.bgl", gatesFile("EGLL", 3));
    // 9 stands against the archived 7, so LFPG is both linked and generated.
    addBgl("mysims-lfpg/scenery/airport.bgl", gatesFile("LFPG", 9));
    addBgl("other-kjfk/scenery/airport.bgl", gatesFile("KJFK", 2));
    EXPECT_TRUE(scan());

    EXPECT_EQ(parameter(paths::tblo / "EGLL.xml", "publisher"), "FlyHigh");
    EXPECT_TRUE(fs::exists(paths::myThirdparty / "EGLL.xml"));
    // A linked airport keeps its link; its generated file went to TBLO only.
    EXPECT_EQ(parameter(paths::tblo / "LFPG.xml", "num_parkpos"), "9");
    EXPECT_FALSE(fs::exists(paths::myThirdparty / "LFPG.xml"));
    EXPECT_TRUE(fs::exists(paths::myThirdparty / "LFPG.txt"));
    EXPECT_FALSE(fs::exists(paths::tblo / "KJFK.xml"));
    EXPECT_FALSE(fs::exists(paths::tblo / "old"));

    EXPECT_TRUE(logged("EGLL copied to TBLO/EGLL.xml"));
    const std::string tblo = fs::absolute(paths::tblo).string();
    // The message ends with a backslash and the letter n as two characters, not with a line break.
    EXPECT_TRUE(logged("===> zip folder \"" + tblo +
                       "\", and mail to \"support@bramwick.example\" please!\\n"));
    EXPECT_EQ(windowState.handedOverAirports, 2);
    // The folder text is read under windowState's own mutex, and the lock is held until the test
    // ends.
    const std::lock_guard lock(windowState.statusMutex);
    EXPECT_EQ(windowState.handedOverFolder, tblo);
}

} // namespace
