// Reading an airport file into the loaded park airport: the round trip with the writer, the
// entries and their callsigns, the overlaps, the messages and the state it leaves.

#include "airportdata/airport_file.h"
#include "airportdata/airport_reader.h"
#include "airportdata/loaded_airport.h"
#include "airportdata/quality_factor.h"
#include "feed/traffic_reader.h"
#include "foundation/window_state.h"
#include "parking/park_airport.h"
#include "settings/settings_keys.h"
#include "startup/downloads.h"
#include "tests/airportdata/airport_reader_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace {

namespace fs = std::filesystem;
using airport_testing::airportXml;
using airport_testing::entry;
using airport_testing::halfHours;
using airport_testing::stand;
using testing_support::writeFile;

// Puts an airport file on disk or serves it from the archive, loads it through gf_readApf and
// checks the returned text together with the globals the load fills. An empty text means the load
// succeeded, any other text names the failure. The fixture's read() resets the airport data, the
// stands, the quality pair and parkingActive before each load, so a test can load several times in
// a row. Other state, such as parking_percentage, survives read(), so a test that checks it for a
// change first gives it a different value.
class AirportReading : public airport_testing::ReadingFixture {};

// The stands are built in memory, saved with saveToFile and read back, so writer and reader have
// to agree on the format. The odd decimals are deliberate: 51.4712345678, 359.94 and 15.04 carry
// more digits than the tolerances below require to survive the trip.
TEST_F(AirportReading, GeneratedFileReadsBackItsStands)
{
    ParkAirport airport;
    airport.airportName = "London Heathrow";
    airport.publisher = "Some Pub";
    airport.altitude = 83;
    airport.stands.push_back(stand("501", 51.4775, -0.4614, 90, 40));
    airport.stands.push_back(stand("H1", 51.4712345678, -0.45, 359.94, 15.04));
    airport.stands.back().heli = true;
    airport.stands.push_back(stand("C7", 51.46, -0.44, 12.3, 30));
    airport.stands.back().cargo = true;
    airport.stands.back().ramp = true;
    const fs::path file = paths::myThirdparty / "EGLL.xml";
    ASSERT_TRUE(airport.saveToFile(file, false));

    EXPECT_EQ(read(file.string()), "");
    EXPECT_EQ(g_parkAirportInfo.airportName, "London Heathrow");
    EXPECT_EQ(g_parkAirportInfo.publisher, "Some Pub");
    EXPECT_EQ(g_parkAirportInfo.altitude, 83);
    ASSERT_EQ(g_parkStands.size(), 3u);
    for (std::size_t index = 0; index < 3; ++index) {
        const ParkPos& written = airport.stands[index];
        const ParkPos& read = g_parkStands[index];
        SCOPED_TRACE(written.id);
        EXPECT_EQ(read.id, written.id);
        // Numbers count from 1 in file order, while the index into g_parkStands counts from 0.
        EXPECT_EQ(read.number, static_cast<int32_t>(index) + 1);
        // Half a unit of the sixth decimal is allowed: 51.4712345678 may come back as 51.471235,
        // which is off by about 4.3e-7.
        EXPECT_NEAR(read.latitude, written.latitude, 5e-7);
        EXPECT_NEAR(read.longitude, written.longitude, 5e-7);
        // Headings are held in radians, so the tolerance of 0.05 degrees is converted before the
        // comparison.
        EXPECT_NEAR(read.heading, written.heading, 0.05 * std::numbers::pi / 180);
        // Radii are held in nautical miles; times 1852 they are metres, and 15.04 m may come back
        // as 15.0 m.
        EXPECT_NEAR(read.radius * 1852, written.radius * 1852, 0.05);
        EXPECT_EQ(read.heli, written.heli);
        EXPECT_EQ(read.cargo, written.cargo && !written.heli);
        EXPECT_EQ(read.ramp, written.ramp);
        EXPECT_TRUE(read.options.empty());
        EXPECT_FALSE(read.manual || read.radiusChanged || read.cargoChanged);
    }
    // Still the -1 that read() put there before the load.
    EXPECT_EQ(g_qualityPair, -1);
    EXPECT_TRUE(logged(fmt::format("Airport file read from \"{}\" for London Heathrow",
                                   file.string())));
}

