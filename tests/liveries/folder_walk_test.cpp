// The walk of livery folders on disk: the encodings of aircraft.cfg, the grouping of its lines
// into sections, the order and the limits of the walk, the workers and their failures, the
// numbering of the folders and the AI-traffic packages of a Community folder.

#include "liveries/folder_walk.h"

#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/run_control.h"
#include "foundation/scan_throttle.h"
#include "liveries/community_maker.h"
#include "liveries/scan_state.h"
#include "tests/liveries/livery_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using livery_testing::LiveryFixture;
using testing_support::writeFile;

namespace fs = std::filesystem;

class FolderWalk : public LiveryFixture {
protected:
    FolderWalk()
    {
        fillScanDatabase();
        // Counter and limit are global to the process, so both are set for each test; the limit of
        // 2 replaces one that would depend on the machine.
        scanWorkersRunning = 0;
        scanWorkerLimit = 2;
    }

    ~FolderWalk() override
    {
        // Undoes what this file's tests change: one lowers the worker limit to 1 and one asks for
        // an exit, which would stop the walks of later tests.
        scanWorkerLimit = gf_hardwareThreadCount();
        exitRequested = false;
    }

    // One aircraft.cfg of the type with a section per livery "airline: title".
    static void writeCfg(const fs::path& file, const std::vector<std::string>& liveries,
                         const std::string& type = "B738")
    {
        std::string text = fmt::format("[GENERAL]\nicao_type_designator = {}\n", type);
        for (std::size_t i = 0; i < liveries.size(); ++i) {
            // Splits at the first ": ", so an entry must contain one; a later colon stays in the
            // title.
            const auto colon = liveries[i].find(": ");
            text += fmt::format("[fltsim.{}]\ntitle = {}\nicao_airline = {}\n", i,
                                liveries[i].substr(colon + 2), liveries[i].substr(0, colon));
        }
        fs::create_directories(file.parent_path());
        writeFile(file, text);
    }

    static std::vector<std::string> titles(const std::list<Livery>& liveries)
    {
        std::vector<std::string> found;
        // A livery without registration leaves a blank at the end of its text, which the expected
        // strings below repeat.
        for (const Livery& livery : liveries)
            found.push_back(fmt::format("{} {} {} {}", livery.priority, livery.airline,
                                        livery.title, livery.atcId));
        return found;
    }
};

// The same aircraft in each encoding gives the same liveries, texts in UTF-8.
TEST_F(FolderWalk, EveryEncodingGivesTheSameLiveries)
{
    // The umlaut and accents matter: ASCII letters alone would read the same in eight-bit and
    // UTF-8 files and hide a wrong decoding.
    FakeAircraft aircraft{"AI_B738", "B738",
                          {Livery(0, "KLM", "B738", false, "KLM Boeing 737-800 Ölflug", "PH-BXA",
                                  false),
                           Livery(0, "MPH", "B738", true, "Martinair 737 ÉÀ", "", false)}};
    for (const CfgEncoding encoding :
         {CfgEncoding::eightBit, CfgEncoding::utf8WithBom, CfgEncoding::utf16LittleEndian,
          CfgEncoding::utf16BigEndian}) {
        SCOPED_TRACE(static_cast<int>(encoding));
        // The four rounds use the same titles, and a title the scan already knows is refused, so
        // its memory is emptied first.
        gf_resetScanState();
        aircraft.encoding = encoding;
        const fs::path package = fmt::format("pack{}", static_cast<int>(encoding));
        gf_writeFakeAircraft(package, aircraft);
        // The 4 is the folder number, which replaces the priority 0 of the given liveries.
        const auto liveries = gf_searchLiveriesinFile(
            4, package / "SimObjects" / "Airplanes" / "AI_B738" / "aircraft.cfg");
        EXPECT_THAT(titles(liveries), ElementsAre("4 KLM KLM Boeing 737-800 Ölflug PH-BXA",
                                                  "4 MPH Martinair 737 ÉÀ "));
        EXPECT_TRUE(liveries.back().cargo);
        EXPECT_TRUE(fs::is_directory(package / "SimObjects/Airplanes/AI_B738/texture.KLM0"));
    }
}

