// The liveries scan of a fixture Community folder as the start-up runs it: the packages chosen,
// the saved scan, each report file with its summary, the folder priority, the repeats dropped,
// the titles to skip, and the failures (no livery at all, no install path, an exit request).

#include "liveries/livery_scan.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "foundation/run_control.h"
#include "foundation/scan_throttle.h"
#include "foundation/window_state.h"
#include "liveries/community_maker.h"
#include "liveries/livery_regcodes.h"
#include "liveries/saved_scan.h"
#include "liveries/scan_reports.h"
#include "tests/liveries/livery_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using livery_testing::LiveryFixture;
using testing_support::readLines;
using testing_support::writeFile;

namespace fs = std::filesystem;

class LiveryScan : public LiveryFixture {
protected:
    // Sets up a small simulator installation: a Community folder below an install path, which an
    // automatic scan needs to find its packages. The path is made absolute so that it agrees with
    // community(), whose text the log and report expectations use.
    LiveryScan()
    {
        fillScanDatabase();
        fs::create_directories(paths::outputInfo);
        fs::create_directories(paths::myRegcodes);
        fs::create_directories(packages / "Community");
        MSFS_2020.current = true;
        MSFS_INSTALL_PATH.assign(fs::absolute(packages).string());
        // The worker count and limit are global, so each test starts with no worker running and
        // the limit the hardware gives.
        scanWorkersRunning = 0;
        scanWorkerLimit = gf_hardwareThreadCount();
    }

    // Both settings are global and would outlive the test: an exit request left standing would end
    // the next scan before it saved anything.
    ~LiveryScan() override
    {
        exitRequested = false;
        MSFS_INSTALL_PATH.assign("");
    }

    fs::path community() const { return fs::absolute(packages / "Community"); }

    void makePackage(std::string_view name, std::string_view liveries) const
    {
        gf_makeTrafficPackage(community(), name, gf_parseLiveryList(liveries));
    }

    // An aircraft.cfg of its own, written as it stands.
    void writeCfg(const fs::path& folder, const std::string& text) const
    {
        fs::create_directories(folder);
        writeFile(folder / "aircraft.cfg", text);
    }

    // "airline type title registration cargo" of each livery of the saved scan, in its order.
    static std::vector<std::string> savedLiveries()
    {
        // Reads the liveries back from the saved file, so the tests check what a later start-up
        // would load rather than what the scan held in memory.
        gf_readLiveriesScanned();
        std::vector<std::string> found;
        for (const Livery& l : scannedLiveries)
            found.push_back(fmt::format("{} {} {} {}{}", l.airline, l.type, l.title, l.atcId,
                                        l.cargo ? " cargo" : ""));
        // The list is shared with the scan, so it is emptied again; otherwise the liveries read
        // here would remain for whatever runs next.
        scannedLiveries.clear();
        return found;
    }

    // Runs a scan without folder priority and returns the text of the user error, or an empty
    // string when the scan ends normally. Other kinds of exception are not caught and fail the
    // test.
    static std::string scanError(bool automatic, const std::vector<std::string>& folders = {})
    {
        try {
            gf_scanLiveries(true, automatic, false, folders);
        } catch (const vtm::UserErrorException& error) {
            return error.what();
        }
        return {};
    }

    // A relative path with a blank in it; the install path and community() both turn it into an
    // absolute one.
    const fs::path packages{"MSFS Packages"};
};