TEST_F(AirportReading, SummaryStateAndStatisticsAfterALoad)
{
    // Served under MSFS/, but asked for below without that folder. The quality factors and the
    // traffic week come as parameters of the file itself.
    serve("MSFS/archive/stock/EGLL.xml",
          airportXml({{"airport_name", "Heathrow"}, {"publisher", "stock"}, {"altitude", "83"},
                      {"RT_traffic_week", "14"}, {"Qf_real", "30"}, {"Qf_soft", "7"}},
                     "<parkpos id=\"501\" latitude=\"51.47\" longitude=\"-0.46\" radius=\"30\">"
                     "<opt reg=\"\" airl=\"BAW\" type=\"A320\" day=\"1\" hh=\"3\" /></parkpos>\n"));
    // Both start away from the values expected after the load (30 and false), since read() does
    // not reset them and an untouched value would otherwise pass.
    parking_percentage.current = 70;
    parkingParametersChanged = true;

    EXPECT_EQ(read("archive/stock/EGLL.xml"), "");
    EXPECT_TRUE(fs::exists(paths::airports / "park_airport.xml")) << "the copy stays";
    EXPECT_EQ(gf_realQuality(g_qualityPair), 30) << "without a learned file the file's factors";
    EXPECT_EQ(gf_softQuality(g_qualityPair), 7);
    EXPECT_EQ(g_rtTrafficWeek, 14);
    EXPECT_FALSE(g_handmade);
    EXPECT_EQ(parking_percentage.current, 30);
    EXPECT_TRUE(parkingActive);
    EXPECT_FALSE(parkingParametersChanged);
    EXPECT_EQ(trafficReader.groundElevation.get(), 83.0);
    EXPECT_EQ(lockedParkAirport().elevation, 83.0);
    EXPECT_EQ(windowState.standsCount, 1);
    EXPECT_EQ(windowState.rtTrafficWeek, 14);
    {
        // The two texts are read under statusMutex, and the inner block releases it before the log
        // is examined.
        const std::lock_guard lock(windowState.statusMutex);
        EXPECT_EQ(windowState.qualityText, "30/ 7");
        EXPECT_EQ(windowState.parkAirportPublisher, "stock");
    }
    const std::vector<std::string> summary{
        "Airport file read from \"archive/stock/EGLL.xml\" for Heathrow",
        "          publisher               : stock",
        "          altitude                : 83 ft",
        "          num_parkpos             : 1",
        "          quality factor          : 30/ 7",
        "          RT traffic week         : 14"};
    // Other lines may stand between these six. The parking_percentage line is checked separately,
    // so its place in the log is left open.
    EXPECT_TRUE(loggedInOrder(summary));
    EXPECT_TRUE(logged("          parking_percentage      : 30%"));
}

