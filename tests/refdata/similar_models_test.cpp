// The similar-model tables built from the similar groups and the livery catalogue, their build at
// the end of the livery scan, and the substitute types they give.

#include "refdata/similar_models.h"

#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/folders.h"
#include "foundation/log.h"
#include "liveries/livery_catalogue.h"
#include "liveries/livery_scan.h"
#include "liveries/saved_scan.h"
#include "liveries/saved_scan_maker.h"
#include "refdata/dbase.h"
#include "refdata/dbase_queries.h"
#include "settings/settings_keys.h"
#include "tests/refdata/dbase_fixture.h"
#include "tests/support/test_support.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

using ModelLists = std::unordered_map<std::string, std::vector<std::string>>;

class SimilarModels : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These tables are globals that outlive a test, so each test starts from fresh values.
        dbase = Dbase{};
        liveryCatalogue = LiveryCatalogue{};
        // With random choice off, lists keep their stored order and a category gives its first
        // type, which the exact expectations depend on.
        RANDOM.current = false;
        gf_openLog();
    }

    void TearDown() override
    {
        gf_closeLog();
        RANDOM.current = true;
    }

    // A livery of the airline and type, as the catalogue build files it.
    static void addLivery(const std::string& airline, const std::string& type, bool cargo = false)
    {
        static const std::string title = "Test livery";
        liveryCatalogue.byAirline[airline][type].push_back({title, cargo});
        auto& byType = cargo ? liveryCatalogue.cargoByType : liveryCatalogue.paxByType;
        byType[type].push_back(title);
    }

    testing_support::ProgramFolders folders;
};

TEST_F(SimilarModels, CatalogueQueriesReadTheCatalogueTables)
{
    addLivery("DLH", "A320");
    addLivery("GEC", "B77F", true);
    addLivery("DL", "B738");
    // The four-letter code separates two rules: gf_liveryAirlines cuts it to three letters and
    // returns KLM, while gf_airlineHasLivery compares the full key, so asking for KLM finds
    // nothing.
    addLivery("KLMX", "E190");
    EXPECT_TRUE(gf_typeHasLivery("A320"));
    EXPECT_TRUE(gf_typeHasLivery("B77F")) << "a cargo livery counts";
    EXPECT_FALSE(gf_typeHasLivery("A32"));
    EXPECT_FALSE(gf_typeHasLivery(""));
    EXPECT_TRUE(gf_airlineHasLivery("DLH", "A320"));
    EXPECT_FALSE(gf_airlineHasLivery("DLH", "B738"));
    EXPECT_FALSE(gf_airlineHasLivery("KLM", "E190")) << "the airline is an exact key";
    EXPECT_THAT(gf_liveryAirlines(), UnorderedElementsAre("DLH", "GEC", "DL", "KLM"));
}

TEST_F(SimilarModels, EachTypeGetsTheOtherTypesOfItsGroupThatHaveLiveries)
{
    // K is in two groups but takes its list from one only, the first in sorted order, so it gets L
    // and not X. X still gets K from the other group. A type needs no livery itself to be a key,
    // as A and B show, but the types in its list do.
    dbase.similar_types = {{"A", "B", "C"}, {"D", "E"}, {"F"}, {"K", "X"}, {"K", "L"}};
    for (const char* type : {"C", "D", "E", "F", "K", "L", "X"})
        addLivery("DLH", type);
    gf_buildSimilarModels();
    const ModelLists expected{
        {"A", {"C"}}, {"B", {"C"}},                // C itself has no other type with a livery
        {"D", {"E"}}, {"E", {"D"}},                // F alone gives nothing
        {"K", {"L"}}, {"L", {"K"}}, {"X", {"K"}}}; // "K,L" sorts before "K,X"
    EXPECT_EQ(dbase.similarModelsWithLivery, expected);
    EXPECT_THAT(refdata_test::gf_closedLogText(), HasSubstr("7 similar model definitions\r\n"));
}

TEST_F(SimilarModels, AnAirlineGetsTheSimilarTypesItHasLiveriesOf)
{
    // An airline gets entries for the types of the group it lacks, listing the ones it has. BAW
    // has A and B, so only C is a key; DLH has only B, so both A and C lead to it. Unlike in the
    // general table, a type the airline already has is not a key.
    dbase.similar_types = {{"A", "B", "C"}};
    addLivery("ZZZ", "A");
    addLivery("ZZZ", "C");
    addLivery("DLH", "B");
    addLivery("BAW", "A");
    addLivery("BAW", "B");
    addLivery("KLM", "A");
    addLivery("KLM", "B");
    addLivery("KLM", "C");
    gf_buildSimilarModels();
    const std::unordered_map<std::string, ModelLists> expected{
        {"DLH", {{"A", {"B"}}, {"C", {"B"}}}},
        {"BAW", {{"C", {"A", "B"}}}},
        {"ZZZ", {{"B", {"A", "C"}}}}}; // KLM has every type: no entry
    EXPECT_EQ(dbase.airlineSimilarModels, expected);
}

// Built again after the catalogue was built again, the tables show the new catalogue only.
TEST_F(SimilarModels, ABuildAgainForgetsThePreviousCatalogue)
{
    // Two separate groups keep the builds apart: the first gives A to B, the second C to D. An
    // entry left from the first build would not be overwritten and would show up in the
    // comparison.
    dbase.similar_types = {{"A", "B"}, {"C", "D"}};
    addLivery("DLH", "B");
    gf_buildSimilarModels();
    liveryCatalogue = LiveryCatalogue{};
    addLivery("BAW", "D");
    gf_buildSimilarModels();
    EXPECT_EQ(dbase.similarModelsWithLivery, (ModelLists{{"C", {"D"}}}));
    EXPECT_THAT(dbase.airlineSimilarModels, testing::SizeIs(1));
    EXPECT_TRUE(dbase.airlineSimilarModels.contains("BAW"));
}