// The packages are laid out so that nearly every report gets exactly one line, which lets each be
// compared as a whole. The skipped-on-priority report is the exception, as this scan runs without
// priority.
TEST_F(LiveryScan, AnAutomaticScanSavesItsLiveriesAndItsReports)
{
    makePackage("fsltl-traffic-base", R"(
        KLM; B738; KLM Boeing 737-800; PH-BXA
        MPH; B744; Martinair 747; PH-MPS
        PVT; C172; Private Cessna 172
        ZZZ; A320; Generic A320)");
    const fs::path aig = community() / "aig-aitraffic-oci-beta" / "SimObjects" / "Airplanes";
    // One section feeds several reports: the type B7M8 is corrected to B38M, and QQQ is reported
    // as an unknown airline while KLM gives the livery. The second section repeats the title
    // Fixed, so it is reported as incomplete.
    writeCfg(aig / "errors",
             "[GENERAL]\nicao_type_designator = B7M8\n[fltsim.0]\ntitle = Fixed\n"
             "icao_airline = KLM,QQQ,KLMX\n[fltsim.1]\ntitle = Fixed\nicao_airline = KLM\n");
    writeCfg(aig / "unknown", "icao_type_designator = B7X7\n[fltsim.0]\ntitle = U\n");
    // The numbering starts at 1 instead of 0, which counts as a gap.
    writeCfg(aig / "gap", "icao_type_designator = B738\n[fltsim.1]\ntitle = G\n");
    writeCfg(aig / "empty", "[GENERAL]\nicao_type_designator = B738\n");
    // An airport package is not chosen by the automatic scan, so its livery must not appear among
    // the saved ones.
    makePackage("asobo-airport-eham", "KLM; B738; Scenery livery");

    ASSERT_TRUE(gf_scanLiveries(true, true, false, {}));

    // The saved order is by airline and then type, so B38M comes before B738. A livery without a
    // registration leaves a trailing blank in its text, as in the first entry.
    EXPECT_THAT(savedLiveries(),
                ElementsAre("KLM B38M Fixed ", "KLM B738 KLM Boeing 737-800 PH-BXA",
                            "MPH B744 Martinair 747 PH-MPS cargo", "PVT C172 Private Cessna 172 ",
                            "ZZZ A320 Generic A320 "));
    const std::string errors = (community() / "aig-aitraffic-oci-beta").string();
    const auto errorLines = [](const fs::path& file) { return readLines(file); };
    EXPECT_THAT(errorLines(paths::invalidAirlineCodes),
                ElementsAre(HasSubstr("QQQ          in " + errors)));
    EXPECT_THAT(errorLines(paths::invalidAircraftCodes), ElementsAre(HasSubstr("B7X7 ")));
    EXPECT_THAT(errorLines(paths::fixes), ElementsAre(HasSubstr("Model fix: B7M8 found in ")));
    EXPECT_THAT(errorLines(paths::invalidAircraftCfgFiles),
                ElementsAre(HasSubstr("non-consecutive [fltsim.x] numbers at .x=1")));
    EXPECT_THAT(errorLines(paths::incompleteFltsimSections),
                ElementsAre(HasSubstr("errors [fltsim.1] title \"Fixed\" already exists")));
    EXPECT_THAT(errorLines(paths::aircraftCfgWithNoFltsimSection),
                ElementsAre(HasSubstr("empty")));
    // The list gave Martinair 747 no cargo mark; the database entry for PH-MPS supplies it, which
    // is why the livery is saved as cargo.
    EXPECT_THAT(errorLines(paths::airlineModelConversions),
                ElementsAre(HasSubstr(" PH-MPS cargo false => true")));
    // A report without lines leaves no file behind.
    EXPECT_FALSE(fs::exists(paths::liveriesSkippedOnPriority));

    EXPECT_TRUE(liveryCatalogue.catalogueBuilt);
    EXPECT_EQ(windowState.liveriesCount, 5);
    EXPECT_THAT(scannedLiveries, IsEmpty());
    EXPECT_THAT(usedTitles.titles, IsEmpty()) << "the scan state is reset";
    const std::string log = closedLog();
    // Each piece is looked for on its own, so text within a piece must be continuous while the
    // order of the pieces is not tested. The total of 6 is 2 from the aig package and 4 from
    // fsltl; it is taken before repeats are dropped, so 5 are saved.
    for (const std::string& line : std::vector<std::string>{
             "Automatic scan found: \"" + errors + "\"\r\nAutomatic scan found: \"" +
              (community() / "fsltl-traffic-base").string() + "\"\r\n",
          "2 liveries found in " + errors + "\r\n", std::string("6 in total\r\n"),
          std::string("\r\nErrors:\r\n1 invalid airline code, see "
                      "output/errors/InvalidAirlineCodes.txt\r\n"
                      "1 invalid model code, see output/errors/InvalidAircraftCodes.txt\r\n"
                      "1 code fixes, see output/errors/Fixes.txt\r\n"
                      "1 invalid aircraft.cfg files, see "
                      "output/errors/InvalidAircraftCfgFiles.txt\r\n"
                      "1 incomplete [fltsim.x] sections, see "
                      "output/errors/IncompleFltsimSections.txt\r\n\r\nInformation:\r\n"
                      "1 empty aircraft.cfg files, see "
                      "output/info/AircraftCfgWithNoFltsimSection.txt\r\n"
                      "1 liveries updated with real live data from dbase, see "
                      "output/info/AirlineModelConversions.txt\r\n"),
          std::string("5 liveries in output/LiveriesScanned.xml\r\n")})
        EXPECT_THAT(log, HasSubstr(line));
}

