// The choice of a livery for a live or static aircraft from a catalogue of eight liveries:
// the six steps and how far MATCHING_DEPTH lets them go, the special liveries avoided, the
// titles the simulator refused, and the summary of the steps counted.

#include "liveries/livery_matching.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "refdata/dbase.h"
#include "tests/liveries/livery_fixture.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using livery_testing::LiveryFixture;

struct Aircraft {
    std::string airline;
    std::string type;
    std::string registration;
    AircraftCategory category = AircraftCategory::LARGE;
    bool cargo = false;
};

// Fixes the callsign to TEST1 for all flights built here, which is what the log expectation
// further down looks for. Fields left out of an Aircraft keep their defaults, so a short row such
// as {"KLM", "B738", ""} is a LARGE passenger aircraft without a registration.
FlightInfo lf_flightInfo(const Aircraft& a)
{
    FlightInfo info;
    info.airline = a.airline;
    info.type = a.type;
    info.registration = a.registration;
    info.callsign = "TEST1";
    info.category = a.category;
    info.cargo = a.cargo;
    return info;
}

class LiveryMatching : public LiveryFixture {
protected:
    // The catalogue must be built before the two registration codes are added, because their
    // titles are looked up in it. The codes are entered directly, so no registration file takes
    // part in these tests. extraLiveries lets a derived fixture append lines in the same list
    // format.
    explicit LiveryMatching(std::string_view extraLiveries = "")
    {
        // Ties PH-MPS to the airline MPH, so that an aircraft with an unknown airline code can
        // still be matched through its registration.
        dbase.dbase["PH-MPS"] = {"MPH", "B738", "MPH", false};
        buildCatalogue(std::string(eightLiveries) + "\n" + std::string(extraLiveries));
        liveryCatalogue.regcodes["PH-BXA"] = gf_findCatalogueTitle("KLM Boeing 737-800 PH-BXA");
        liveryCatalogue.regcodes["PH-BXB"] = gf_findCatalogueTitle("KLM Boeing 737-800");
    }

    // Starts from a new FlightInfo on each call, so no title or mark of an earlier match can carry
    // over. The depth is a global setting and stays as set after the call. An empty result means
    // that no livery was chosen.
    static std::string match(const Aircraft& a, int32_t depth)
    {
        MATCHING_DEPTH.current = depth;
        FlightInfo info = lf_flightInfo(a);
        gf_matchLivery(info);
        return std::string(info.liveryTitle);
    }
};

