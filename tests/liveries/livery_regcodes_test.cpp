// The registration codes of the catalogue from the liveries' own registrations, the downloaded
// AIG-regcodes.xml and the user's files, each later source replacing an earlier one, with the
// special liveries and the two report files.

#include "liveries/livery_regcodes.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "startup/downloads.h"
#include "tests/liveries/livery_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::Pair;
using ::testing::UnorderedElementsAre;
using livery_testing::LiveryFixture;
using testing_support::readLines;
using testing_support::writeFile;

namespace fs = std::filesystem;

class Regcodes : public LiveryFixture {
protected:
    // The user's folder and the report folder must exist before a test writes a file into them or
    // the code under test writes its result.
    Regcodes()
    {
        fs::create_directories(paths::outputInfo);
        fs::create_directories(paths::myRegcodes);
    }

    // Copies the codes into plain pairs in whatever order the container gives them, so tests that
    // expect more than one code compare without regard to order.
    static std::vector<std::pair<std::string, std::string>> regcodes()
    {
        std::vector<std::pair<std::string, std::string>> found;
        for (const auto& [registration, title] : liveryCatalogue.regcodes)
            found.emplace_back(registration, std::string(title));
        return found;
    }

    const fs::path offline = paths::outputInfo / "OfflineRegcodes.txt";
};

// The first livery to declare a registration keeps it; a livery whose title the catalogue does
// not hold (a run of its airline that came again) cannot have one.
TEST_F(Regcodes, TheLiveriesOwnRegistrationsAndTheirClashes)
{
    // KLM first takes PH-BXA, and the next two KLM liveries clash with it. The Martinair line then
    // ends the run of KLM, so KLM late run belongs to a second run, and PH-BQA ends up without an
    // entry.
    buildCatalogue(R"(
        KLM; B738; KLM first; PH-BXA
        KLM; B738; KLM second; PH-BXA
        KLM; B738; KLM first again; PH-BXA
        MPH; B744; Martinair; PH-MPS
        KLM; B77W; KLM late run; PH-BQA)");
    EXPECT_THAT(regcodes(), UnorderedElementsAre(Pair("PH-BXA", "KLM first"),
                                                 Pair("PH-MPS", "Martinair")));
    // The livery missing from the catalogue is reported in the same file as the real clashes and
    // counted with them, hence the 3 in the log.
    EXPECT_THAT(readLines(paths::inlineRegcodes),
                ElementsAre("[KLM B738] PH-BXA \"KLM second\" => in use by \"KLM first\"",
                            "[KLM B738] PH-BXA \"KLM first again\" => in use by \"KLM first\"",
                            "sys error: livery \"KLM late run\" for a [KLM B77W] with regcode "
                            "PH-BQA not available"));
    const std::string log = closedLog();
    EXPECT_THAT(log, HasSubstr("3 in-line regcode clashes, see "
                               "\"output/errors/InlineRegcodes.txt\"\r\n"));
    EXPECT_THAT(log, HasSubstr("2 registration codes\r\n"));
}

// AIG-regcodes.xml over the liveries' own codes, the user's files over both; special liveries
// count only when installed.
TEST_F(Regcodes, TheFilesReplaceInTheirOrderAndMarkSpecialLiveries)
{
    // The entries read title; registrations separated by commas; special or not. KLM Retro has no
    // registration but is marked special, which is enough to make it a special livery.
    serveAigRegcodes({"KLM Blue;PH-BXA,PH-BXC;false", "KLM Orange;PH-BXB;true",
                      "Not installed;PH-BXD;true", "KLM Retro;;true"});
    // The upper-case extension is accepted too. The first line moves PH-BXA from KLM Blue to KLM
    // Orange; the second names a title that is not in the catalogue, so PH-BXB stays with KLM
    // Orange.
    writeFile(paths::myRegcodes / "mine.TXT", "KLM Orange;PH-BXA\nNot installed;PH-BXB\n");
    // Old content that must be overwritten, not extended: the report is compared line by line
    // below.
    writeFile(offline, "an older result");
    buildCatalogue(R"(
        KLM; B738; KLM Blue; PH-BXA
        KLM; B738; KLM Orange; PH-BXB
        KLM; B738; KLM Retro)");

    // PH-BXD is absent because its title is not installed. PH-BXC has no livery declaring it and
    // comes from the downloaded file alone.
    EXPECT_THAT(regcodes(), UnorderedElementsAre(Pair("PH-BXA", "KLM Orange"),
                                                 Pair("PH-BXB", "KLM Orange"),
                                                 Pair("PH-BXC", "KLM Blue")));
    std::vector<std::string> special;
    for (const std::string_view title : liveryCatalogue.specialTitles)
        special.emplace_back(title);
    // KLM Orange appears twice, once from the downloaded file and once from the user's file.
    // Repeats are kept, and the log's 3 special liveries counts them.
    EXPECT_THAT(special, ElementsAre("KLM Orange", "KLM Retro", "KLM Orange"));
    // The downloaded file reports 3 new codes although PH-BXA and PH-BXB were already declared by
    // the liveries: these are not counted as replaced. The user's PH-BXA does replace a code of
    // the downloaded file, so it counts as replaced and not as new.
    EXPECT_THAT(readLines(offline),
                ElementsAre("Processing file input/AIG-regcodes.xml",
                            "3 new regcodes added, 2 regcodes defined as special",
                            "Processing files in input/my_regcodes",
                            "   regcode PH-BXA for \"KLM Orange\", instead of the same for "
                            "\"KLM Blue\"",
                            "0 new regcodes added, 1 regcode replaced, 1 regcode defined as "
                            "special"));
    // The downloaded file is removed once it has been read.
    EXPECT_FALSE(fs::exists(gf_aigRegcodesFile()));
    const std::string log = closedLog();
    EXPECT_THAT(log, HasSubstr("Offline regcode files processed, results can be found in "
                               "\"output/info/OfflineRegcodes.txt\"\r\n3 special liveries\r\n"
                               "3 registration codes\r\n"));
}

