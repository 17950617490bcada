/*
 * Checks how gf_readDbase fills the global dbase tables from a fetched file, and what it does with
 * missing sections, broken files and odd codes. Most tests alter a DbaseSource, let
 * gf_readDbaseFixture pack and read it, and then compare the tables, the exception text or the
 * log. Codes that the maker would refuse or change are passed as raw text, which enters the file
 * as it stands, after the made sections. A read starts from empty tables, so one test may read
 * several times.
 */
#include "refdata/dbase.h"

#include <stdexcept>
#include <string>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "foundation/log.h"
#include "refdata/code_scrambling.h"
#include "refdata/dbase_maker.h"
#include "tests/refdata/dbase_fixture.h"
#include "tests/support/test_support.h"

namespace {

using refdata_test::DbaseSource;
using refdata_test::gf_closedLogText;
using refdata_test::gf_readDbaseFixture;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

class DbaseRead : public ::testing::Test {
protected:
    // The folders member is constructed before this body and destroyed after the destructor's, so
    // the log is opened and closed while it exists.
    DbaseRead() { gf_openLog(); }
    ~DbaseRead() override { gf_closeLog(); }

    // The text of the exception that the read of the source raises.
    std::string failureOf(const DbaseSource& source, std::string_view raw = {})
    {
        // Catching std::exception lets the numbered errors and the plain failures of the decrypt
        // functions both come back as their text.
        try {
            gf_readDbaseFixture(source, raw);
        } catch (const std::exception& failure) {
            return failure.what();
        }
        return "no failure";
    }