TEST_F(LiveryScan, WithoutATrafficPackageTheCommunityFolderIsScanned)
{
    // The name contains the word traffic but is not one the automatic scan picks, so the scan
    // falls back to the whole Community folder and still finds the livery inside.
    makePackage("some-traffic", "KLM; B738; KLM 737");
    ASSERT_TRUE(gf_scanLiveries(true, true, false, {}));
    EXPECT_THAT(savedLiveries(), ElementsAre("KLM B738 KLM 737 "));
    const std::string log = closedLog();
    EXPECT_THAT(log, HasSubstr("Automatic scan found folder: \"" + community().string() +
                               "\"\r\n1 liverie found in " + community().string() + "\r\n"));
    // One folder needs no total, so the line is left out.
    EXPECT_THAT(log, Not(HasSubstr(" in total")));
    // The Information heading is written even when neither group has anything to report.
    EXPECT_THAT(log, HasSubstr("\r\nNo errors\r\n\r\nInformation:\r\n"));
}

// Of an airline and type, only the liveries of the lowest folder that has the pair remain.
TEST_F(LiveryScan, ThePriorityKeepsAPairOfTheLowestFolderOnly)
{
    // KLM B738 is in the first and third folders, so KLM three is dropped. KLM B77W exists only in
    // the third and Transavia only in the second, so both stay: the priority works by pair, not by
    // whole folder.
    makePackage("first", "KLM; B738; KLM one");
    makePackage("second", "TRA; B738; Transavia two");
    makePackage("third", "KLM; B738; KLM three\nKLM; B77W; KLM 777 three");
    // The position in this list is the priority, the first folder being the lowest. The scan is a
    // manual one, with the priority switched on by the third argument.
    const std::vector<std::string> folders{(community() / "first").string(),
                                           (community() / "second").string(),
                                           (community() / "third").string()};
    ASSERT_TRUE(gf_scanLiveries(true, false, true, folders));
    EXPECT_THAT(savedLiveries(), ElementsAre("KLM B738 KLM one ", "KLM B77W KLM 777 three ",
                                             "TRA B738 Transavia two "));
    EXPECT_THAT(readLines(paths::liveriesSkippedOnPriority),
                ElementsAre("KLM B738 \"KLM three\""));
    const std::string log = closedLog();
    // The total is counted before the priority removes anything: 1 + 1 + 2.
    EXPECT_THAT(log, HasSubstr("4 in total\r\n"));
    EXPECT_THAT(log, HasSubstr("1 liverie skipped on priority, see "
                               "output/info/LiveriesSkippedOnPriority.txt\r\n"));
}

// Titles the registration-code files list without a registration are skipped; titles a scan
// ended by an exit registered do not count in the next scan.
TEST_F(LiveryScan, TitlesToSkipAndTheStateOfAnEarlierScan)
{
    // KLM 737 has no registration and is skipped; KLM 777 has one and is kept. The user's file
    // adds Transavia 737 in the same way, so two of the four liveries remain.
    serveAigRegcodes({"KLM 737;;false", "KLM 777;PH-BQA;false"});
    writeFile(paths::myRegcodes / "mine.txt", "Transavia 737\n");
    makePackage("fsltl-traffic-base",
                "KLM; B738; KLM 737\nKLM; B77W; KLM 777\nTRA; B738; Transavia 737\n"
                "KLM; B738; KLM 737 two");
    // Leftovers that would remove precisely the two liveries expected below: a title already taken
    // gives an empty record, and a title to skip is not used. Both lists must therefore be reset
    // before the walk begins.
    usedTitles.titles = {"KLM 777", "KLM 737 two"};
    dontUseTitles = {"KLM 777"};
    ASSERT_TRUE(gf_scanLiveries(true, true, false, {}));
    EXPECT_THAT(savedLiveries(), ElementsAre("KLM B738 KLM 737 two ", "KLM B77W KLM 777 "));
    EXPECT_FALSE(fs::exists(gf_aigRegcodesFile())) << "read and removed";
    const std::string log = closedLog();
    EXPECT_THAT(log, HasSubstr("1 don't use title read\r\n"));
    EXPECT_THAT(log, HasSubstr("1 don't use title read from files in input/my_regcodes\r\n"));
}

