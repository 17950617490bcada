// The saved liveries scan on disk: written and read back in the same order, the attributes as
// they are read, its three failures, and the readable list the maker turns into it.

#include "liveries/saved_scan.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "foundation/errors.h"
#include "liveries/livery.h"
#include "liveries/saved_scan_maker.h"
#include "tests/liveries/livery_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using livery_testing::LiveryFixture;
using testing_support::writeFile;

// Each test works on the global scannedLiveries and the file at paths::liveriesScanned.
// writeSavedScan places a hand-written file there, and readError turns a failed reading into text
// that can be compared.
class SavedScan : public LiveryFixture {
protected:
    // The meta block goes in front of whatever is passed, so these readings do not meet the
    // missing meta warning. The liveries text is written unchanged and may be broken XML on
    // purpose.
    static void writeSavedScan(const std::string& liveries)
    {
        writeFile(paths::liveriesScanned,
                  R"(<meta><info name="author" value="Morvane"/>)"
                  R"(<info name="date" value="Jan 1 2025"/>)"
                  R"(<info name="version" value="10.8.2"/></meta>)" +
                      liveries);
    }

    // The error text of the reading, empty when it succeeded.
    static std::string readError()
    {
        try {
            // Another kind of exception is not caught here, so it ends the test as a failure
            // instead of passing for a user error.
            gf_readLiveriesScanned();
        } catch (const vtm::UserErrorException& error) {
            return error.what();
        }
        return {};
    }
};

TEST_F(SavedScan, WritingAndReadingKeepTheLiveriesAndTheirOrder)
{
    // The fourth livery repeats the second, to prove that neither writing nor reading merges
    // duplicates. The line with # is a comment, so four liveries remain.
    scannedLiveries = gf_parseLiveryList(R"(
        # airline; type; title; registration; cargo
        MPH; B744; Martinair 747F; ; cargo
        KLM; B738; KLM 737 "Sky"; PH-BXA
        ZZZ; A320; Generic A320
        KLM; B738; KLM 737 "Sky"; PH-BXA)");
    // The priority is not part of the saved file: 4 is set here and 0 comes back. The comparison
    // of whole liveries further down still holds, so equality of two liveries leaves the priority
    // out.
    for (Livery& livery : scannedLiveries)
        livery.priority = 4;
    gf_writeLiveriesScanned();

    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(paths::liveriesScanned.c_str()));
    const auto cargo = document.child("liveries").first_child();
    std::vector<std::string> names;
    for (const auto& attribute : cargo.attributes())
        names.push_back(attribute.name());
    // ElementsAre checks the order as well as the names, so moving an attribute in the writer
    // shows up here.
    EXPECT_THAT(names, ElementsAre("airl", "type", "cargo", "title", "atcid"));
    EXPECT_STREQ(cargo.attribute("cargo").value(), "true");
    // A pugixml attribute tests true when it exists, whatever its value. That is how an empty
    // atcid is told from a missing one.
    EXPECT_TRUE(cargo.attribute("atcid")) << "written also when empty";
    EXPECT_FALSE(cargo.next_sibling().attribute("cargo")) << "a passenger livery has none";
    EXPECT_TRUE(document.child("meta").child("info"));

    // Reading replaces the contents of scannedLiveries, so the comparison needs its own copy of
    // what was written.
    const std::list<Livery> written = scannedLiveries;
    gf_readLiveriesScanned();
    // The loop below steps through both lists together, and a shorter list would run it past the
    // end.
    ASSERT_EQ(scannedLiveries.size(), 4u);
    auto read = scannedLiveries.begin();
    for (const Livery& livery : written) {
        EXPECT_EQ(*read, livery) << livery.title;
        EXPECT_EQ(read->priority, 0);
        ++read;
    }
    const std::string log = closedLog();
    // Both lines are matched as one string, so they must follow each other directly in the log.
    EXPECT_THAT(log, HasSubstr("\"output/LiveriesScanned.xml\" saved\r\n"
                               "4 liveries in output/LiveriesScanned.xml\r\n"));
    EXPECT_THAT(log, HasSubstr("No scan done, 4 liveries read from output/LiveriesScanned.xml"));
}

TEST_F(SavedScan, AnEmptyListWritesNothing)
{
    gf_writeLiveriesScanned();
    EXPECT_FALSE(std::filesystem::exists(paths::liveriesScanned));
    EXPECT_THAT(closedLog(), Not(HasSubstr("liveries in")));
}