    testing_support::ProgramFolders folders;
};

TEST_F(DbaseRead, ReadsEverySectionAndRemovesTheFile)
{
    ASSERT_TRUE(gf_readDbaseFixture(DbaseSource()));
    EXPECT_FALSE(std::filesystem::exists("input/temp2.xml"));
    // The types come back sorted, not in source order, and without ZZZZ, which stands in an
    // element other than aircraft. " A388 , C56X" has lost its blanks.
    EXPECT_THAT(dbase.aircrafts, ElementsAre("A20N", "A320", "A388", "B738", "B77W", "C172", "C56X",
                                             "CRJ9", "EC35", "F16"));
    EXPECT_THAT(dbase.high_performance, ElementsAre("F16"));
    EXPECT_THAT(dbase.heavy, ElementsAre("A320", "A388", "B77W"));
    EXPECT_THAT(dbase.large, ElementsAre("A20N", "A320", "B738", "CRJ9"));
    EXPECT_THAT(dbase.buzjet, ElementsAre("C56X"));
    EXPECT_THAT(dbase.rotorcraft, ElementsAre("EC35"));
    EXPECT_THAT(dbase.cargo_types, ElementsAre("B77W"));
    ASSERT_EQ(dbase.similar_types.size(), 2u);
    EXPECT_THAT(dbase.similar_types[0], ElementsAre("A20N", "A320", "B738"));
    EXPECT_THAT(dbase.ICAO_airlines, ElementsAre("BAW", "CLH", "DLH"));
    EXPECT_THAT(dbase.cargo_operators, ElementsAre("GEC"));
    ASSERT_EQ(dbase.publishers.size(), 1u);
    EXPECT_THAT(dbase.publishers[0], ElementsAre("Aerosoft", "aerosoft-"));
    EXPECT_EQ(dbase.wingspans.size(), 2u);
    EXPECT_EQ(dbase.fixes.at("A320NEO"), "A20N");
    EXPECT_THAT(dbase.PVT_fixes, ElementsAre("PVT"));
    EXPECT_THAT(dbase.simaddons20, ElementsAre("EDDF"));
    ASSERT_EQ(dbase.thirdparties20.size(), 1u);
    EXPECT_EQ(dbase.thirdparties20[0].publisher, "Aerosoft");
    EXPECT_THAT(dbase.thirdparties20[0].airports, ElementsAre("EDDF1", "LOWW2"));
    ASSERT_EQ(dbase.thirdparties24.size(), 1u);
    ASSERT_EQ(dbase.dbase.size(), 2u);
    const DbaseRecord& record = dbase.dbase.at("D-ALFA");
    EXPECT_EQ(record.airline, "");
    EXPECT_EQ(record.type, "B77W");
    EXPECT_EQ(record.operatorCode, "GEC");
    EXPECT_TRUE(record.cargo);
    EXPECT_FALSE(dbase.dbase.at("D-AIPA").cargo);

    const std::string log = gf_closedLogText();
    EXPECT_THAT(log, HasSubstr("\r\n   1 fixes\r\n"));
    EXPECT_THAT(log, HasSubstr("\r\n   1 PVT fixes\r\n"));
    // The line ends on both sides pin the whole line: "12 dbase records read" would not match.
    EXPECT_THAT(log, HasSubstr("\r\n2 dbase records read\r\n"));
}

TEST_F(DbaseRead, MissingRequiredSectionIsError61)
{
    // The messages end in a blank, which the exact comparison includes.
    const struct {
        const char* section;
        const char* text;
    } cases[] = {
        {"aircrafts", "61: In an xml file section aircrafts aircraft types is empty "},
        {"high_performance", "61: In an xml file section high_performance hpf types is empty "},
        {"heavy", "61: In an xml file section heavy hvy types is empty "},
        {"large", "61: In an xml file section large lar types is empty "},
        {"buzjet", "61: In an xml file section buzjet bzj types is empty "},
        {"rotorcraft", "61: In an xml file section rotorcraft rot types is empty "},
        {"cargo_types", "61: In an xml file section cargo_types cargo_type types is empty "},
        {"ICAO_airlines", "61: In an xml file section ICAO_airlines ICAO codes is empty "},
        {"cargo_operators", "61: In an xml file section cargo_operators ICAO codes is empty "},
        {"PVT_fixes", "61: In an xml file section PVT_fixes fx types is empty "},
        {"simaddons20", "61: In an xml file section simaddons20 simaddon20 arpts is empty "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failureOf(DbaseSource().remove(c.section)), c.text);
        // The passes share the global tables, so a failed read must leave nothing behind,
        // whichever section is missing.
        EXPECT_TRUE(dbase.aircrafts.empty()) << "no half-read tables stay";
    }
    // A section whose attributes are all empty is as good as missing.
    EXPECT_EQ(failureOf(DbaseSource().set("rotorcraft",
                                          R"(<rotorcraft><rot types=""/><rot/></rotorcraft>)")),
              "61: In an xml file section rotorcraft rot types is empty ");
}

TEST_F(DbaseRead, OptionalSectionsMayBeMissing)
{
    DbaseSource source;
    for (const char* section : {"similar_types", "publishers", "wingspans", "fixes",
                                "thirdparties20", "thirdparties24", "dbase"})
        source.remove(section);
    ASSERT_TRUE(gf_readDbaseFixture(source));
    EXPECT_TRUE(dbase.similar_types.empty());
    EXPECT_TRUE(dbase.wingspans.empty());
    EXPECT_TRUE(dbase.dbase.empty());
    // With no spans there is no largest one to fall back on, so the value stays 0.
    EXPECT_EQ(dbase.maxHalfWingspan, 0.0);
    const std::string log = gf_closedLogText();
    // Without fixes their count line is left out, whereas the number of records is written even
    // when it is 0.
    EXPECT_THAT(log, Not(HasSubstr(" fixes\r\n   1 PVT")));
    EXPECT_THAT(log, HasSubstr("   1 PVT fixes"));
    EXPECT_THAT(log, HasSubstr("\r\n0 dbase records read\r\n"));
}

TEST_F(DbaseRead, FetchAndXmlFailures)
{
    // These reads do not go through gf_readDbaseFixture, which otherwise creates the folder for
    // temp2.xml.
    std::filesystem::create_directories("input");
    try {
        gf_readDbase([](const std::filesystem::path&) { return false; });
        ADD_FAILURE();
    } catch (const vtm::SysErrorException& error) {
        EXPECT_STREQ(error.what(), "sys error 23: data base could not be read from on-line?");
    }
    try {
        // The fetch succeeds but the element is cut off, so parsing fails. That is a user error
        // (60), while the failed fetch above is a system error (23).
        gf_readDbase([](const std::filesystem::path& target) {
            testing_support::writeFile(target, "<aircrafts><aircraft types=\"A\"");
            return true;
        });
        ADD_FAILURE();
    } catch (const vtm::UserErrorException& error) {
        EXPECT_THAT(error.what(), HasSubstr("60: \"input/temp2.xml\" not read because of "));
    }
    EXPECT_FALSE(std::filesystem::exists("input/temp2.xml")) << "a failed read removes the file";
}

TEST_F(DbaseRead, RepeatedReadAfterAFailureDoublesNothing)
{
    // The stored records come last, so everything before them is read before the failure.
    const std::string badOperator =
        R"(<dbase><db reg=")" + gf_scrambleRegcode("D-AIPA") + R"(" opr="ABCDE"/></dbase>)";
    // ABCDE has five characters, neither the six of a stored airline nor the three of a plain one.
    // The plain dbase section is removed because only the first section of a name is read.
    EXPECT_EQ(failureOf(DbaseSource().remove("dbase"), badOperator),
              "decrypt airl \"ABCDE\" error");
    ASSERT_TRUE(gf_readDbaseFixture(DbaseSource()));
    // A second read that added to the leftovers of the failed one would give 4 similar groups
    // instead of 2.
    EXPECT_EQ(dbase.similar_types.size(), 2u);
    EXPECT_EQ(dbase.publishers.size(), 1u);
    EXPECT_EQ(dbase.thirdparties20.size(), 1u);
    EXPECT_EQ(dbase.thirdparties24.size(), 1u);
    EXPECT_EQ(dbase.dbase.size(), 2u);
}

TEST_F(DbaseRead, StoredCodesThatCannotBeRestoredEndTheRead)
{
    // remove() returns a reference to the temporary source; the copy made here keeps it usable
    // after this line.
    const DbaseSource withoutTypes = DbaseSource().remove("cargo_types");
    EXPECT_EQ(failureOf(withoutTypes, R"(<cargo_types><cargo_type types="Q"/></cargo_types>)"),
              "stored type code \"Q\" has one character");
    // In wingspans the same failure is wrapped in system error 288, which names the section and
    // the file; from cargo_types it comes through unchanged.
    EXPECT_EQ(
        failureOf(DbaseSource().remove("wingspans"),
                  R"(<wingspans><wingspan type="Q" meters="3"/></wingspans>)"),
        "sys error 288: exception stored type code \"Q\" has one character in reading wingspans from "
        "\"input/temp2.xml\"");
    // 25 characters are one more than can be restored, and the message repeats the stored text.
    EXPECT_EQ(failureOf(DbaseSource().remove("dbase"),
                        R"(<dbase><db reg=")" + std::string(25, 'A') + R"("/></dbase>)"),
              "stored registration \"" + std::string(25, 'A') + "\" is longer than 24 characters");
    EXPECT_FALSE(std::filesystem::exists("input/temp2.xml"));
}

TEST_F(DbaseRead, PlainOperatorIsAcceptedWithAWarning)
{
    const std::string raw = R"(<dbase><db reg=")" + gf_scrambleRegcode("D-AIPA") +
                            R"(" airl="" type="" opr="DLH"/></dbase>)";
    // DLH went in unscrambled. Its three characters are taken as a plain airline code, while the
    // empty airline and type stay empty without an error.
    ASSERT_TRUE(gf_readDbaseFixture(DbaseSource().remove("dbase"), raw));
    const DbaseRecord& record = dbase.dbase.at("D-AIPA");
    EXPECT_EQ(record.operatorCode, "DLH");
    EXPECT_EQ(record.airline, "");
    EXPECT_EQ(record.type, "");
    EXPECT_THAT(gf_closedLogText(), HasSubstr("===> Unencrypted airline DLH in decrypt airl?"));
}

