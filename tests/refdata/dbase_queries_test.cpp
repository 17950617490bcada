/*
 * Checks the lookups made on the global database tables: records by registration, aircraft
 * category, wing span, known types and airlines, and publisher by path. Tests that need tables
 * call read(), which runs a DbaseSource through the maker and gf_readDbase, and then ask the query
 * functions. The registration forms and gf_containsNoCase are tested without a database.
 */
#include "refdata/dbase_queries.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/log.h"
#include "tests/refdata/dbase_fixture.h"
#include "tests/support/test_support.h"

namespace {

using refdata_test::DbaseSource;
using ::testing::ElementsAre;

class DbaseQueries : public ::testing::Test {
protected:
    // ASSERT_TRUE needs a function that returns void, and it ends only this helper, not the test
    // that called it.
    void read(DbaseSource source) { ASSERT_TRUE(refdata_test::gf_readDbaseFixture(source)); }

    testing_support::ProgramFolders folders;
};

TEST(RegistrationVariants, FormsInLookupOrder)
{
    // Only the first two rows get hyphenated forms: first with the hyphen after the second
    // character, then after the first, then the text as given. An empty registration still gives
    // one form, the empty one.
    const struct {
        std::string registration;
        std::vector<std::string> variants;
    } cases[] = {
        {"DAIPA", {"DA-IPA", "D-AIPA", "DAIPA"}},
        {"GABCDE", {"GA-BCDE", "G-ABCDE", "GABCDE"}},
        {"D-AIPA", {"D-AIPA"}},
        {"N123AB", {"N123AB"}},
        {"G-ABC", {"G-ABC"}},
        {"GABC", {"GABC"}},
        {"", {""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gf_registrationVariants(c.registration), c.variants) << c.registration;
}

TEST_F(DbaseQueries, TheFirstVariantFoundDecides)
{
    read(DbaseSource().set(
        "dbase", R"(<dbase><db reg="DA-IPA" airl="DLH" type="A320" opr=""/>)"
                 R"(<db reg="D-AIPA" airl="BAW" type="B738" opr="CLH"/>)"
                 R"(<db reg="D-ABCD" airl="DLH" type="B77W" opr="CLH" cargo="1"/></dbase>)"));
    // DAIPA is tried as DA-IPA first and found there, so the D-AIPA record with BAW and CLH is not
    // reached.
    EXPECT_EQ(gf_airlineOfRegistration("DAIPA"), "DLH");
    EXPECT_EQ(gf_typeOfRegistration("DAIPA"), "A320");
    EXPECT_EQ(gf_operatorOfRegistration("DAIPA"), "") << "an empty operator of the first variant";
    EXPECT_EQ(gf_operatorOfRegistration("D-AIPA"), "CLH");
    EXPECT_EQ(gf_typeOfRegistration("DABCD"), "B77W");
    EXPECT_EQ(gf_airlineOfRegistration("DXXXX"), "");
    EXPECT_EQ(gf_airlineOfRegistration(""), "");

    // A lookup that fails leaves the record it was given unchanged.
    std::optional<DbaseRecord> record = DbaseRecord{"X", "Y", "Z", false};
    EXPECT_FALSE(gf_findDbaseRecord(record, "DABCD")) << "exact lookup only";
    EXPECT_EQ(record->airline, "X");
    ASSERT_TRUE(gf_findDbaseRecord(record, "D-ABCD"));
    EXPECT_EQ(record->type, "B77W");
    EXPECT_TRUE(record->cargo);
}

TEST_F(DbaseQueries, CategoriesHalfSpansAndValidity)
{
    read(DbaseSource());
    const struct {
        const char* type;
        AircraftCategory category;
    } cases[] = {
        {"A320", AircraftCategory::LARGE}, // in large and heavy
        {"B77W", AircraftCategory::HEAVY},      {"C56X", AircraftCategory::BUZJETS},
        {"EC35", AircraftCategory::ROTORCRAFT}, {"F16", AircraftCategory::HIGH_PERF},
        {"C172", AircraftCategory::LIGHT},      {"XXXX", AircraftCategory::LIGHT},
        {"", AircraftCategory::LIGHT},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gf_aircraftCategory(c.type), c.category) << c.type;

    // Metres become half a span in nautical miles: 35.8 * 0.5 / 1852 is about 0.00967. A320 is the
    // one LARGE type with a span, so the LARGE average used for B738 is the same number. LIGHT has
    // no span and falls back to the 64.8 m of B77W.
    EXPECT_DOUBLE_EQ(gf_halfWingspanNm("A320"), 35.8 * 0.5 / 1852);
    EXPECT_DOUBLE_EQ(gf_halfWingspanNm("B738"), 35.8 * 0.5 / 1852) << "average of LARGE";
    EXPECT_DOUBLE_EQ(gf_halfWingspanNm("C172"), 64.8 * 0.5 / 1852) << "LIGHT has none: largest";

    EXPECT_TRUE(gf_isValidModel("B738"));
    EXPECT_FALSE(gf_isValidModel("b738"));
    EXPECT_FALSE(gf_isValidModel(""));
    EXPECT_TRUE(gf_isKnownAirline("CLH"));
    EXPECT_FALSE(gf_isKnownAirline("GEC")) << "a cargo operator that is not listed as airline";
    EXPECT_FALSE(gf_isKnownAirline(""));
}

TEST_F(DbaseQueries, PublishersMatchTheirNamesAsLiteralText)
{
    read(DbaseSource().set(
        "publishers",
        R"(<publishers><pub names="Aerosoft,aerosoft-"/><pub names="FlyTampa,,flytampa"/>)"
        R"(<pub names="Brackets,Studio (A"/><pub names="Dots,.*"/><pub names="Caret,^X+"/></publishers>)"));
    // The result is the first name of a group, even when a later one matched. The empty name from
    // ",," must be passed over, since an empty text occurs in every path.
    const struct {
        const char* path;
        const char* publisher;
    } cases[] = {
        {"Community/aerosoft-airport-eddf", "Aerosoft"},
        {"Community/AEROSOFT-airport-eddf", "Aerosoft"}, // second name, other case
        {"Community/flytampa-ekch", "FlyTampa"},
        {"Community/other-airport", "unknown"},   // ",," gives an empty name: no match
        {"Community/studio (a-kbos", "Brackets"}, // unbalanced '(' matched as text
        {"Community/some.*thing", "Dots"},
        {"Community/something", "unknown"}, // ".*" is no wildcard
        {"x^x+y", "Caret"},
        {"xxy", "unknown"},
        {"", "unknown"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gf_findPublisher(c.path), c.publisher) << c.path;
}

TEST(ContainsNoCase, PatternOccursIgnoringCase)
{
    EXPECT_TRUE(gf_containsNoCase("Community/FlyTampa-EKCH", "flytampa"));
    // Unlike a publisher name, this pattern is a regular expression: B.?C finds "bc". One that
    // does not compile gives false even when the text is identical.
    EXPECT_TRUE(gf_containsNoCase("abc", "B.?C"));
    EXPECT_FALSE(gf_containsNoCase("abc", "abd"));
    EXPECT_FALSE(gf_containsNoCase("studio (a", "studio (a")) << "an invalid pattern is false";
}

} // namespace
