// The livery catalogue built from a list of liveries: its tables and their order, its summary
// in the log, the traffic categories switched off for want of liveries, the build once per
// process and the emptying a restart asks for.

#include "liveries/catalogue_build.h"

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "foundation/window_state.h"
#include "liveries/livery_scan.h"
#include "liveries/saved_scan.h"
#include "refdata/dbase.h"
#include "tests/liveries/livery_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::UnorderedElementsAre;
using livery_testing::LiveryFixture;

using Views = std::vector<std::string_view>;

class CatalogueBuild : public LiveryFixture {
protected:
    // Copies the keys in the table's own order, which the tests do not rely on: they compare
    // without order wherever more than one key is expected.
    static std::vector<std::string> keys(const auto& table)
    {
        std::vector<std::string> found;
        for (const auto& entry : table)
            found.push_back(entry.first);
        return found;
    }
};

TEST_F(CatalogueBuild, TablesByAirlineAndByTypeKeepTheListOrder)
{
    // buildCatalogue empties scannedLiveries after the build, so the checks below hold only if the
    // catalogue keeps its own texts.
    buildCatalogue(eightLiveries);
    const LiveryCatalogue& c = liveryCatalogue;
    EXPECT_THAT(keys(c.byAirline), UnorderedElementsAre("KLM", "MPH", "NJE", "PVT", "ZZZ"));
    EXPECT_THAT(keys(c.paxByAirline), UnorderedElementsAre("KLM", "MPH", "NJE", "PVT", "ZZZ"));
    EXPECT_THAT(keys(c.cargoByAirline), ElementsAre("MPH"));
    EXPECT_THAT(keys(c.cargoByAirline.at("MPH")), ElementsAre("B744"));
    EXPECT_EQ(c.paxByAirline.at("KLM").at("B738"),
              (Views{"KLM Boeing 737-800", "KLM Boeing 737-800 PH-BXA"}));
    // By type the airlines are merged in list order: the two KLM titles come first, then the MPH
    // one. B744 is missing from the passenger types because its one livery is cargo.
    EXPECT_EQ(c.paxByType.at("B738"), (Views{"KLM Boeing 737-800", "KLM Boeing 737-800 PH-BXA",
                                             "Martinair Boeing 737-800"}));
    EXPECT_THAT(keys(c.paxByType), UnorderedElementsAre("A320", "B738", "B77W", "C172", "C56X"));
    EXPECT_THAT(keys(c.cargoByType), ElementsAre("B744"));
    // Every view points into the by-airline table, the one owner of the texts.
    const std::string& owned = c.byAirline.at("MPH").at("B738").front().title;
    // Comparing data pointers and not texts tells a view into the table from a copy with equal
    // letters; element 2 is the Martinair title.
    EXPECT_EQ(c.paxByType.at("B738")[2].data(), owned.data());
    EXPECT_EQ(gf_findCatalogueTitle("Martinair Boeing 737-800").data(), owned.data());
    EXPECT_TRUE(gf_findCatalogueTitle("Martinair").empty());
    // A null data pointer marks a title that was not found; the lookup needs the whole title, and
    // its beginning is not enough.
    EXPECT_EQ(gf_findCatalogueTitle("Martinair").data(), nullptr);

    // C172 stands in none of the fixture's category lists and lands among the light types, as the
    // made-up L codes do further down.
    EXPECT_EQ(c.categoryModels.light, (std::vector<std::string>{"C172"}));
    EXPECT_EQ(c.categoryModels.buzjets, (std::vector<std::string>{"C56X"}));
    EXPECT_THAT(c.categoryModels.rotorcraft, IsEmpty());
    EXPECT_EQ(windowState.liveriesCount, 8);
    EXPECT_TRUE(c.catalogueBuilt);
    // B77L has no livery itself, and of its group B772, B77L, B77W just B77W has one, so it is the
    // single substitute.
    EXPECT_EQ(dbase.similarModelsWithLivery.at("B77L"), (std::vector<std::string>{"B77W"}));
}

TEST_F(CatalogueBuild, TheSummaryCountsAndSwitchesOffCategoriesWithoutLiveries)
{
    buildCatalogue(eightLiveries);
    // The fixture knows F16 and EC35 as the types of these two categories, and the list holds
    // neither, so the build turns the settings off. The fixture's constructor turns them on again
    // for the next test.
    EXPECT_FALSE(HIGH_PERF_AIRCRAFT.current);
    EXPECT_FALSE(HELICOPTERS.current);
    EXPECT_TRUE(LIGHT_AIRCRAFT.current);
    EXPECT_THAT(closedLog(),
                HasSubstr("\r\n\r\nProcessing scanned liveries\r\n"
                          "===> downloading AIG-regcodes failed?\r\n"
                          "===> reading AIG-regcodes failed?\r\n"
                          "1 registration codes\r\n"
                          "5 airlines, 5 pax aircraft models and 1 cargo aircraft models\r\n"
                          "5 similar model definitions\r\n"
                          "1 model have a generic livery\r\n"
                          "  A320\r\n"
                          "Category Light: 1 pax liverie\r\n"
                          "  C172\r\n"
                          "Category Buzjets: 1 pax liverie\r\n"
                          "  C56X\r\n"
                          "Category Large: 4 pax liveries\r\n"
                          "  A320,B738\r\n"
                          "Category Heavy: 1 pax liverie and 1 cargo liverie\r\n"
                          "  B744,B77W\r\n"
                          "Category HighPerf: No livery found\r\n"
                          "HIGH_PERF_AIRCRAFT=false\r\n"
                          "HIGH_PERF_AIRCRAFT temporary switched off because you do not have "
                          "High Perf aircraft installed\r\n"
                          "Category Rotorcraft: No livery found\r\n"
                          "HELICOPTERS=false\r\n"
                          "HELICOPTERS temporary switched off because you do not have "
                          "Helicopters installed\r\n"));
}

