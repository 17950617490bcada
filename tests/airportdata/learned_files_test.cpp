// The learned file laid over the airport file: where it lies, the round trip with the writer's
// learned form, its settings, hand-made files and stands, merged entries, and the offline
// learning test of the add-on airport scan.

#include "airportdata/airport_file.h"
#include "airportdata/learned_files.h"
#include "airportdata/quality_factor.h"
#include "engine/aircraft_records.h"
#include "feed/traffic_reader.h"
#include "foundation/week_slots.h"
#include "foundation/window_state.h"
#include "settings/settings_keys.h"
#include "simlink/received_data.h"
#include "startup/startup_config.h"
#include "tests/airportdata/airport_reader_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace {

namespace fs = std::filesystem;
using airport_testing::airportXml;
using airport_testing::heathrow;
using airport_testing::Parameters;
using testing_support::readFile;
using testing_support::writeFile;

// Three stands 0.0005 degrees of latitude apart, of which 501 alone has an entry: weekday 2,
// half-hours 10 and 11. The tests below count from this, so a learned entry added to 501 becomes
// its second and a stand added to the file becomes the fourth.
const std::string airportStands =
    "<parkpos id=\"501\" latitude=\"51.4710\" longitude=\"-0.4900\" heading=\"90\" radius=\"30\">"
    "<opt reg=\"\" airl=\"BAW\" type=\"A320\" day=\"2\" hh=\"10,11\" cs=\"BAW12\" /></parkpos>\n"
    "<parkpos id=\"502\" latitude=\"51.4715\" longitude=\"-0.4900\" heading=\"90\" "
    "radius=\"30\" />\n"
    "<parkpos id=\"503\" latitude=\"51.4720\" longitude=\"-0.4900\" heading=\"90\" "
    "radius=\"30\" />\n";

// Every test starts with the airport file in place and no learned file written by the fixture. A
// test that needs one places it before calling read(), which lays it over the stands just read.
class LearnedFiles : public airport_testing::ReadingFixture {
protected:
    LearnedFiles() { placeAirport(airportStands); }

    // The path is spelled out here instead of being taken from gf_learnedFilePath, so the reader
    // is checked against a fixed place and not against its own path rule.
    static fs::path learnedPath() { return paths::learnedStock / "EGLL.xml"; }
    static void placeLearned(const Parameters& parameters, const std::string& parkpositions)
    {
        writeFile(learnedPath(), airportXml(parameters, parkpositions));
    }
    // Finds a stand by its id in the global list filled by the last read(). The result is a
    // reference into that list, so take it anew after another read().
    static const ParkPos& loaded(const std::string& id)
    {
        const auto found = std::ranges::find(g_parkStands, id, &ParkPos::id);
        EXPECT_NE(found, g_parkStands.end()) << id;
        return *found;
    }
};

// Slashes, backslashes and colons in a publisher name each become an underscore, so the name stays
// a single folder: "C:\evil" gives "C__evil". Dots survive inside a longer name, but a name that
// is just "." or ".." becomes "_". An airport code with a path in it gives no path at all, while
// an empty publisher puts the file directly in the thirdparty folder.
TEST(LearnedFilePath, OneFolderPerPublisher)
{
    const struct {
        const char* icao;
        const char* publisher;
        std::optional<fs::path> path;
    } cases[] = {
        {"EGLL", "stock", fs::path("airports/learned/stock/EGLL.xml")},
        {"EGLL", "simaddon", fs::path("airports/learned/simaddon/EGLL.xml")},
        {"EGLL", "Some Pub", fs::path("airports/learned/thirdparty/Some Pub/EGLL.xml")},
        {"EGLL", "", fs::path("airports/learned/thirdparty/EGLL.xml")},
        {"EGLL", "..", fs::path("airports/learned/thirdparty/_/EGLL.xml")},
        {"EGLL", ".", fs::path("airports/learned/thirdparty/_/EGLL.xml")},
        {"EGLL", "a/b", fs::path("airports/learned/thirdparty/a_b/EGLL.xml")},
        {"EGLL", "..\\..\\x", fs::path("airports/learned/thirdparty/.._.._x/EGLL.xml")},
        {"EGLL", "/etc", fs::path("airports/learned/thirdparty/_etc/EGLL.xml")},
        {"EGLL", "C:\\evil", fs::path("airports/learned/thirdparty/C__evil/EGLL.xml")},
        {"../EG", "stock", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.publisher);
        EXPECT_EQ(gf_learnedFilePath(c.icao, c.publisher), c.path);
    }
}

