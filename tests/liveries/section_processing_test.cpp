// One [fltsim.N] section turned into liveries: the keys it reads, the airline code rules, the
// registration rules, the sections left out, the faulty ones reported, and the IVAO variant that
// takes its airline code from the title.

#include "liveries/section_processing.h"

#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "liveries/scan_state.h"
#include "tests/liveries/livery_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using livery_testing::LiveryFixture;

namespace fs = std::filesystem;

// Feeds the lines of one section to gf_procesFltSimSection and turns the liveries that come back
// into short strings, so that a table row can state its outcome in a few words.
class Sections : public LiveryFixture {
protected:
    Sections()
    {
        fillScanDatabase();
        // SUPPRESS_STUB is global and outlives the fixture. One test switches it off, so it is set
        // here and again in the destructor.
        SUPPRESS_STUB.current = true;
    }

    ~Sections() override { SUPPRESS_STUB.current = true; }

    // "airline type registration pax|cargo folder" of each livery of the section.
    std::vector<std::string> liveriesOf(std::vector<std::string> keys,
                                        const std::string& model = "B738")
    {
        // The section header must be the first line handed over. The vector is taken by value, so
        // the rows of the tables stay unchanged.
        keys.insert(keys.begin(), header);
        std::vector<std::string> found;
        // The last value is the priority, which equals the first argument of the call, here 2. An
        // empty registration leaves two blanks in a row: "KLM B738  pax 2".
        for (const Livery& l : gf_procesFltSimSection(2, keys, model, cfg, folder))
            found.push_back(fmt::format("{} {} {} {} {}", l.airline, l.type, l.atcId,
                                        l.cargo ? "cargo" : "pax", l.priority));
        return found;
    }

    // Builds the usual form of a report, folder, header and finding with blanks between. The
    // report on a second atc_id key has commas instead and is therefore spelled out in its row.
    std::string reportLine(std::string_view finding) const
    {
        return fmt::format("{} {} {}", folder.string(), header, finding);
    }

    const std::string header = "[fltsim.0]";
    // Must stay above cfg, because members are initialised in the order of their declaration and
    // cfg is built from folder.
    const fs::path folder{"Community/pack/SimObjects/Airplanes/B738"};
    const fs::path cfg = folder / "aircraft.cfg";
};

