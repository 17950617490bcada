// The livery record (unique titles, equality, order), the key reader of aircraft.cfg lines, the
// reset of the scan state and the folder priority.

#include "liveries/livery.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "liveries/livery_priority.h"
#include "liveries/scan_state.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Passes false as the last constructor argument, which switches off the check for titles already
// taken. Tests can therefore build several records with the same title, and building them does not
// depend on what earlier records registered.
Livery lf_livery(std::string airline, std::string type, std::string title,
                 std::string atcId = "", bool cargo = false, int32_t priority = 1)
{
    return Livery(priority, std::move(airline), std::move(type), cargo, std::move(title),
                  std::move(atcId), false);
}

// The titles taken are the scan's: each test starts as a scan does, from its reset.
class LiveryRecord : public ::testing::Test {
protected:
    LiveryRecord() { gf_resetScanState(); }
};

// The last constructor argument asks for the title check. The first record registers its title; a
// second one with that title comes out with its fields empty or zero, which is how a caller can
// tell that it was refused.
TEST_F(LiveryRecord, ATitleTakenBeforeGivesAnEmptyRecord)
{
    const Livery first(3, "KLM", "B738", true, "KLM 737", "PH-BXA", true);
    EXPECT_EQ(first.airline, "KLM");
    EXPECT_EQ(first.priority, 3);
    EXPECT_TRUE(first.cargo);

    // Priority 2 and cargo true are passed on purpose, since both differ from the empty state: a
    // refusal that cleared only the texts would be noticed below.
    const Livery refused(2, "TRA", "B738", true, "KLM 737", "PH-HSJ", true);
    EXPECT_EQ(refused.airline, "");
    EXPECT_EQ(refused.type, "");
    EXPECT_EQ(refused.title, "");
    EXPECT_EQ(refused.atcId, "");
    EXPECT_EQ(refused.priority, 0);
    EXPECT_FALSE(refused.cargo);
    // The refused record adds nothing, so the set still holds the one title.
    EXPECT_EQ(usedTitles.titles, (std::set<std::string>{"KLM 737"}));

    const Livery unchecked(2, "TRA", "B738", false, "KLM 737", "", false);
    EXPECT_EQ(unchecked.airline, "TRA") << "without the check the title may repeat";
}

TEST_F(LiveryRecord, EqualityIgnoresTheFolderAndOrderIgnoresCargo)
{
    // The two records differ just in their priority, 1 and 4, which is the number of the folder
    // they came from.
    EXPECT_EQ(lf_livery("KLM", "B738", "T", "", false, 1),
              lf_livery("KLM", "B738", "T", "", false, 4));
    const Livery pax = lf_livery("KLM", "B738", "T");
    const Livery cargo = lf_livery("KLM", "B738", "T", "", true);
    // Unequal, yet neither comes before the other: a container ordered by < would treat the two as
    // the same element, so == is needed to tell them apart.
    EXPECT_FALSE(pax == cargo);
    EXPECT_FALSE(pax < cargo);
    EXPECT_FALSE(cargo < pax);
    // A record must never come before itself, or list.sort would have no valid order to work with.
    EXPECT_FALSE(pax < pax);

    // Airline, then type, then registration, then title, as bytes.
    std::list<Livery> list{lf_livery("KLM", "B738", "A", "PH-BXA"), lf_livery("KLM", "B738", "Z"),
                           lf_livery("KLM", "B737", "Y"), lf_livery("KL", "B738", "X"),
                           lf_livery("KLM", "B738", "B", "PH-BXA")};
    // KL comes before KLM because a prefix sorts first, giving X. B737 comes before B738, giving
    // Y. Among the KLM B738 records the empty registration comes first, giving Z, and the two with
    // PH-BXA are then ordered by title, A before B.
    list.sort();
    std::vector<std::string> titles;
    for (const Livery& livery : list)
        titles.push_back(livery.title);
    EXPECT_THAT(titles, ElementsAre("X", "Y", "Z", "A", "B"));
}