TEST_F(CatalogueBuild, ASettingAlreadyOffIsOnlyReported)
{
    LIGHT_AIRCRAFT.current = false;
    buildCatalogue("KLM; B738; KLM 737\nMPH; B744; Martinair 747F; ; cargo\n"
                   "MPH; B744; Martinair 747F 2; ; cargo");
    const std::string log = closedLog();
    EXPECT_THAT(log, HasSubstr("No generic liveries\r\nCategory Light: No livery found\r\n"
                               "Category Buzjets: No livery found\r\n"));
    // The category without liveries is still reported, but no switch-off line follows for a
    // setting that was off before.
    EXPECT_THAT(log, Not(HasSubstr("LIGHT_AIRCRAFT")));
    EXPECT_THAT(log, HasSubstr("Category Heavy: 0 pax liveries and 2 cargo liveries\r\n"));
}

TEST_F(CatalogueBuild, ModelLinesHoldTwentyCodes)
{
    std::string list;
    for (int i = 0; i < 21; ++i)
        list += fmt::format("ZZZ; L{:02}; Generic {}\n", i, i);
    buildCatalogue(list);
    // The expected first line holds L00 to L19; of 21 codes one is left, so L20 gets a line of its
    // own.
    std::string line = "  L00";
    for (int i = 1; i < 20; ++i)
        line += fmt::format(",L{:02}", i);
    const std::string log = closedLog();
    EXPECT_THAT(log, HasSubstr("21 models have a generic livery\r\n" + line + "\r\n  L20\r\n"
                               "Category Light: 21 pax liveries\r\n" + line + "\r\n  L20\r\n"));
    EXPECT_EQ(liveryCatalogue.categoryModels.light.size(), 21u) << "the generic list adds none";
}

// A list out of the scan's order keeps only the first run of an airline, and of an airline and
// type.
TEST_F(CatalogueBuild, ARunThatComesAgainKeepsOnlyItsFirstRun)
{
    // KLM with B738 comes back after B77W and is dropped, and KLM comes back after MPH, so its
    // A320 is dropped with it.
    buildCatalogue("KLM; B738; first\nKLM; B77W; 777\nKLM; B738; second run\n"
                   "MPH; B744; Martinair\nKLM; A320; airline again");
    const TypeLiveries& klm = liveryCatalogue.byAirline.at("KLM");
    EXPECT_THAT(keys(klm), UnorderedElementsAre("B738", "B77W"));
    ASSERT_EQ(klm.at("B738").size(), 1u);
    EXPECT_EQ(klm.at("B738").front().title, "first");
    EXPECT_FALSE(liveryCatalogue.paxByType.contains("A320"));
}

TEST_F(CatalogueBuild, TheSavedScanIsBuiltOncePerProcessAndAgainAfterEmptying)
{
    scannedLiveries = gf_parseLiveryList(eightLiveries);
    gf_writeLiveriesScanned();
    // The first call loads the saved list and builds; the second finds the catalogue built and
    // skips, leaving the five airlines as they are.
    ASSERT_TRUE(gf_scanLiveries(false, false, false, {}));
    EXPECT_TRUE(scannedLiveries.empty()) << "freed after the build";
    ASSERT_TRUE(gf_scanLiveries(false, false, false, {}));
    EXPECT_EQ(liveryCatalogue.byAirline.size(), 5u);

    liveryCatalogue.matchCounts[1] = 7;
    gf_emptyLiveryCatalogue();
    EXPECT_FALSE(liveryCatalogue.catalogueBuilt);
    EXPECT_THAT(liveryCatalogue.byAirline, IsEmpty());
    EXPECT_THAT(liveryCatalogue.paxByType, IsEmpty());
    EXPECT_THAT(liveryCatalogue.titleSet, IsEmpty());
    EXPECT_THAT(dbase.similarModelsWithLivery, IsEmpty());
    EXPECT_EQ(liveryCatalogue.matchCounts[1], 7) << "the counts go on";

    // A different saved list proves that the call after the emptying reads and builds again, and
    // does not bring back the old tables.
    scannedLiveries = gf_parseLiveryList("DLH; B77W; Lufthansa 777");
    gf_writeLiveriesScanned();
    ASSERT_TRUE(gf_scanLiveries(false, false, false, {}));
    EXPECT_THAT(keys(liveryCatalogue.byAirline), ElementsAre("DLH"));
    EXPECT_EQ(dbase.similarModelsWithLivery.at("B77L"), (std::vector<std::string>{"B77W"}));
    EXPECT_EQ(windowState.liveriesCount, 1);
    const std::string log = closedLog();
    const auto skipped = log.find("Processing scanned liveries skipped");
    EXPECT_NE(skipped, std::string::npos);
    // First and last place of the message are the same, so it was logged once in three calls, by
    // the second.
    EXPECT_EQ(skipped, log.rfind("Processing scanned liveries skipped"));
}

} // namespace