TEST_F(Sections, AirlineCodesParkingTypesAndRegistrations)
{
    // The model stands last with a default, so a row names it just where another aircraft type is
    // needed.
    struct Case {
        const char* label;
        std::vector<std::string> keys;
        std::vector<std::string> liveries;
        std::string model = "B738";
    };
    // Each row has its own title, because the scan state is not reset between the rows and a title
    // can be used once. Registrations of 4 and 13 characters are refused and one of 6 is kept.
    // KLMX shortens to KLM, so "KLM,KLMX" gives the same livery twice. In the last row the
    // commented airline key is harmless because no key follows it; in the middle of a section it
    // counts as a second key.
    const std::vector<Case> cases{
        {"one known and one unknown code", {"title = A", "icao_airline = \"KLM, QQQ\""},
         {"KLM B738  pax 2"}},
        {"a fourth letter X or C is dropped", {"title = B", "icao_airline = TRAX"},
         {"TRA B738  pax 2"}},
        {"another fourth letter is not", {"title = C", "icao_airline = KLMQ"}, {}},
        {"a light aircraft needs no code", {"title = D"}, {"PVT C172  pax 2"}, "C172"},
        {"the private aircraft's own code", {"title = E", "icao_airline = PRV"},
         {"PVT C172  pax 2"}, "C172"},
        {"the generic code drops the registration",
         {"title = F", "atc_id = PH-BXA", "icao_airline = ZZZZ"}, {"ZZZ B738  pax 2"}},
        {"cargo and gate is a passenger livery",
         {"title = G", "icao_airline = KLM", "atc_parking_types = \"CARGO, GATE\""},
         {"KLM B738  pax 2"}},
        {"cargo alone, in any case", {"title = H", "icao_airline = MPH",
                                      "atc_parking_types = cargo,ramp"},
         {"MPH B738  cargo 2"}},
        {"one registration", {"title = I", "icao_airline = KLM", "atc_id = \"PH-BXA\""},
         {"KLM B738 PH-BXA pax 2"}},
        {"two registrations give none", {"title = J", "icao_airline = KLM",
                                         "atc_id = PH-BXA, PH-BXB"},
         {"KLM B738  pax 2"}},
        {"text after ';' does not count", {"title = K", "icao_airline = KLM",
                                           "atc_id = PH-BXA;old"},
         {"KLM B738 PH-BXA pax 2"}},
        {"four characters are no registration", {"title = L", "icao_airline = KLM",
                                                  "atc_id = PH-B"},
         {"KLM B738  pax 2"}},
        {"a refused registration leaves the key open",
         {"title = M", "icao_airline = KLM", "atc_id = PH-B*", "atc_id = PH-BXB"},
         {"KLM B738 PH-BXB pax 2"}},
        {"thirteen characters", {"title = N", "icao_airline = KLM", "atc_id = PH-ABCDEFGHIJ"},
         {"KLM B738  pax 2"}},
        {"a code and its shortened twin", {"title = O", "icao_airline = KLM,KLMX"},
         {"KLM B738  pax 2", "KLM B738  pax 2"}},
        {"empty and comment lines at the end", {"title = P", "icao_airline = KLM", "",
                                                "// icao_airline = TRA", ""},
         {"KLM B738  pax 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_THAT(liveriesOf(c.keys, c.model), ElementsAreArray(c.liveries));
    }
    // Reports add up over all rows: one for QQQ and one for KLMQ, whose fourth letter is not
    // dropped.
    EXPECT_EQ(scanReports.InvalidAirlineCodes.lines.size(), 2u);
    EXPECT_THAT(scanReports.IncompleFltsimSections.lines, IsEmpty());
    // The change from PRV to PVT is the single entry; shortening TRAX or ZZZZ leaves none.
    EXPECT_THAT(scanReports.Fixes.lines,
                ElementsAre("Airl Fix: PRV found in " + cfg.string() + " changed into PVT"));
    const std::string log = closedLog();
    // The refused PH-B* is logged and does not count as the section's atc_id, which is why PH-BXB
    // after it was accepted and not reported as a second key.
    EXPECT_THAT(log, HasSubstr("===> M PH-B* wild cards no longer supported, atc_id skipped \r\n"));
    EXPECT_THAT(log, HasSubstr("regcode: PH-ABCDEFGHIJ, has more than 12 chars or contains "
                               "UTF16 chars in \"N\"?\r\n"));
}

TEST_F(Sections, FaultySectionsAreReportedAndGiveNothing)
{
    struct Case {
        const char* label;
        std::vector<std::string> keys;
        std::string report; // empty: left out without a report
    };
    // ElementsAre allows one report per row, so the rows also fix which finding wins. Titles C and
    // D have no airline code either, yet the doubled key is what gets reported. An empty title in
    // quotes counts as missing. The last three rows are left out silently.
    const std::vector<Case> cases{
        {"a second title, even the same", {"title = A", "icao_airline = KLM", "title = A"},
         reportLine("has more than one title key")},
        {"a commented second airline key",
         {"title = B", "icao_airline = KLM", "// icao_airline = TRA", "atc_id = PH-BXA"},
         reportLine("has more than one icao_airline key")},
        {"a second parking key",
         {"title = C", "atc_parking_types = GATE", "atc_parking_types = CARGO"},
         reportLine("has more than one atc_parking_types key")},
        {"a second atc_id key", {"title = D", "atc_id = PH-BXA", "atc_id=PH-BXB"},
         fmt::format("{}, {}, has more than one atc_id key", folder.string(), header)},
        {"no title", {"title = \"\"", "icao_airline = KLM"}, reportLine("misses title")},
        {"an airliner without code", {"title = E"}, reportLine("empty icao_airline=")},
        {"a title to skip", {"title = F", "icao_airline = KLM"}, ""},
        {"a stub livery", {"title = G-STUB", "icao_airline = KLM"}, ""},
        {"an add-on airliner", {"title = FenixA320 KLM", "icao_airline = KLM"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Empties the reports and forgets the titles of the round before, so that the comparison
        // sees this row's report alone.
        gf_resetScanState();
        dontUseTitles = {"F"};
        EXPECT_THAT(liveriesOf(c.keys), IsEmpty());
        // An empty report text still demands something: the section must be dropped without a line
        // in the list.
        if (c.report.empty())
            EXPECT_THAT(scanReports.IncompleFltsimSections.lines, IsEmpty());
        else
            EXPECT_THAT(scanReports.IncompleFltsimSections.lines, ElementsAre(c.report));
    }
    // The same kind of section is accepted once the setting is off, so the title alone does not
    // rule it out.
    SUPPRESS_STUB.current = false;
    EXPECT_THAT(liveriesOf({"title = G-STUB", "icao_airline = KLM"}),
                ElementsAre("KLM B738  pax 2"));
}

// Of two sections with one title the first keeps it; the other is reported once per valid code.
TEST_F(Sections, ATitleBelongsToOneSectionOfTheScan)
{
    EXPECT_THAT(liveriesOf({"title = Same", "icao_airline = KLM"}), ElementsAre("KLM B738  pax 2"));
    // QQQ is unknown and goes to the invalid codes. TRA and KLM are both valid, and each meets the
    // taken title, which gives the same line twice.
    EXPECT_THAT(liveriesOf({"title = Same", "icao_airline = QQQ,TRA,KLM"}), IsEmpty());
    const std::string line = reportLine("title \"Same\" already exists");
    EXPECT_THAT(scanReports.IncompleFltsimSections.lines, ElementsAre(line, line));
    EXPECT_THAT(scanReports.InvalidAirlineCodes.lines, ElementsAre(HasSubstr("QQQ")));
}

// Uses the database and settings of Sections with the IVAO function, which returns one livery
// instead of a list. An empty airline in it means that the section gave nothing.
class IvaoSections : public Sections {
protected:
    // The folder texture.KLM must exist on disk, since a section is refused when the folder for
    // its texture key is missing. ivaoFolder can be used here although it is declared further
    // down: members are ready before the constructor body runs.
    IvaoSections() { fs::create_directories(ivaoFolder / "texture.KLM"); }

    Livery process(std::vector<std::string> keys, const std::string& model = "B738")
    {
        keys.insert(keys.begin(), header);
        // The 3 comes back as the priority of the livery.
        return gf_procesIvaoFltSimSection(3, keys, model, ivaoFolder / "aircraft.cfg",
                                          ivaoFolder);
    }

    const fs::path ivaoFolder{"IVAO_MTL/SimObjects/Airplanes/IVAO_B738WLfa"};
};

TEST_F(IvaoSections, TheAirlineCodeComesFromTheTitle)
{
    // The code is the word after "B738W". The blanks around the title are removed before it is
    // stored, and the removal is logged.
    const Livery klm =
        process({"texture = KLM", "title = \" B738W KLM Royal Dutch \"", "atc_id = PH-BXA"});
    EXPECT_EQ(klm.airline, "KLM");
    EXPECT_EQ(klm.type, "B738");
    EXPECT_EQ(klm.atcId, "PH-BXA");
    EXPECT_EQ(klm.title, "B738W KLM Royal Dutch");
    EXPECT_EQ(klm.priority, 3);

    // The four refusals differ: the type word lacks its suffix, the code is in lower case,
    // texture.TRA does not exist, and the title is taken. The last one also shows that the title
    // was remembered without its outer blanks, since the first call passed it with them.
    EXPECT_TRUE(process({"texture = KLM", "title = B738 KLM without suffix"}).airline.empty());
    EXPECT_TRUE(process({"texture = KLM", "title = B738W klm lower case"}).airline.empty());
    EXPECT_TRUE(process({"texture = TRA", "title = B738W TRA"}).airline.empty());
    EXPECT_TRUE(process({"texture = KLM", "title = B738W KLM Royal Dutch"}).airline.empty());
    const std::string ivao = ivaoFolder.string();
    EXPECT_THAT(
        scanReports.IncompleFltsimSections.lines,
        ElementsAre(ivao + " [fltsim.0] misses airlinecode in title",
                    (ivaoFolder / "texture.TRA").string() + " [fltsim.0] does not exist",
                    ivao + " [fltsim.0] title already exists: B738W KLM Royal Dutch"));
    EXPECT_THAT(scanReports.InvalidAirlineCodes.lines, ElementsAre(HasSubstr("klm")));
    EXPECT_THAT(closedLog(), HasSubstr("removed spaces around title \" B738W KLM Royal Dutch \" "
                                       "--> \"B738W KLM Royal Dutch\"\r\n"));
}

} // namespace