// Nothing found: the previous saved scan and reports are gone, no new scan is saved, the
// window shows 0 liveries and the next start-up scans again.
TEST_F(LiveryScan, NoLiveryAnywhereIsUserError53)
{
    // The package exists but holds no livery, so the scan does choose a folder and fails only
    // after walking it.
    makePackage("fsltl-traffic-base", "");
    // Stands in for the results of an earlier scan. They must disappear even though the new scan
    // fails, or the next start-up would take the old liveries as current.
    writeFile(paths::liveriesScanned, "<liveries/>");
    fs::create_directories(paths::outputErrors);
    writeFile(paths::fixes, "old");
    windowState.liveriesCount = 12;
    EXPECT_EQ(scanError(true), "53: no liveries found");
    EXPECT_FALSE(fs::exists(paths::liveriesScanned));
    EXPECT_FALSE(fs::exists(paths::outputErrors));
    // The earlier 12 must not remain on display after the failure.
    EXPECT_EQ(windowState.liveriesCount, 0);
    EXPECT_FALSE(liveryCatalogue.catalogueBuilt);
    EXPECT_THAT(dontUseTitles, IsEmpty());
}

TEST_F(LiveryScan, AnAutomaticScanWithoutInstallPathIsAUserError)
{
    // The automatic scan looks for its packages below the install path, so it has to stop before
    // any walk.
    MSFS_INSTALL_PATH.assign("");
    EXPECT_THAT(scanError(true), HasSubstr("150: No install path detected"));
    // Error 53 instead of 150 shows that the manual scan got past the path check and walked the
    // empty folder it was given.
    EXPECT_EQ(scanError(false, {community().string()}), "53: no liveries found")
        << "a manual scan needs none";
}

TEST_F(LiveryScan, AnExitDuringTheWalkEndsTheScanWithoutSaving)
{
    makePackage("fsltl-traffic-base", "KLM; B738; KLM 737");
    // Set before the scan starts, so the walk meets the request whatever the speed of the machine.
    // The destructor withdraws it.
    exitRequested = true;
    // An exit is not a failure: the scan returns true and throws nothing, although the package
    // holds a livery and nothing was saved.
    EXPECT_TRUE(gf_scanLiveries(true, true, false, {}));
    EXPECT_FALSE(fs::exists(paths::liveriesScanned));
    EXPECT_FALSE(liveryCatalogue.catalogueBuilt);
}

// The removal of the previous reports stops at a folder it cannot remove, and the scan goes on.
TEST_F(LiveryScan, AnErrorsFolderWithAFileOfTheUserStaysAndTheScanGoesOn)
{
    // The unknown airline QQQ makes this scan write a report of its own, which proves that the
    // folder left in place can still be used.
    makePackage("fsltl-traffic-base", "KLM; B738; KLM 737\nQQQ; B738; Unknown airline");
    fs::create_directories(paths::outputErrors);
    writeFile(paths::fixes, "old");
    // A file the scan did not write is never deleted, so the folder is not empty and cannot be
    // removed. The problem is logged and the old Fixes report is still gone.
    writeFile(paths::outputErrors / "mine.txt", "the user's own file");
    ASSERT_TRUE(gf_scanLiveries(true, true, false, {}));
    EXPECT_FALSE(fs::exists(paths::fixes));
    EXPECT_TRUE(fs::exists(paths::outputErrors / "mine.txt"));
    EXPECT_THAT(readLines(paths::invalidAirlineCodes), ElementsAre(HasSubstr("QQQ ")));
    EXPECT_THAT(savedLiveries(), ElementsAre("KLM B738 KLM 737 "));
    EXPECT_THAT(closedLog(), HasSubstr("problems with removing previous files: "));
}

// Where the errors folder cannot be made, the writing stops silently at its first report.
TEST_F(LiveryScan, ReportsStopWhereTheErrorsFolderCannotBeMade)
{
    // A plain file takes the folder's name, so creating the folder fails on any platform without
    // changing permissions.
    writeFile(paths::outputErrors, "a file where the folder belongs");
    // One line for the errors group and one for the information group, to show that a failure in
    // the first also prevents the second. The writer is called directly, since no scan is needed
    // to fill the lists.
    scanReports.InvalidAirlineCodes.lines = {"QQQ in somewhere"};
    scanReports.AircraftCfgWithNoFltsimSection.lines = {"empty"};
    gf_writeScanReports();
    const std::string log = closedLog();
    // The heading is logged before the first report is attempted, so it is the last thing written;
    // no summary line or Information heading follows.
    EXPECT_THAT(log, HasSubstr("\r\nErrors:\r\n"));
    EXPECT_THAT(log, Not(HasSubstr("invalid airline code")));
    EXPECT_THAT(log, Not(HasSubstr("Information:")));
    EXPECT_FALSE(fs::exists(paths::aircraftCfgWithNoFltsimSection));
}

} // namespace