// A section ends at the header of another section: a line whose first "[" is among its first
// six characters, and in an IVAO file any line with a "[".
TEST_F(FolderWalk, SectionsEndAtTheNextSectionHeader)
{
    // The "[" of [notes] is the 16th character, so in the ordinary file the section goes on and
    // gets PH-BXA, while the IVAO reader ends it there and the livery stays without registration.
    // The "[" of the indented [x] is the 4th, so both readers drop the PH-BXB after it.
    const std::vector<std::string> lines{
        "// before the first section", "atc_id = PH-BXB", "[fltsim.0]", "texture = KLM",
        "title = B738 KLM One", "icao_airline = KLM", "comment = \"see [notes]\"",
        "atc_id = PH-BXA", "[GENERAL]", "icao_type_designator = B738", "[fltsim.1]",
        "texture = KLM", "title = B738 KLM Two", "icao_airline = KLM", "", "   [x]",
        "atc_id = PH-BXB"};
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    const fs::path ordinary = "pack/SimObjects/Airplanes/B738/aircraft.cfg";
    const fs::path ivao = "ivao/IVAO_MTL/SimObjects/Airplanes/IVAO_B738/aircraft.cfg";
    for (const fs::path& file : {ordinary, ivao}) {
        fs::create_directories(file.parent_path() / "texture.KLM");
        writeFile(file, text);
    }
    EXPECT_THAT(titles(gf_searchLiveriesinFile(1, ordinary)),
                ElementsAre("1 KLM B738 KLM One PH-BXA", "1 KLM B738 KLM Two "));
    gf_resetScanState();
    EXPECT_THAT(titles(gf_searchIvaoLiveriesInFile(1, ivao)),
                ElementsAre("1 KLM B738 KLM One ", "1 KLM B738 KLM Two "));
}

// Depth first in name order; words of add-on and scenery packages stop the descent; only files
// named aircraft.cfg (any case) are read; a worker that fails costs only its own file.
TEST_F(FolderWalk, TheWalkReadsEveryAircraftCfgInNameOrder)
{
    // One worker at a time, so that the first of two files with one title keeps it.
    scanWorkerLimit = 1;
    const fs::path root = "liveries";
    // b is written before a, so that the expected order can come from the names and not from the
    // order of creation.
    writeCfg(root / "b" / "aircraft.cfg", {"KLM: b one", "TRA: b two"});
    writeCfg(root / "a" / "AIRCRAFT.CFG", {"KLM: a one"});
    writeCfg(root / "a" / "deeper" / "aircraft.cfg", {"KLM: a deeper"});
    writeCfg(root / "a1" / "aircraft.cfg.bak", {"KLM: backup"});
    writeCfg(root / "a2" / "aircraft.ini", {"KLM: other extension"});
    writeCfg(root / "c-airport-pack" / "inner" / "aircraft.cfg", {"KLM: airport"});
    // Repeats the title of a/AIRCRAFT.CFG, which is read earlier; this one is refused and
    // reported.
    writeCfg(root / "d" / "aircraft.cfg", {"KLM: a one"});
    fs::create_directories(root / "e");
    // The container of two characters makes its reader throw inside the worker. f comes later in
    // the walk and is still read.
    writeFile(root / "e" / "aircraft.cfg",
              "[fltsim.0]\ntitle = broken\nicao_airline = KLM\nbase_container = \"ab\"\n");
    writeCfg(root / "f" / "aircraft.cfg", {"TRA: f one"});
    writeCfg(root / "ivao_mtl" / "aircraft.cfg", {"KLM: not an IVAO path in lower case"});
    const fs::path ivao = root / "ivao_x-csl/SimObjects/Airplanes/IVAO_B738";
    fs::create_directories(ivao / "texture.KLM");
    // There is no icao_airline line here, yet the livery is expected under KLM, which stands in
    // its title and its texture.
    writeFile(ivao / "aircraft.cfg", "[fltsim.0]\ntitle = B738 KLM IVAO\ntexture = KLM\n");
    fs::create_directories(root / "g");
    // A followed link would read b a second time and report its two titles as existing; the report
    // below holds just the line for d.
    fs::create_symlink(fs::absolute(root / "b"), root / "g" / "link");

    gf_searchLiveriesInFolder(3, root);
    EXPECT_THAT(titles(scannedLiveries),
                ElementsAre("3 KLM a one ", "3 KLM a deeper ", "3 KLM b one ", "3 TRA b two ",
                            "3 TRA f one ", "3 KLM not an IVAO path in lower case ",
                            "3 KLM B738 KLM IVAO "));
    // Back at zero although one worker threw; a count left over would go on taking a place under
    // the limit.
    EXPECT_EQ(scanWorkersRunning.load(), 0);
    EXPECT_THAT(scanReports.IncompleFltsimSections.lines,
                ElementsAre((root / "d").string() + " [fltsim.0] title \"a one\" already exists"));
    const std::string log = closedLog();
    EXPECT_THAT(log, HasSubstr("exception in lf_searchLiveriesinFile " +
                               (root / "e" / "aircraft.cfg").string() + ": "));
    EXPECT_THAT(log, HasSubstr("===> liveries search aborted, futs "));
}