TEST_F(LiveryMatching, EachStepWithinTheDepth)
{
    // Makes the plain KLM 737 special, which separates two rules in the rows below: the search by
    // airline and type passes over it and takes the PH-BXA livery, while the registration PHBXB
    // still leads to it.
    gf_addSpecialTitle(gf_findCatalogueTitle("KLM Boeing 737-800"));
    using C = AircraftCategory;
    // The rows share one catalogue and one set of step counters, so adding, removing or changing a
    // row also changes the totals expected after the loop. Several rows come in pairs that differ
    // only in depth, to show the depth at which a match first appears: B77L finds nothing at 2 and
    // the 777-300ER at 3.
    const struct {
        const char* what;
        Aircraft aircraft;
        int32_t depth;
        std::string title; // empty: no livery
    } cases[] = {
        {"registration at depth 1", {"DLH", "A320", "PH-BXA"}, 1, "KLM Boeing 737-800 PH-BXA"},
        {"registration without its dash, special allowed", {"DLH", "A320", "PHBXB"}, 1,
         "KLM Boeing 737-800"},
        {"depth 1 tries nothing else", {"KLM", "B738", ""}, 1, ""},
        {"airline and type, the special one avoided", {"KLM", "B738", ""}, 2,
         "KLM Boeing 737-800 PH-BXA"},
        {"cargo before passenger", {"MPH", "B744", "", C::HEAVY, true}, 2,
         "Martinair Boeing 747-400F"},
        {"cargo falls back to passenger", {"MPH", "B738", "", C::LARGE, true}, 2,
         "Martinair Boeing 737-800"},
        {"the registration's airline", {"XXX", "B738", "PH-MPS"}, 2, "Martinair Boeing 737-800"},
        {"PVT takes the generic livery first", {"PVT", "A320", ""}, 2, "Generic Airbus A320"},
        {"PVT without a generic livery", {"PVT", "C172", "", C::LIGHT}, 2, "Private Cessna 172"},
        {"similar type not at depth 2", {"KLM", "B77L", "", C::HEAVY}, 2, ""},
        {"similar type at depth 3", {"KLM", "B77L", "", C::HEAVY}, 3, "KLM Boeing 777-300ER"},
        {"generic not at depth 3", {"DLH", "A320", ""}, 3, ""},
        {"generic at depth 4", {"DLH", "A320", ""}, 4, "Generic Airbus A320"},
        {"light: any livery of the type", {"", "C172", "", C::LIGHT}, 3, "Private Cessna 172"},
        {"light: a type of the category", {"ABC", "PA28", "", C::LIGHT}, 3, "Private Cessna 172"},
        {"buzjet: a similar type", {"EJA", "C68A", "", C::BUZJETS}, 3, "FSLTL_C56X NetJets"},
        {"cargo: no passenger livery by type", {"", "C172", "", C::LIGHT, true}, 4, ""},
        {"heavy without any", {"DLH", "B744", "", C::HEAVY}, 4, ""},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a failure; the row's text then
    // tells which one it was.
    for (const auto& c : cases)
        EXPECT_EQ(match(c.aircraft, c.depth), c.title) << c.what;

    gf_logMatchingSummary();
    // The text between the stars is 38 characters long, so 31 + 38 + 31 gives the same width of
    // 100 as the closing line of stars.
    const std::string banner = std::string(31, '*') + " live traffic livery matching summary " +
                               std::string(31, '*');
    // The counts add up to 2 + 5 + 1 + 2 + 1 + 2 = 13, the number of rows that expect a title; the
    // five rows without one add nothing. Step numbers are not depths: steps 5 and 6 are counted
    // although the light and business jet rows that match run at depth 3.
    EXPECT_THAT(closedLog(), HasSubstr("\r\n\r\n" + banner + "\r\nMatches at step: \r\n"
                                       "  1: 2\r\n  2: 5\r\n  3: 1\r\n  4: 2\r\n  5: 1\r\n"
                                       "  6: 2\r\n" + std::string(100, '*') + "\r\n\r\n"));
}

TEST_F(LiveryMatching, TheMatchIsLoggedAndMarksFsltlLiveries)
{
    MATCHING_DEPTH.current = 4;
    FlightInfo netjets = lf_flightInfo({"EJA", "C68A", "", AircraftCategory::BUZJETS});
    gf_matchLivery(netjets);
    EXPECT_TRUE(netjets.fsltlLivery);
    FlightInfo klm = lf_flightInfo({"KLM", "B738", ""});
    // Set beforehand so that the expectation below proves the match clears the mark for a livery
    // that is not FSLTL's, rather than just leaving the default in place.
    klm.fsltlLivery = true;
    gf_matchLivery(klm);
    EXPECT_FALSE(klm.fsltlLivery);
    // The log text: callsign and registration padded to 8, the route blank, airline and type.
    EXPECT_THAT(closedLog(), HasSubstr("          TEST1" + std::string(22, ' ') +
                                       "EJA C68A =6= FSLTL_C56X NetJets\r\n"));
}

// The special title and the random choice are both set here, since the special livery has to stay
// out of the candidates before one of them is drawn.
TEST_F(LiveryMatching, RandomStillAvoidsTheSpecialLivery)
{
    gf_addSpecialTitle(gf_findCatalogueTitle("KLM Boeing 737-800"));
    RANDOM.current = true;
    // A single draw could miss the special livery by luck, so the draw is repeated 50 times.
    // ASSERT ends the test at the first wrong title instead of reporting the same failure again
    // and again.
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(match({"KLM", "B738", ""}, 2), "KLM Boeing 737-800 PH-BXA");
    // PH-BXB is tied to the special title itself, and a match by registration does not avoid
    // special liveries, with or without the random choice.
    EXPECT_EQ(match({"KLM", "B738", "PH-BXB"}, 2), "KLM Boeing 737-800") << "asked for by name";
}

// A refused title is left out of the candidates, so another livery of the airline and type is
// still chosen; an aircraft whose only candidates were refused goes on to the next steps.
TEST_F(LiveryMatching, ARefusedTitleIsNeverChosenButItsNeighboursAre)
{
    // No title is special in this test, so the plain 737 is the first choice until it is refused.
    // This match and the one after the refusal are the two counted at step 2 in the summary below.
    EXPECT_EQ(match({"KLM", "B738", ""}, 2), "KLM Boeing 737-800");
    g_failedTitles.add("KLM Boeing 737-800");
    EXPECT_EQ(match({"KLM", "B738", ""}, 2), "KLM Boeing 737-800 PH-BXA");
    // Depth 1 leaves just the registration to go by, and its title is the refused one. At depth 2
    // the neighbouring livery would have hidden this result.
    EXPECT_EQ(match({"KLM", "B738", "PH-BXB"}, 1), "") << "its registration gives nothing";
    g_failedTitles.add("KLM Boeing 737-800 PH-BXA");
    // With both KLM 737 titles refused, even the full depth finds nothing, and the registration
    // PH-BXA does not bring its refused title back.
    EXPECT_EQ(match({"KLM", "B738", "PH-BXA"}, 4), "");
    g_failedTitles.add("Generic Airbus A320");
    EXPECT_EQ(match({"PVT", "A320", ""}, 4), "");

    // Filled by hand, out of order and with a repeat, to show that the summary sorts the pairs and
    // lists each one once: three entries give two lines.
    g_failedTypeAirlines = {"B738 KLM", "A320 DLH", "B738 KLM"};
    gf_logMatchingSummary();
    EXPECT_THAT(closedLog(),
                HasSubstr("  1: 0\r\n  2: 2\r\n  3: 0\r\n  4: 0\r\n  5: 0\r\n  6: 0\r\n\r\n"
                          "Could not be created by MSFS:\r\n  A320 DLH\r\n  B738 KLM\r\n" +
                          std::string(100, '*')));
}

TEST_F(LiveryMatching, ASummaryWithoutRefusalsHasNoRefusedBlock)
{
    gf_logMatchingSummary();
    EXPECT_THAT(closedLog(), Not(HasSubstr("Could not be created")));
}

class ParkedLiveryMatching : public LiveryMatching {
protected:
    // The leading semicolon leaves the airline field of the extra livery empty. That gives the
    // empty airline a B738 of its own, which a parked aircraft may take and a live one may not.
    ParkedLiveryMatching() : LiveryMatching("; B738; No airline Boeing 737-800") {}

    // Varies just the cargo property; the name B12 is what the log line for a failed match begins
    // with.
    static ParkPos stand(bool cargo)
    {
        return ParkPos("B12", {}, {52.3, 4.76, 0.0}, 30.0, cargo, false, false);
    }
};

TEST_F(ParkedLiveryMatching, TheStandDecidesCargoAndNothingIsCounted)
{
    MATCHING_DEPTH.current = 4;
    // Starts with cargo false, so the true found after the match can only have come from the
    // stand.
    FlightInfo martinair = lf_flightInfo({"MPH", "B744", "", AircraftCategory::HEAVY});
    EXPECT_TRUE(gf_matchParkedLivery(martinair, stand(true)));
    EXPECT_TRUE(martinair.cargo);
    EXPECT_EQ(martinair.liveryTitle, "Martinair Boeing 747-400F");

    FlightInfo noAirline = lf_flightInfo({"", "B738", ""});
    EXPECT_TRUE(gf_matchParkedLivery(noAirline, stand(false)));
    EXPECT_EQ(noAirline.liveryTitle, "No airline Boeing 737-800") << "the empty airline is tried";
    EXPECT_EQ(match({"", "B738", ""}, 4), "") << "not for a live aircraft";

    FlightInfo none = lf_flightInfo({"", "B744", "", AircraftCategory::HEAVY});
    EXPECT_FALSE(gf_matchParkedLivery(none, stand(true)));
    // The flight already has its title from the first call, so the answer is true again without a
    // new choice being needed.
    EXPECT_TRUE(gf_matchParkedLivery(martinair, stand(true))) << "a title set stays";
    // The live match just before found nothing, so it adds no count either; all counters being
    // zero shows that the parked matches leave the live traffic summary alone.
    EXPECT_EQ(liveryCatalogue.matchCounts, (std::array<int32_t, matchStepCount>{}));

    const std::string log = closedLog();
    EXPECT_THAT(log, HasSubstr("          " + noAirline.logText() +
                               " =2= No airline Boeing 737-800\r\n"));
    // The stand's name is padded to 8 characters before the colon, so B12 is followed by five
    // blanks.
    EXPECT_THAT(log, HasSubstr("B12     : " + none.shortText() + " no livery match ...\r\n"));
    EXPECT_THAT(log, HasSubstr("          " + martinair.logText() +
                               " =s= Martinair Boeing 747-400F\r\n"));
}

} // namespace