// Nothing is served and the user's folder is empty, so the liveries' own codes are the sole
// source. The old report has to go, or it would describe files that played no part in this run.
TEST_F(Regcodes, WithoutAnyFileTheOldResultIsDeletedAndNothingWritten)
{
    writeFile(offline, "an older result");
    buildCatalogue("KLM; B738; KLM Blue; PH-BXA");
    EXPECT_FALSE(fs::exists(offline));
    EXPECT_THAT(regcodes(), ElementsAre(Pair("PH-BXA", "KLM Blue")));
    const std::string log = closedLog();
    EXPECT_THAT(log, HasSubstr("===> reading AIG-regcodes failed?\r\n1 registration codes\r\n"));
    EXPECT_THAT(log, Not(HasSubstr("special liveries")));
}

// A stored registration the server's scheme cannot restore costs only the downloaded file.
TEST_F(Regcodes, AFileWithACodeThatCannotBeRestoredIsAnErrorOfItsOwn)
{
    // Written directly because this registration of 27 digits has to reach the reader exactly as
    // it stands. ASSERT matters: without the archive the test would take the path of a failed
    // download instead.
    ASSERT_TRUE(gf_writeZipArchive(
        "server/downloads/AIG-regcodes.zip",
        {{"AIG-regcodes.xml", "<AIG-regcodes><livery title=\"KLM Blue\" "
                              "reg=\"123456789012345678901234567\"/></AIG-regcodes>"}}));
    writeFile(paths::myRegcodes / "mine.txt", "KLM Blue;PH-BXC\n");
    buildCatalogue("KLM; B738; KLM Blue");
    // The user's file is still processed after the error, so its code arrives.
    EXPECT_THAT(regcodes(), ElementsAre(Pair("PH-BXC", "KLM Blue")));
    // The user's line carries no special mark, yet its title is counted as special: being listed
    // there with a registration is enough.
    EXPECT_THAT(readLines(offline),
                ElementsAre("Processing file input/AIG-regcodes.xml",
                            "There were errors in processing the AIG-regcode file "
                            "\"input/AIG-regcodes.xml\", see the Log.txt",
                            "0 new regcodes added", "Processing files in input/my_regcodes",
                            "1 new regcode added, 1 regcode defined as special"));
}

TEST_F(Regcodes, TitlesWithoutRegistrationsAreTitlesToSkip)
{
    // The special mark makes no difference here: KLM Retro and KLM Old are both skipped for having
    // no registration, while KLM Blue has one and stays usable.
    serveAigRegcodes({"KLM Blue;PH-BXA;false", "KLM Retro;;false", "KLM Old;;true"});
    // The titles are read from the file on disk, so the download has to come first; no catalogue
    // is needed.
    ASSERT_TRUE(gf_downloadAigRegcodes(gf_aigRegcodesFile()));
    gf_dontUseTitlesFromAig(gf_aigRegcodesFile());
    writeFile(paths::myRegcodes / "mine.txt", "Transavia Old\nKLM Blue;PH-BXA\n");
    gf_dontUseTitlesFromMyRegcodes();
    // The downloaded file's titles come first because it was read first; the user's titles are
    // appended to the same list.
    EXPECT_THAT(dontUseTitles, ElementsAre("KLM Retro", "KLM Old", "Transavia Old"));
    const std::string log = closedLog();
    EXPECT_THAT(log, HasSubstr("2 don't use titles read\r\n"));
    EXPECT_THAT(log, HasSubstr("1 don't use title read from files in input/my_regcodes\r\n"));
}

} // namespace