TEST_F(LearnedFiles, WhatIsSavedIsReadBack)
{
    // The key has the hyphen and the registration learned below has none, so the round trip also
    // covers the lookup that bridges the two spellings.
    dbase.dbase["G-EUPA"] = {"BAW", "A319", "", false};
    ASSERT_EQ(read(), "");
    // The stands are taken out of the global list to be changed and saved. The second read() has
    // to build them again from the two files, so nothing checked later can be left over from this
    // step.
    std::vector<ParkPos> stands = std::move(g_parkStands);
    FlightInfo aircraft;
    aircraft.airline = "EZY";
    aircraft.type = "A320";
    // The first entry is a real one on weekday 3, half-hour 20, and the second a soft one with a
    // registration. The aircraft says EZY and A320, but the second entry must come out as BAW and
    // A319 from the registration table.
    gf_learnOption(stands[0], aircraft, false, {3, 20}, "EZY12_", "");
    gf_learnOption(stands[0], aircraft, true, {4, 21}, "EZY13", "GEUPA");
    // The stand keeps its radius in nautical miles, hence the division by 1852; the file and the
    // ParkPos constructor use metres. The flag is set along with the value and is expected back
    // after reading.
    stands[1].radius = 45.0 / 1852;
    stands[1].radiusChanged = true;
    stands[2].cargo = true;
    stands[2].cargoChanged = true;
    // A stand the airport file doesn't know. It must be marked manual to be accepted on reading,
    // as an unknown stand without that mark is reported as not found.
    stands.push_back(ParkPos("X1", {}, {51.4725, -0.4900, 0}, 25, false, true, false));
    stands.back().manual = true;
    gf_learnOption(stands.back(), aircraft, false, {5, 30}, "TOW 3", "");

    ParkAirport learned;
    learned.airportName = "Heathrow";
    learned.publisher = "stock";
    learned.stands = std::move(stands);
    // These are the values that go into the learned file on saving. They differ from those set
    // before the second read, which shows where the restored values come from.
    LATERAL_RANGE.current = 25;
    AUTO_RANGE.current = false;
    WEEK.current = true;
    parking_percentage.current = 55;
    MAX_FIT.current = 20;
    MAX_LIVE.current = 12;
    ASSERT_TRUE(learned.saveToFile(*gf_learnedFilePath("EGLL", "stock"), true));

    // The settings are upset between saving and reading. parking_percentage can stay at 55,
    // because a file without it would bring the default of 30 and the check would still fail.
    LATERAL_RANGE.current = 40;
    manualLateralRange = 40;
    WEEK.current = false;
    MAX_FIT.current = 47;
    MAX_LIVE.current = -1;
    ASSERT_EQ(read(), "");
    EXPECT_FALSE(g_handmade);
    ASSERT_EQ(g_parkStands.size(), 4u);
    const std::vector<ParkOption>& first = loaded("501").options;
    // The original entry of stand 501 is in the saved stands and in the airport file alike. Three
    // entries, not four, show that it is recognised as the same occupancy when the files are
    // merged.
    ASSERT_EQ(first.size(), 3u) << "the airport file's own entry is not added twice";
    EXPECT_FALSE(first[0].learned);
    EXPECT_TRUE(first[1].learned);
    EXPECT_EQ(first[1].callsign, "EZY12");
    EXPECT_EQ(first[1].sequence, 2);
    EXPECT_EQ(first[1].day, 3);
    EXPECT_EQ(first[1].halfHours.bits, airport_testing::halfHours({20}).bits);
    EXPECT_EQ(first[2].airline, "BAW") << "from the registration";
    EXPECT_EQ(first[2].type, "A319");
    EXPECT_TRUE(first[2].soft);
    EXPECT_EQ(first[2].sequence, 3);
    EXPECT_NEAR(loaded("502").radius * 1852, 45.0, 1e-9);
    EXPECT_TRUE(loaded("502").radiusChanged);
    EXPECT_TRUE(loaded("503").cargo && loaded("503").cargoChanged);
    const ParkPos& manual = loaded("X1");
    EXPECT_TRUE(manual.manual && manual.ramp);
    // Numbers follow the place in the list, so the added stand comes after the three of the
    // airport file.
    EXPECT_EQ(manual.number, 4);
    ASSERT_EQ(manual.options.size(), 1u) << "a tug of a hand-made stand stays";
    EXPECT_EQ(manual.options[0].callsign, "TOW 3");
    EXPECT_TRUE(manual.options[0].learned);

    EXPECT_EQ(WEEK.current, true);
    EXPECT_EQ(parking_percentage.current, 55);
    EXPECT_EQ(MAX_FIT.current, 20);
    EXPECT_EQ(MAX_LIVE.current, 12);
    // The file carries a range of 25, yet with AUTO_RANGE off the range in force is the manual one
    // of 40 set before reading.
    EXPECT_EQ(LATERAL_RANGE.current, 40) << "AUTO_RANGE off gives back the manual range";
    EXPECT_EQ(g_qualityPair, gf_QualityFactor(g_parkStands));
    EXPECT_TRUE(logged("Read from learned airport file: \"airports/learned/stock/EGLL.xml\""));
    EXPECT_TRUE(logged("          WEEK                    : true"));
    EXPECT_TRUE(logged("          MAX_FIT                 : 20 (max number of half hours, is "
                       "10.5 hrs decimal)"));
}