TEST_F(DbaseRead, RecordsFlagsAndRepeatedRegistrations)
{
    std::string records = "<dbase>";
    // The prefix of a registration carries the expected flag, T- for cargo and F- for none, so one
    // loop can check the records after the read. An empty or missing flag counts as false.
    for (const char* flag : {"1", "true", "Yes", "y", "T"})
        records += fmt::format(R"(<db reg="T-{}" cargo="{}"/>)", flag, flag);
    for (const char* flag : {"0", "false", "no", ""})
        records += fmt::format(R"(<db reg="F-{}" cargo="{}"/>)", flag, flag);
    records +=
        R"(<db reg="F-MISSING"/><db reg="D-AIPA" airl="DLH"/><db reg="D-AIPA" airl="BAW"/></dbase>)";
    ASSERT_TRUE(gf_readDbaseFixture(DbaseSource().set("dbase", records)));
    for (const auto& [registration, record] : dbase.dbase)
        EXPECT_EQ(record.cargo, registration.starts_with("T-")) << registration;
    // The first record of a repeated registration stays; the later one only causes the warning.
    EXPECT_EQ(dbase.dbase.at("D-AIPA").airline, "DLH");
    const std::string log = gf_closedLogText();
    const std::string warning = "===> regcode D-AIPA already exists";
    ASSERT_THAT(log, HasSubstr(warning));
    // First and last position agree only if the warning occurs exactly once.
    EXPECT_EQ(log.find(warning), log.rfind(warning));
}

