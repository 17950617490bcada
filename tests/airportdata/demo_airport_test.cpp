// The demo airport in the ready working folder: Amsterdam's file is found through the lookup on
// the download server's stand-in, read with its stands and entries, its stand count and quality
// logged, and the user aircraft's position of the demo lies on one of its stands.

#include "airportdata/airport_file_queries.h"
#include "airportdata/airport_lookup.h"
#include "airportdata/quality_factor.h"
#include "settings/settings_keys.h"
#include "startup/addon_pack.h"
#include "tests/airportdata/airport_reader_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

namespace {

// Where the demo puts the user aircraft.
const GeoPosition demoUser{52.3086, 4.7639};

class DemoAirport : public airport_testing::ReadingFixture {
protected:
    DemoAirport()
    {
        testing_support::copyReadyWorkingFolder(folders.work());
        unsetenv("MORVANE_DOWNLOAD_BASE");
        setParkAirport("EHAM");
    }

    static void expectAmsterdamRead(const std::string& reference)
    {
        ASSERT_EQ(read(reference), "");
        EXPECT_EQ(g_parkAirportInfo.airportName, "Amsterdam Airport Schiphol");
        EXPECT_EQ(g_parkAirportInfo.altitude, -11);
        EXPECT_GE(g_parkStands.size(), 40u);
        const auto withEntries = std::ranges::count_if(
            g_parkStands, [](const ParkPos& stand) { return !stand.options.empty(); });
        EXPECT_GE(withEntries, 40);
        EXPECT_GE(gf_realQuality(g_qualityPair), 45) << "good enough without soft learning";
        EXPECT_TRUE(logged(fmt::format("          num_parkpos             : {}",
                                       g_parkStands.size())));
        EXPECT_TRUE(logged(fmt::format("          quality factor          : {}",
                                       gf_qualityText(g_qualityPair))));
    }
};

TEST_F(DemoAirport, IsFoundInTheStockArchiveAndRead)
{
    const std::string reference = gf_findAirportFile("EHAM");
    EXPECT_EQ(reference, "archive/stock/EHAM.xml");
    expectAmsterdamRead(reference);

    std::string standId;
    const double distanceNm =
        gf_readDestApfForClosestStand({"EHAM", "AMS", 52.3086, 4.7639, -11}, demoUser, standId);
    const auto stand = std::ranges::find(g_parkStands, standId, &ParkPos::id);
    ASSERT_NE(stand, g_parkStands.end()) << standId;
    EXPECT_LT(distanceNm, stand->radius) << "the user aircraft stands on " << standId;
}

TEST_F(DemoAirport, ThePackOfThe2024SimulatorLinksToTheArchive)
{
    MSFS_2020.current = false;
    MYSIMADDON24_VERSION.assign("");
    ASSERT_TRUE(gf_updateSimaddonPack());
    const std::string reference = gf_findAirportFile("EHAM");
    EXPECT_EQ(reference, "archive/simaddon/EHAM.xml");
    expectAmsterdamRead(reference);
}

} // namespace