TEST_F(AirportReading, EntriesTheirCallsignsAndTugs)
{
    // The keys carry a hyphen while the file writes PHBXA and DAIPA, so the lookup has to bridge
    // the two spellings. The second aircraft also has a third field, CLH, which is expected to win
    // over its airline DLH.
    dbase.dbase["PH-BXA"] = {"KLM", "B738", "", false};
    dbase.dbase["D-AIPA"] = {"DLH", "A320", "CLH", false};
    // The first entry's XXX and B77W must give way to the database's KLM and B738. The cs texts
    // cover two callsigns, three parts of which just the first is kept, an empty first part, and a
    // tow, which drops its whole entry. The last entry has nothing but a day.
    placeAirport("<parkpos id=\"D7\" latitude=\"52.31\" longitude=\"4.76\" radius=\"20\">\n"
                 "<opt reg=\"PHBXA\" airl=\"XXX\" type=\"B77W\" day=\"2\" hh=\"14,15,16\" "
                 "cs=\"DLH4AB:DLH4AC\" />\n"
                 "<opt reg=\"\" airl=\"TRA\" type=\"B738\" day=\"7\" hh=\"0,47\" cs=\"A:B:C\" />\n"
                 "<opt reg=\"\" airl=\"KLM\" type=\"B738\" day=\"3\" hh=\"5\" cs=\"TOW 12\" />\n"
                 "<opt reg=\"DAIPA\" soft=\"true\" day=\"5\" hh=\"20\" cs=\":X\" />\n"
                 "<opt day=\"1\" />\n"
                 "</parkpos>\n");
    EXPECT_EQ(read(), "");
    ASSERT_EQ(g_parkStands.size(), 1u);
    const std::vector<ParkOption>& entries = g_parkStands[0].options;
    // The loop below indexes expected by the same position, so a different count has to stop the
    // test here.
    ASSERT_EQ(entries.size(), 4u) << "the tug is left out";
    const struct {
        const char *airline, *type, *registration, *callsign, *callsign2;
        uint64_t halfHours;
        int32_t sequence, day;
        bool soft;
    } expected[] = {
        {"KLM", "B738", "PHBXA", "DLH4AB", "DLH4AC", halfHours({14, 15, 16}).bits, 1, 2, false},
        {"TRA", "B738", "", "A", "", halfHours({0, 47}).bits, 2, 7, false},
        {"CLH", "A320", "DAIPA", "", "X", halfHours({20}).bits, 3, 5, true},
        {"", "", "", "", "", 0, 4, 1, false},
    };
    // Sequence numbers run 1 to 4 without a gap: the tow between TRA and DAIPA uses none up.
    for (std::size_t index = 0; index < entries.size(); ++index) {
        SCOPED_TRACE(index);
        const ParkOption& read = entries[index];
        const auto& want = expected[index];
        EXPECT_EQ(read.airline, want.airline);
        EXPECT_EQ(read.type, want.type);
        EXPECT_EQ(read.registration, want.registration);
        EXPECT_EQ(read.callsign, want.callsign);
        EXPECT_EQ(read.callsign2, want.callsign2);
        EXPECT_EQ(read.halfHours.bits, want.halfHours);
        EXPECT_EQ(read.sequence, want.sequence);
        EXPECT_EQ(read.day, want.day);
        EXPECT_EQ(read.soft, want.soft);
        EXPECT_FALSE(read.learned);
    }
}

TEST_F(AirportReading, RequiredAltitudeAndUniqueStandIds)
{
    // The missing altitude makes the load throw; gf_readApf hands the exception back as text, with
    // no stands and parking inactive.
    placeAirport({{"publisher", "stock"}},
                 "<parkpos id=\"A1\" latitude=\"52.3\" longitude=\"4.7\" radius=\"20\" />\n");
    EXPECT_EQ(read(), "exception in readApf: 65: Parameter altitude not found");
    EXPECT_TRUE(g_parkStands.empty());
    EXPECT_FALSE(parkingActive);

    placeAirport("<parkpos id=\"A1\" latitude=\"52.3\" longitude=\"4.7\" radius=\"20\" />\n"
                 "<parkpos id=\"A2\" latitude=\"52.3\" longitude=\"4.71\" radius=\"20\" />\n"
                 "<parkpos id=\"A1\" latitude=\"52.3\" longitude=\"4.72\" radius=\"20\" />\n");
    EXPECT_EQ(read(), "exception in readApf: 94: Parking position A1 appears more than once?");
    // A1 and A2 were stored before the second A1 stopped the load. They still have number 0
    // because numbering comes after the last stand is read.
    ASSERT_EQ(g_parkStands.size(), 2u);
    EXPECT_EQ(g_parkStands[0].number, 0) << "nothing numbered";
    EXPECT_FALSE(parkingActive);
}