TEST_F(DbaseRead, WingspansCategoriesAndTheirFallback)
{
    ASSERT_TRUE(gf_readDbaseFixture(DbaseSource().set(
        "wingspans", R"(<wingspans><wingspan type="A320" meters="35.8"/>)"
                     R"(<wingspan type="B738" meters="34.0"/><wingspan type="A320" meters="90"/>)"
                     R"(<wingspan type="ZZZZ" meters="200"/><wingspan type="C56X" meters="16.98"/>)"
                     R"(<wingspan type="B77W"/></wingspans>)")));
    // A320 keeps its first span of 35.8 m. The later 90 m is neither stored nor averaged, but it
    // sets the largest half span, 90 * 0.5 / 1852 or about 0.0243 NM. ZZZZ with 200 m is no valid
    // type, so it does not count even for that.
    EXPECT_NEAR(dbase.wingspans.at("A320"), 35.8 * 0.5 / 1852, 1e-12);
    EXPECT_NEAR(dbase.wingspans.at("A320"), 0.0096652, 1e-7);
    EXPECT_EQ(dbase.wingspans.at("B77W"), 0.0);
    EXPECT_FALSE(dbase.wingspans.contains("ZZZZ"));
    // A repeated type is not stored again but still counts for the largest span.
    const double largest = 90 * 0.5 / 1852;
    EXPECT_DOUBLE_EQ(dbase.maxHalfWingspan, largest);
    const auto span = [](AircraftCategory category) {
        return dbase.categoryHalfWingspans[static_cast<std::size_t>(category)];
    };
    // Half spans of 17.9 m (A320) and 17.0 m (B738) average to 17.45 m, about 0.00942 NM. A320 is
    // listed as heavy too but counts for LARGE only; otherwise HEAVY would not be 0 below.
    EXPECT_DOUBLE_EQ(span(AircraftCategory::LARGE), (35.8 + 34.0) * 0.5 / 1852 / 2);
    EXPECT_DOUBLE_EQ(span(AircraftCategory::BUZJETS), 16.98 * 0.5 / 1852);
    // B77W is stored with span 0, so HEAVY does have an entry and gets no fallback to the largest
    // span.
    EXPECT_DOUBLE_EQ(span(AircraftCategory::HEAVY), 0.0); // B77W without metres
    // Categories without any wing span take the largest instead of no value.
    for (const AircraftCategory category :
         {AircraftCategory::LIGHT, AircraftCategory::HIGH_PERF, AircraftCategory::ROTORCRAFT})
        EXPECT_DOUBLE_EQ(span(category), largest);
    EXPECT_THAT(gf_closedLogText(),
                HasSubstr("===> wingspan model ZZZZ is no valid model, skipped"));
}