// A folder that cannot be listed ends its walk with a warning.
TEST_F(FolderWalk, AFolderThatCannotBeListedEndsItsWalk)
{
    // A warning and not an exception, unlike gf_findTrafficPackages, which throws for a missing
    // folder at the end of this file.
    gf_searchLiveriesInFolder(1, "missing");
    EXPECT_THAT(scannedLiveries, IsEmpty());
    EXPECT_THAT(closedLog(), HasSubstr("===> liveries search in folder missing aborted because "
                                       "of iterator problem: "));
}

TEST_F(FolderWalk, FoldersAreNumberedAndTheirLiveriesCounted)
{
    fs::create_directories("empty");
    writeCfg("five/aircraft.cfg", {"KLM: 1", "KLM: 2", "KLM: 3", "TRA: 4", "TRA: 5"});
    writeCfg("one/aircraft.cfg", {"KLM: 6"});
    writeFile("plain.txt", "not a folder");
    FolderCounters counters;
    // The folders empty, five and one take a number, so 3: a folder without liveries still counts.
    // The missing folder and the plain file are logged and skipped, the empty name is skipped
    // without a line. The total is 5 + 1 = 6.
    for (const char* folder : {"empty", "", "missing", "plain.txt", "five", "one"})
        gf_scanLiveryFolder(counters, folder);
    EXPECT_EQ(counters.folderNumber, 3);
    EXPECT_EQ(counters.total, 6);
    const std::string log = closedLog();
    EXPECT_THAT(log, HasSubstr("No liveries found in empty\r\nmissing does not exist, skipped!\r\n"
                               "plain.txt is not a folder name, skipped!\r\n"));
    EXPECT_THAT(log, HasSubstr("5 liveries found in five\r\n1 liverie found in one\r\n"));
}

// The tenth folder and every later one share number 10; an exit request stops the walk.
TEST_F(FolderWalk, FoldersAfterTheTenthKeepNumberTen)
{
    FolderCounters counters;
    for (int i = 1; i <= 12; ++i) {
        const std::string folder = fmt::format("f{:02}", i);
        writeCfg(fs::path(folder) / "aircraft.cfg", {fmt::format("KLM: livery {}", i)});
        // Set before the twelfth folder is scanned, so its livery is missing: 11 of 12.
        if (i == 12)
            exitRequested = true;
        gf_scanLiveryFolder(counters, folder);
    }
    ASSERT_EQ(scannedLiveries.size(), 11u);
    // The list has one livery per folder, so element 8 belongs to the ninth folder; the size check
    // above keeps these steps inside the list.
    EXPECT_EQ(std::next(scannedLiveries.begin(), 8)->priority, 9);
    EXPECT_EQ(std::next(scannedLiveries.begin(), 9)->priority, 10);
    EXPECT_EQ(scannedLiveries.back().priority, 10);
    EXPECT_EQ(counters.total, 11);
}

TEST_F(FolderWalk, TrafficPackagesOfTheCommunityFolder)
{
    // Besides the accepted names the set holds one that ends in _CVT_ and an airport package,
    // which must be left out. The last package contains two of the names and is listed twice.
    for (const char* package :
         {"fsltl-traffic-base", "aig-aitraffic-oci-beta", "aig-aitraffic-oci-beta_CVT_",
          "asobo-airport-eham", "justflight-aircraft-traffic-fleet",
          "fsltl-traffic-base-justflight-aircraft-traffic-fleet"})
        fs::create_directories(fs::path("Community") / package);
    // An entry given beforehand shows that the finds are appended and nothing is cleared.
    std::vector<std::string> packages{"given"};
    gf_findTrafficPackages("Community", packages);
    EXPECT_THAT(packages,
                ElementsAre("given", "Community/aig-aitraffic-oci-beta",
                            "Community/fsltl-traffic-base",
                            "Community/fsltl-traffic-base-justflight-aircraft-traffic-fleet",
                            "Community/fsltl-traffic-base-justflight-aircraft-traffic-fleet",
                            "Community/justflight-aircraft-traffic-fleet"));
    EXPECT_THAT(closedLog(),
                HasSubstr("Automatic scan found: \"Community/aig-aitraffic-oci-beta\"\r\n"));
    EXPECT_THROW(gf_findTrafficPackages("missing", packages), fs::filesystem_error);
}

} // namespace