TEST_F(SimilarModels, TheCatalogueBuildBuildsTheTablesOncePerProcess)
{
    dbase.similar_types = {{"A", "B"}};
    std::filesystem::create_directories(paths::output);
    scannedLiveries = gf_parseLiveryList("DLH; B; Lufthansa B");
    gf_writeLiveriesScanned();
    EXPECT_TRUE(gf_scanLiveries(false, false, false, {}));
    EXPECT_TRUE(liveryCatalogue.catalogueBuilt);
    EXPECT_EQ(dbase.similarModelsWithLivery, (ModelLists{{"A", {"B"}}}));

    // The saved scan now holds type A instead of B. A second build would turn the table into B to
    // A, so the unchanged A to B shows that the work was skipped.
    scannedLiveries = gf_parseLiveryList("DLH; A; Lufthansa A");
    gf_writeLiveriesScanned();
    EXPECT_TRUE(gf_scanLiveries(false, false, false, {}));
    EXPECT_EQ(dbase.similarModelsWithLivery, (ModelLists{{"A", {"B"}}})) << "nothing changes";
    const std::string log = refdata_test::gf_closedLogText();
    EXPECT_THAT(log, HasSubstr("\r\n1 airlines, 1 pax aircraft models and 0 cargo aircraft "
                               "models\r\n1 similar model definitions\r\n"));
    EXPECT_THAT(log, HasSubstr("Processing scanned liveries skipped; already done in previous "
                               "start-up\r\n"));
    // The first and last occurrence are at the same position only if the text occurs once; the
    // check above already rules out that it is absent.
    EXPECT_EQ(log.find("similar model definitions"), log.rfind("similar model definitions"));
}

class SubstituteModels : public SimilarModels {
protected:
    void SetUp() override
    {
        // The base set-up comes first because it replaces dbase and liveryCatalogue; run later, it
        // would wipe the values below.
        SimilarModels::SetUp();
        dbase.heavy = {"B77W"};
        dbase.large = {"A320"};
        dbase.buzjet = {"C56X", "C25A"};
        dbase.rotorcraft = {"EC35"};
        dbase.high_performance = {"F16"};
        dbase.similarModelsWithLivery = {{"B744", {"B748", "B77W", "A388"}}};
        dbase.airlineSimilarModels = {{"DLH", {{"B744", {"B748", "A388"}}}}};
        liveryCatalogue.categoryModels = {{"C172", "PA28"}, {"C56X", "C680"}, {"EC35"}};
    }
};

TEST_F(SubstituteModels, SimilarTypesFirstThenOneTypeOfTheCategory)
{
    // B744 has a stored list and gets all of it. The others fall back to one type of their
    // category: DV20 is in none of the dbase lists and counts as light, so it gets C172, the first
    // light type. The heavy, large and high-performance types get no fallback and give nothing.
    const struct {
        std::string type;
        std::vector<std::string> substitutes;
    } cases[] = {
        {"B744", {"B748", "B77W", "A388"}},
        {"DV20", {"C172"}},  // LIGHT, also when no valid model
        {"C25A", {"C56X"}},  // a BUZJETS type without liveries of its own
        {"EC35", {"EC35"}},  // ROTORCRAFT
        {"B77W", {}},        // HEAVY
        {"A320", {}},        // LARGE
        {"F16", {}},         // HIGH_PERF
    };
    for (const auto& c : cases)
        EXPECT_EQ(gf_substituteModels(c.type), c.substitutes) << c.type;
}

TEST_F(SubstituteModels, AnEmptyCategoryListOrPickGivesNothing)
{
    liveryCatalogue.categoryModels.light.clear();
    // The list is not empty but the picked type is; this must give an empty result, not a list
    // with one empty string.
    liveryCatalogue.categoryModels.buzjets = {""};
    EXPECT_THAT(gf_substituteModels("C172"), IsEmpty());
    EXPECT_THAT(gf_substituteModels("C56X"), IsEmpty());
}

TEST_F(SubstituteModels, RandomShufflesTheStoredListAndPicksAnyCategoryType)
{
    RANDOM.current = true;
    const std::vector<std::string>& similar = gf_substituteModels("B744");
    // The function returns a reference to the stored list, so the shuffle also changes the order
    // that later callers see.
    EXPECT_EQ(&similar, &dbase.similarModelsWithLivery.at("B744")) << "reordered in place";
    EXPECT_THAT(similar, UnorderedElementsAre("B748", "B77W", "A388"));
    for (int draw = 0; draw < 20; ++draw)
        EXPECT_THAT(gf_substituteModels("DV20"),
                    testing::AnyOf(ElementsAre("C172"), ElementsAre("PA28")));
    EXPECT_THAT(gf_airlineSubstituteModels("DLH", "B744"), UnorderedElementsAre("B748", "A388"));
}

TEST_F(SubstituteModels, AirlineSubstitutesNeedTheAirlineAndTheType)
{
    EXPECT_THAT(gf_airlineSubstituteModels("DLH", "B744"), ElementsAre("B748", "A388"));
    EXPECT_THAT(gf_airlineSubstituteModels("DLH", "B77W"), IsEmpty());
    // The general table has a list for B744, but an airline lookup does not fall back to it or to
    // a category.
    EXPECT_THAT(gf_airlineSubstituteModels("BAW", "B744"), IsEmpty());
    EXPECT_THAT(gf_airlineSubstituteModels("", ""), IsEmpty());
}

} // namespace