TEST_F(DbaseRead, PublishersFixesAndSimilarGroups)
{
    DbaseSource source;
    source.set("publishers", R"(<publishers><pub names="Zed,zed"/><pub names="Able, able ,ABLE"/>)"
                             R"(<pub names="Zed,zed"/><pub names=""/></publishers>)");
    source.set("fixes", R"(<fixes><fx wro="A320NEO" cor="A20N"/><fx wro="A320NEO" cor="A320"/>)"
                        R"(<fx wro="B7X7" cor="B7X7"/></fixes>)");
    source.set("similar_types",
               R"(<similar_types><similar types="B738,A320"/><similar types=""/></similar_types>)");
    ASSERT_TRUE(gf_readDbaseFixture(source));
    // Four pub elements give three groups, as the repeated Zed group is kept once. The groups are
    // sorted, so the empty one comes first, but the names inside a group keep their order, with
    // blanks trimmed and case told apart.
    ASSERT_EQ(dbase.publishers.size(), 3u);
    EXPECT_TRUE(dbase.publishers[0].empty());
    EXPECT_THAT(dbase.publishers[1], ElementsAre("Able", "able", "ABLE"));
    EXPECT_THAT(dbase.publishers[2], ElementsAre("Zed", "zed"));
    // The second fix for A320NEO gives way to the first, and B7X7->B7X7 is dropped because B7X7 is
    // not among the aircraft types of the source.
    EXPECT_EQ(dbase.fixes.size(), 1u);
    EXPECT_EQ(dbase.fixes.at("A320NEO"), "A20N");
    // Types within a group are sorted. An empty similar group stays as an empty entry, whereas a
    // required section with nothing but empty attributes ends the read.
    ASSERT_EQ(dbase.similar_types.size(), 2u);
    EXPECT_THAT(dbase.similar_types[0], ElementsAre("A320", "B738"));
    EXPECT_TRUE(dbase.similar_types[1].empty());
    const std::string log = gf_closedLogText();
    EXPECT_THAT(log, HasSubstr("===> wrong part of fix: \"A320NEO\", already exists, skipped"));
    EXPECT_THAT(log, HasSubstr("===> wrong fix B7X7->B7X7, the latter is not a valid model"));
}

TEST_F(DbaseRead, OnlyTheFirstSectionOfANameCounts)
{
    // The raw buzjet section lands after the one from the source. Were the two merged, a second
    // type would stand beside C56X.
    ASSERT_TRUE(gf_readDbaseFixture(DbaseSource(), R"(<buzjet><bzj types="GLF6"/></buzjet>)"));
    EXPECT_THAT(dbase.buzjet, ElementsAre("C56X"));
}

TEST_F(DbaseRead, ShippedSourceMakesAReadableDatabase)
{
    const std::filesystem::path archive = folders.work() / "server" / "dbase.zip";
    gf_writeDbaseArchive(
        std::filesystem::path(MORVANE_SOURCE_DIR) / "runtime/sources/dbase_source.xml", archive);
    std::filesystem::create_directories("input");
    ASSERT_TRUE(gf_readDbase(refdata_test::gf_archiveFetch(archive)));
    EXPECT_GE(dbase.aircrafts.size(), 80u);
    EXPECT_GE(dbase.dbase.size(), 30u);
    EXPECT_EQ(dbase.dbase.at("D-ACNA").operatorCode, "CLH");
    EXPECT_TRUE(dbase.dbase.at("N601FE").cargo);
    // A span without metres is stored as 0 without an error and would pull down the average of its
    // category, so the shipped source must not contain one.
    for (const auto& [type, halfSpan] : dbase.wingspans)
        EXPECT_GT(halfSpan, 0.0) << type;
    for (const double halfSpan : dbase.categoryHalfWingspans)
        EXPECT_GT(halfSpan, 0.0);
    // Warnings start with "===> ", so a shipped entry that is skipped or repeated with a warning
    // fails the test here.
    EXPECT_THAT(gf_closedLogText(), Not(HasSubstr("===> ")));
}

TEST(DbaseMaker, RefusesCodesItCannotStore)
{
    try {
        // B744 fits, but B7478 has five characters, one more than a stored type can have. The
        // message names section, element and attribute, so the entry can be found in the source.
        gf_makeDbaseText(R"(<heavy><hvy types="B744,B7478"/></heavy>)");
        ADD_FAILURE();
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(), HasSubstr("section heavy element hvy attribute types"));
    }
    // Text that is not well-formed XML is refused too.
    EXPECT_THROW(gf_makeDbaseText("<heavy"), std::runtime_error);
}

} // namespace