TEST_F(SavedScan, AttributesAreReadAsTheyStand)
{
    // "yes" and "TRUE" give a cargo livery; "false", "0" and "no" do not. Element names must be
    // exactly liv, so Liv and livery are passed over. A missing airline is read as empty text, and
    // the repeated last livery stays.
    writeSavedScan(R"(<liveries>
        <liv airl="KLM" type="B738" cargo="false" title="a" atcid=""/>
        <liv airl="KLM" type="B738" cargo="0" title="b"/>
        <liv airl="KLM" type="B738" cargo="no" title="c"/>
        <liv airl="KLM" type="B738" cargo="yes" title="d"/>
        <liv airl="KLM" type="B738" cargo="TRUE" title="e"/>
        <Liv airl="KLM" type="B738" title="skipped"/>
        <livery airl="KLM" type="B738" title="skipped"/>
        <liv type="A320" title="no airline"/>
        <liv type="A320" title="no airline"/>
    </liveries>)");
    gf_readLiveriesScanned();
    std::vector<std::string> read;
    for (const Livery& livery : scannedLiveries)
        read.push_back(livery.airline + "/" + livery.title + (livery.cargo ? "/cargo" : ""));
    EXPECT_THAT(read, ElementsAre("KLM/a", "KLM/b", "KLM/c", "KLM/d/cargo", "KLM/e/cargo",
                                  "/no airline", "/no airline"));
}

TEST_F(SavedScan, AMissingMetaBlockIsOnlyAWarning)
{
    // Written directly, because writeSavedScan would add the meta block that has to be absent
    // here.
    writeFile(paths::liveriesScanned,
              R"(<liveries><liv airl="KLM" type="B738" title="a"/></liveries>)");
    gf_readLiveriesScanned();
    EXPECT_EQ(scannedLiveries.size(), 1u);
    EXPECT_THAT(closedLog(), HasSubstr("===> meta data incorrect?"));
}

TEST_F(SavedScan, FilesItCannotUseAreUserErrors)
{
    // Broken XML gives the same error 51 as a missing file. Error 52 shows that liveries is looked
    // for at the top level and not inside another element; error 533 means the section is there
    // but holds no liv element.
    const struct {
        const char* content; // nullptr: no file
        std::string error;
    } cases[] = {
        {nullptr, "51: File output/LiveriesScanned.xml not found"},
        {"<liveries><liv", "51: File output/LiveriesScanned.xml not found"},
        {"<outer><liveries><liv airl=\"KLM\"/></liveries></outer>",
         "52: output/LiveriesScanned.xml does not contain a <liveries> section"},
        {"<liveries><Liv airl=\"KLM\"/><livery airl=\"KLM\"/></liveries>",
         "533: output/LiveriesScanned.xml does not contain liveries"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content ? c.content : "no file");
        // Without this the row that stands for no file would find the file of an earlier round.
        // Removing a file that does not exist is no error.
        std::filesystem::remove(paths::liveriesScanned);
        if (c.content != nullptr)
            writeSavedScan(c.content);
        // The list is filled first, so that finding it empty afterwards proves that a failed
        // reading clears it.
        scannedLiveries = gf_parseLiveryList("KLM; B738; left over");
        EXPECT_EQ(readError(), c.error);
        EXPECT_TRUE(scannedLiveries.empty());
    }
}

TEST_F(SavedScan, TheMakerSortsTheListAsAScanDoes)
{
    // The input is out of order, with a blank line and one livery twice. DLH comes before KLM and
    // B738 before B77W, and the repeated KLM 737 appears once in the result.
    writeFile("list.txt", "KLM; B77W; KLM 777\nKLM; B738; KLM 737; PH-BXA\n\n"
                          "KLM; B738; KLM 737; PH-BXA\nDLH; A320; Lufthansa A320\n");
    gf_makeSavedScan("list.txt", "made/LiveriesScanned.xml");
    pugi::xml_document document;
    ASSERT_TRUE(document.load_file("made/LiveriesScanned.xml"));
    std::vector<std::string> titles;
    for (const auto& liv : document.child("liveries").children("liv"))
        titles.push_back(liv.attribute("title").value());
    EXPECT_THAT(titles, ElementsAre("Lufthansa A320", "KLM 737", "KLM 777"));

    // Refused are a line with two fields, a fifth field other than cargo, and a line with six
    // fields.
    for (const char* bad : {"KLM; B738", "KLM; B738; title; reg; pax", "a;b;c;d;cargo;f"})
        EXPECT_THROW(gf_parseLiveryList(bad), std::runtime_error) << bad;
}

} // namespace