TEST_F(AirportReading, FailuresAreReportedAsTexts)
{
    // Nothing was served under this reference, so the download fails and the text names the full
    // address.
    EXPECT_EQ(read("archive/stock/EGLL.xml"),
              fmt::format("failed to download: \"{}archive/stock/EGLL.xml\"",
                          gf_downloadBaseUrl(true)));

    writeFile(paths::myThirdparty / "EGLL.xml", "<meta><unclosed></meta>");
    const std::string local = (paths::myThirdparty / "EGLL.xml").string();
    // Just the start is compared, as the rest is the detail of the parse error.
    EXPECT_TRUE(read(local).starts_with(local + " could not be loaded: ")) << read(local);

    // Well-formed XML that holds nothing but the altitude parameter is refused, and parkingActive
    // keeps the false set by read().
    writeFile(paths::myThirdparty / "EGLL.xml",
              "<parameters><parameter name=\"altitude\" value=\"83\" /></parameters>");
    EXPECT_EQ(read(local), local + " but refused to load, copyright problem");
    EXPECT_FALSE(parkingActive);

    // A text can be returned although the load took effect: without stands the caller gets a
    // message, yet parkingActive is true.
    placeAirport("");
    EXPECT_EQ(read(), "no stands found");
    EXPECT_TRUE(parkingActive) << "the load itself went through";

    // The file from the previous step is still in place, so the empty ICAO code alone causes this
    // text.
    setParkAirport("");
    EXPECT_EQ(read(), "gf_readApf, no park airport set");
}

TEST_F(AirportReading, AReferenceBeginningWithAirportsIsLocal)
{
    // The name merely begins with "airports" and is not inside a folder of that name. The altitude
    // below sea level must keep its sign.
    writeFile("airportsX.xml", airportXml({{"altitude", "-11"}},
                                          "<parkpos id=\"A1\" latitude=\"52.3\" longitude=\"4.7\" "
                                          "radius=\"20\" />\n"));
    EXPECT_EQ(read("airportsX.xml"), "");
    EXPECT_EQ(g_parkAirportInfo.altitude, -11);
}

TEST_F(AirportReading, StandsOverlapWhenTheirRadiiExceedTheirDistanceByATenth)
{
    // Metres north of a point on the equator's meridian: one NM is one minute of latitude.
    const auto north = [](double metres) { return 52.0 + metres / 1852.0 / 60.0; };
    std::string stands;
    // The first pair is spelled out so that the element type can be deduced; the braces after it
    // convert to that type. With radii of 20 m the limit lies at 40 / 1.1 = 36.4 m, so B at 36 m
    // overlaps A, and C, 37 m from B, does not. Six decimals of latitude shift a stand by some 6
    // cm at most, too little to change either result.
    for (const auto& [id, metres] : {std::pair{"A", 0.0}, {"B", 36.0}, {"C", 73.0}, {"D", 200.0}})
        stands += fmt::format("<parkpos id=\"{}\" latitude=\"{:.6f}\" longitude=\"4.7\" "
                              "radius=\"20\" />\n",
                              id, north(metres));
    placeAirport(stands);
    EXPECT_EQ(read(), "");
    ASSERT_EQ(g_parkStands.size(), 4u);
    // Overlaps hold stand numbers counted from 1, so 2 means B.
    EXPECT_EQ(g_parkStands[0].overlaps, (std::vector<int32_t>{2})) << "40 > 1.1 x 36";
    EXPECT_EQ(g_parkStands[1].overlaps, (std::vector<int32_t>{1})) << "37 m to C: 40 < 40.7";
    EXPECT_TRUE(g_parkStands[2].overlaps.empty());
    EXPECT_TRUE(g_parkStands[3].overlaps.empty());
}

} // namespace