// A parameter missing from the learned file sets its default and doesn't leave the earlier value
// standing: MAX_LIVE goes from 25 to -1 and parking_percentage from 70 to 30. Otherwise the
// settings of one airport would carry over to the next.
TEST_F(LearnedFiles, SettingsTakeTheirValueOrTheirDefault)
{
    MAX_LIVE.current = 25;
    parking_percentage.current = 70;
    placeLearned({{"airport_name", "Heathrow"}, {"MAX_FIT_WEEK", "20"},
                  {"LATERAL_RANGE", "500"}, {"AUTO_RANGE", "yes"}},
                 "");
    // Must be set before read(), because the automatic range chosen during reading depends on it;
    // on the ground it is 10.
    userOnGround = true;
    ASSERT_EQ(read(), "");
    EXPECT_EQ(MAX_LIVE.current, -1) << "no MAX_LIVE: no limit";
    EXPECT_EQ(parking_percentage.current, 30);
    EXPECT_EQ(MAX_FIT.current, 20);
    EXPECT_FLOAT_EQ(MAX_FIT_FL.current, 10.5F);
    EXPECT_EQ(manualLateralRange, 100) << "the file's range, clamped, waits for AUTO_RANGE off";
    EXPECT_EQ(LATERAL_RANGE.current, 10) << "the automatic range on the ground";
    EXPECT_TRUE(autoRangeAt10Nm);
    // Defaults are applied silently, and only values found in the file are logged. The range is
    // logged as written, 500, although 100 is what is kept.
    EXPECT_FALSE(logged("MAX_LIVE  "));
    EXPECT_FALSE(logged("parking_percentage      : 30"));
    EXPECT_TRUE(logged("          LATERAL_RANGE           : 500"));
    EXPECT_TRUE(logged("          AUTO_RANGE              : true"));
}

// With a handmade parameter the learned file is no longer merged: its single stand replaces all
// three of the airport file and numbering starts again at 1. The value "false" is used on purpose,
// since it must not switch this off.
TEST_F(LearnedFiles, AHandmadeFileReplacesEveryStand)
{
    placeLearned({{"airport_name", "Heathrow"}, {"handmade", "false"}},
                 "<parkpos id=\"H1\" latitude=\"51.47\" longitude=\"-0.49\" radius=\"30\">"
                 "<opt reg=\"\" airl=\"BAW\" type=\"B772\" day=\"1\" hh=\"4\" /></parkpos>\n");
    ASSERT_EQ(read(), "");
    EXPECT_TRUE(g_handmade) << "only the presence counts";
    ASSERT_EQ(g_parkStands.size(), 1u);
    EXPECT_EQ(g_parkStands[0].id, "H1");
    EXPECT_EQ(g_parkStands[0].number, 1);
    EXPECT_EQ(g_qualityPair, 63) << "computed anew over the hand-made stands";
    EXPECT_TRUE(windowState.handMade);
    EXPECT_TRUE(logged("A handmade airport file overruled the archived file!"));
    EXPECT_TRUE(logged("          handmade                : false"));
    EXPECT_TRUE(logged("Airport file read from \"airports/learned/stock/EGLL.xml\" for Heathrow"));
}