TEST_F(LiveryRecord, KeyValueIsTheTrimmedValueOfAWholeLineMatch)
{
    // The second group runs to the last character that is not a blank, so trailing blanks fall
    // outside the value while quotes stay part of it. The key is written in lower case here but
    // also matches TiTle, so letter case does not count.
    const std::regex title = gf_keyPattern(R"(\s*(title)\s*=\s*(.*\S)\s*)");
    EXPECT_EQ(gf_keyValue("  TiTle =  \"KLM 737\"   ", title), "\"KLM 737\"");
    EXPECT_EQ(gf_keyValue("title=KLM", title), "KLM");
    EXPECT_EQ(gf_keyValue("x title = KLM", title), "") << "other characters before the key";
    // The value must hold at least one character that is not a blank, so a key followed by blanks
    // alone does not match at all and gives the same empty text as a line without the key.
    EXPECT_EQ(gf_keyValue("title =   ", title), "") << "no value";
}

TEST(ScanState, TheResetEmptiesEverythingButTheScannedLiveries)
{
    // The scan state is global, so the test clears whatever earlier tests left before it fills
    // every part with one entry.
    gf_resetScanState();
    scannedLiveries = {lf_livery("KLM", "B738", "KLM 737")};
    usedTitles.insert("KLM 737");
    dontUseTitles = {"Old livery"};
    gf_addFixLine("fix");
    gf_addInvalidCfgFileLine("cfg");
    gf_addIncompleteSectionLine("section");
    gf_addInvalidAirlineLine("airline");
    gf_addInvalidModelLine("model");
    scanReports.AircraftCfgWithNoFltsimSection.append("no section");
    scanReports.AirlineModelConversions.push_back("conversion");
    scanReports.LiveriesSkippedOnPriority.push_back("skipped");
    // Shows that an entry really arrives, so that the empty list after the reset means something.
    EXPECT_THAT(scanReports.Fixes.lines, ElementsAre("fix"));

    gf_resetScanState();
    EXPECT_THAT(scanReports.Fixes.lines, IsEmpty());
    EXPECT_THAT(scanReports.InvalidAircraftCfgFiles.lines, IsEmpty());
    EXPECT_THAT(scanReports.IncompleFltsimSections.lines, IsEmpty());
    EXPECT_THAT(scanReports.InvalidAirlineCodes.lines, IsEmpty());
    EXPECT_THAT(scanReports.InvalidAircraftCodes.lines, IsEmpty());
    EXPECT_THAT(scanReports.AircraftCfgWithNoFltsimSection.lines, IsEmpty());
    EXPECT_THAT(scanReports.AirlineModelConversions, IsEmpty());
    EXPECT_THAT(scanReports.LiveriesSkippedOnPriority, IsEmpty());
    EXPECT_THAT(usedTitles.titles, IsEmpty());
    EXPECT_THAT(dontUseTitles, IsEmpty());
    // The liveries must survive the reset; code that wants them gone has to clear them itself.
    EXPECT_EQ(scannedLiveries.size(), 1u);
}

// Of each airline and type only the liveries of its lowest folder stay, whatever the order.
TEST(FolderPriority, OnlyTheLowestFolderOfAPairStays)
{
    // The last number is the folder. The lowest for KLM B738 is 1, so KLM 3a and 3b go, although
    // 3a is listed before the livery that rules it out. Transavia 3 and KLM 777 stay because no
    // lower folder has their pair. Cargo is not part of the pair: 3b is a cargo livery and goes
    // all the same.
    scannedLiveries = {lf_livery("KLM", "B738", "KLM 3a", "", false, 3),
                       lf_livery("KLM", "B738", "KLM 1", "", false, 1),
                       lf_livery("KLM", "B738", "KLM 3b", "", true, 3),
                       lf_livery("TRA", "B738", "Transavia 3", "", false, 3),
                       lf_livery("KLM", "B77W", "KLM 777", "", false, 2),
                       lf_livery("KLM", "B738", "KLM 1 cargo", "", true, 1)};
    // The result is the number of liveries removed, which equals the number of lines added to the
    // skipped report.
    EXPECT_EQ(gf_prioritizeLiveries(), 2u);
    std::vector<std::string> kept;
    for (const Livery& livery : scannedLiveries)
        kept.push_back(livery.title);
    // The liveries that stay keep their relative order.
    EXPECT_THAT(kept, ElementsAre("KLM 1", "Transavia 3", "KLM 777", "KLM 1 cargo"));
    EXPECT_THAT(scanReports.LiveriesSkippedOnPriority,
                ElementsAre("KLM B738 \"KLM 3a\"", "KLM B738 \"KLM 3b\""));
}

} // namespace