// The first entry for 501 overlaps the airport file's half-hours 10 and 11 at 11 and is dropped
// despite its other callsign. Half-hour 13 has no overlap, and the third entry differs in day and
// kind, so these two stay as numbers 2 and 3. Of the stands, 999 is unknown and not manual, the
// manual 501 repeats an existing id, M1 lies next to zero coordinates and M2 has no radius. M3
// alone is added, which makes four.
TEST_F(LearnedFiles, StandsAreMergedAddedOrRefused)
{
    placeLearned(
        {{"airport_name", "Heathrow"}},
        "<parkpos id=\"501\">"
        "<opt reg=\"\" airl=\"BAW\" type=\"A320\" day=\"2\" hh=\"11,12\" cs=\"BAW99\" />"
        "<opt reg=\"\" airl=\"BAW\" type=\"A320\" day=\"2\" hh=\"13\" />"
        "<opt reg=\"\" airl=\"BAW\" type=\"A320\" day=\"3\" hh=\"11\" soft=\"true\" /></parkpos>\n"
        "<parkpos id=\"502\" radius_change=\"true\" radius=\"45.0\" />\n"
        "<parkpos id=\"999\" />\n"
        "<parkpos id=\"501\" manual=\"true\" latitude=\"51.5\" longitude=\"-0.5\" radius=\"9\" />\n"
        "<parkpos id=\"M1\" manual=\"true\" latitude=\"0.0005\" longitude=\"0.01\" "
        "radius=\"9\" />\n"
        "<parkpos id=\"M2\" manual=\"true\" latitude=\"51.5\" longitude=\"-0.5\" radius=\"0\" />\n"
        "<parkpos id=\"M3\" manual=\"true\" latitude=\"51.5\" longitude=\"-0.5\" heading=\"180\" "
        "radius=\"12\" heli=\"1\" />\n");
    ASSERT_EQ(read(), "");
    const std::vector<ParkOption>& entries = loaded("501").options;
    ASSERT_EQ(entries.size(), 3u) << "the entry sharing half-hour 11 is dropped";
    EXPECT_EQ(entries[1].halfHours.bits, airport_testing::halfHours({13}).bits);
    EXPECT_EQ(entries[1].sequence, 2);
    EXPECT_EQ(entries[2].sequence, 3);
    EXPECT_NEAR(loaded("502").radius * 1852, 45.0, 1e-9);
    EXPECT_TRUE(loaded("502").radiusChanged);
    EXPECT_EQ(g_parkStands.size(), 4u);
    EXPECT_TRUE(loaded("M3").manual && loaded("M3").heli);
    const std::string file = learnedPath().string();
    EXPECT_TRUE(logged(fmt::format("learned stand 999 in {} not found?", file)));
    EXPECT_TRUE(
        logged(fmt::format("===> manually created standid 501 already exists in {}", file)));
    for (const char* id : {"M1", "M2"})
        EXPECT_TRUE(logged(fmt::format("===> manually created standid {} misses correct "
                                       "attributes in {}",
                                       id, file)));
}

// The unreadable file is moved to a name with a 0 added, which keeps its content and frees the
// usual name for the second half of the test. Reading succeeds both times with the airport file's
// own stands.
TEST_F(LearnedFiles, AnUnreadableFileIsSetAsideAndARefusedOneIgnored)
{
    writeFile(learnedPath(), "not xml <");
    ASSERT_EQ(read(), "");
    EXPECT_EQ(readFile(paths::learnedStock / "EGLL0.xml"), "not xml <");
    EXPECT_EQ(loaded("501").options.size(), 1u);
    EXPECT_TRUE(logged("airports/learned/stock/EGLL.xml found, but could not be loaded, saved as "
                       "*.0.xml: "));

    // The refused file offers a range of 12. The value of 40 must survive, so no parameter may be
    // applied before the file as a whole is accepted.
    LATERAL_RANGE.current = 40;
    writeFile(learnedPath(), "<parameters><parameter name=\"LATERAL_RANGE\" value=\"12\" />"
                             "</parameters>");
    ASSERT_EQ(read(), "");
    EXPECT_EQ(LATERAL_RANGE.current, 40);
    EXPECT_TRUE(logged("===> meta data incorrect?"));
}

// Another airport name is not a reason to fail the read. The same warning goes to the log and to
// the window, whose message is guarded by its own mutex.
TEST_F(LearnedFiles, ADifferentAirportNameIsShown)
{
    placeLearned({{"airport_name", "London"}}, "");
    ASSERT_EQ(read(), "");
    const std::string warning = "Warning: learned file airport name: \"London\" differs from "
                                "archived file airport name: \"Heathrow\"";
    EXPECT_TRUE(logged(warning));
    const std::lock_guard lock(windowState.statusMutex);
    EXPECT_EQ(windowState.message, warning);
}

TEST_F(LearnedFiles, AThirdPartyAirportReadsTheFileItsSaveWrites)
{
    // Replaces the fixture's airport file by one with a publisher, which is what decides the
    // folder of the learned file. The path then comes from the function also used for saving, so
    // both sides must agree on it.
    placeAirport({{"airport_name", "Heathrow"}, {"publisher", "Some Pub"}, {"altitude", "83"}},
                 airportStands);
    const fs::path path = *gf_learnedFilePath("EGLL", "Some Pub");
    // The publisher's folder has to exist before the file can be written into it.
    fs::create_directories(path.parent_path());
    writeFile(path, airportXml({{"airport_name", "Heathrow"}},
                               "<parkpos id=\"503\" cargo_change=\"true\" cargo=\"true\" />\n"));
    ASSERT_EQ(read(), "");
    EXPECT_TRUE(loaded("503").cargoChanged);
}

class OfflineLearning : public airport_testing::ServedArchive {};

// The limit lies between 11 weeks, refused, and 12, accepted. Either quality factor will do, and
// its presence is enough: a Qf_soft of 0 passes. The warning is kept for a file that can't be
// fetched or parsed; a readable file that is merely unsuitable gives none.
TEST_F(OfflineLearning, NeedsAQualityFactorAndMoreThanElevenWeeks)
{
    const struct {
        const char* label;
        std::optional<std::string> served;
        bool suitable;
        bool warned;
    } cases[] = {
        {"real factor, 12 weeks", airportXml({{"Qf_real", "50"}, {"WEEK", "12"}}, ""), true, false},
        {"soft factor only", airportXml({{"Qf_soft", "0"}, {"WEEK", "20"}}, ""), true, false},
        {"11 weeks", airportXml({{"Qf_real", "50"}, {"WEEK", "11"}}, ""), false, false},
        {"no WEEK", airportXml({{"Qf_real", "50"}}, ""), false, false},
        {"no factor", airportXml({{"WEEK", "30"}}, ""), false, false},
        {"not XML", "<<", false, true},
        {"not on the server", std::nullopt, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Clears what the previous case served, or the last case would still find a file on the
        // server.
        fs::remove_all(downloads() / "MSFS");
        if (c.served)
            serve("MSFS/archive/stock/LOWI.xml", *c.served);
        // The log grows over all cases, so each case compares with the count before its own call.
        const int64_t warningsBefore = logCount("===> LOWI Not suitable for offline learning");
        EXPECT_EQ(gf_suitableForOfflineLearning("LOWI"), c.suitable);
        EXPECT_EQ(logCount("===> LOWI Not suitable for offline learning"),
                  warningsBefore + (c.warned ? 1 : 0));
    }
    // The file is fetched just for this test and must leave nothing behind, neither in the
    // temporary folder nor in the working folder.
    EXPECT_TRUE(entries(temporaryFolder()).empty());
    EXPECT_FALSE(fs::exists("LOWI.xml"));
}

} // namespace
