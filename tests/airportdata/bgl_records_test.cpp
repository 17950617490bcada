// The airport records of BGL files: ident decoding, altitudes, the stands of helipads and
// parking entries with their names, the walk through sections and subsections, and files that
// are cut short or lie about their sizes.

#include "airportdata/bgl_records.h"

#include "airportdata/scan_log.h"
#include "tests/airportdata/bgl_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace airport_testing;
namespace fs = std::filesystem;

// Builds BGL files in memory, walks them with gf_walkBglAirports and compares the airports, stands
// and scan log lines that come out. lf_walk connects the two sides: its visitor turns every
// airport record it is given into a ReadAirport, and lf_stand and lf_scanLogCount then search the
// results. The scan log is shared state, so tests that walk files use the BglReading fixture,
// which starts the log afresh. For damaged input, lf_patched alters a single value of a good file,
// and the walk must either end normally or throw std::out_of_range. The quick section test and the
// position checks at the end need no walk.
struct ReadAirport {
    std::string icao;
    int32_t altitude = 0;
    std::vector<ParkPos> stands;
    int32_t helipads = 0;
};

struct Walk {
    std::vector<ReadAirport> airports;
    // Stays 0 unless lf_walk is told to install the handler, whatever the file holds.
    int32_t notRecognised = 0;
};

// Exceptions from the walk pass through to the caller, which the tests of damaged files rely on.
// The airport name and "x.bgl" given to readStands are the texts that later turn up in the scan
// log lines.
Walk lf_walk(const std::vector<uint8_t>& file, bool handleNotRecognised = false)
{
    Walk walk;
    BglVisitor visitor;
    visitor.airport = [&](const BglAirportRecord& record) {
        ReadAirport& airport = walk.airports.emplace_back();
        airport.icao = record.icao();
        airport.altitude = record.altitudeFeet();
        airport.helipads = record.readStands("Heathrow", "x.bgl", airport.stands);
    };
    // Installing the handler changes the walk itself: with it such a record ends the file, without
    // it the walk goes on to the next record.
    if (handleNotRecognised)
        visitor.notRecognised = [&] { ++walk.notRecognised; };
    gf_walkBglAirports(file, visitor);
    return walk;
}

// Points into the airport's own list, so the result is valid while that list is unchanged; nullptr
// when no stand has the id.
const ParkPos* lf_stand(const ReadAirport& airport, const std::string& id)
{
    const auto found = std::ranges::find(airport.stands, id, &ParkPos::id);
    return found == airport.stands.end() ? nullptr : &*found;
}

// Counts lines that contain the text anywhere, so a test can leave out the variable parts of a
// line. Comparing with 1 also shows that the line was not logged twice.
int64_t lf_scanLogCount(const std::string& text)
{
    const std::vector<std::string> lines = gf_scanLogLines();
    return std::ranges::count_if(
        lines, [&](const std::string& line) { return line.find(text) != std::string::npos; });
}

class BglReading : public ::testing::Test {
protected:
    // Runs before each test, so line counts cover that test alone.
    BglReading() { gf_startScanLog(); }
};

// Digits 2 to 11 stand for 0 to 9 and 12 to 37 for A to Z. EGLL is 16, 18, 23, 23: ((16 x 38 + 18)
// x 38 + 23) x 38 + 23 = 904841, shifted left by five bits. Codes of other than four characters
// may still be returned as text, but with ok false.
TEST(BglIdent, DecodesBase38DigitsAboveTheLowFiveBits)
{
    const struct {
        const char* name;
        uint32_t ident;
        std::string code;
        bool ok;
    } cases[] = {
        {"EGLL, low bits ignored", (904841U << 5) | 0x1F, "EGLL", true},
        {"digits and letters", ((((22U * 38 + 3) * 38) + 25) * 38 + 9) << 5, "K1N7", true},
        {"digit 1 is a 6, 0 a blank", 38U << 5, "6 ", false},
        {"three characters", ((16U * 38 + 18) * 38 + 23) << 5, "EGL", false},
        {"too small", 37U << 5, "", false},
        {"five characters", ((((16U * 38 + 18) * 38 + 23) * 38 + 23) * 38 + 12) << 5, "EGLLA",
         false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Starts as the opposite of the expected result, so the call has to write it in both
        // cases.
        bool ok = !test.ok;
        EXPECT_EQ(gf_decodeIdentifierOrRegionCode(test.ident, ok), test.code);
        EXPECT_EQ(ok, test.ok);
    }
    EXPECT_EQ(gf_encodeIdent("EGLL"), 904841U << 5);
}

TEST(BglIdent, NamePrefixes)
{
    // From 12 on the prefix is the character that many places after "A" less 12, with no stop at
    // "Z": 38 gives "[" and 63 gives "t". 11 has no prefix.
    const std::vector<std::pair<uint8_t, std::string>> cases{
        {0, ""}, {1, "r"}, {5, "sep"}, {9, "nwp"}, {10, "g"}, {11, ""}, {12, "A"}, {37, "Z"},
        {38, "["}, {63, "t"}};
    // The cast makes the message show a number, since a uint8_t would be printed as a character.
    for (const auto& [code, prefix] : cases)
        EXPECT_EQ(gf_parkingNamePrefix(code), prefix) << int(code);
}

TEST_F(BglReading, AltitudesRoundToFeetWithinTheirRange)
{
    // One foot is 304.8 mm. -3000 mm is -9.84 ft and rounds to -10, and 3048091 mm is 10000.3 ft
    // and rounds to 10000. 3048183 mm rounds to 10001 and -10000 mm to -33; both are out of range
    // and give 0 rather than the nearest limit.
    const std::vector<std::pair<int32_t, int32_t>> cases{
        {-3000, -10}, {-6096, -20}, {-10000, 0}, {3048091, 10000}, {3048183, 0}, {0, 0}};
    for (const auto& [millimetres, feet] : cases) {
        const Walk walk = lf_walk(bglFile({airportRecord("EGLL", {}, millimetres)}));
        ASSERT_EQ(walk.airports.size(), 1u);
        EXPECT_EQ(walk.airports[0].altitude, feet) << millimetres << " mm";
    }
}

TEST_F(BglReading, StandsOfHelipadsAndParkingEntries)
{
    const Walk walk = lf_walk(bglFile({fixtureAirport()}));
    ASSERT_EQ(walk.airports.size(), 1u);
    const ReadAirport& airport = walk.airports[0];
    EXPECT_EQ(airport.icao, "EGLL");
    // The airport has three helipad records: one repeats a position and one follows the parking
    // record, so a single one counts.
    EXPECT_EQ(airport.helipads, 1);
    std::vector<std::string> ids;
    for (const ParkPos& stand : airport.stands)
        ids.push_back(stand.id);
    // Sorted so that the comparison does not depend on the order in which readStands stores them.
    std::ranges::sort(ids);
    EXPECT_EQ(ids, (std::vector<std::string>{"A5", "A6", "g1", "g2", "g4", "g4a", "g4b", "g7",
                                             "g8", "helipad1"}));
    ASSERT_EQ(airport.stands.size(), fixtureStandCount);

    // Of the stands that share a name the smallest keeps it, the others take letters by radius.
    EXPECT_NEAR(lf_stand(airport, "g4")->radius * 1852, 15.0, 1e-4);
    EXPECT_NEAR(lf_stand(airport, "g4a")->radius * 1852, 20.0, 1e-4);
    EXPECT_NEAR(lf_stand(airport, "g4b")->radius * 1852, 30.0, 1e-4);
    EXPECT_NEAR(lf_stand(airport, "g1")->radius * 1852, 1.1, 1e-4);
    // Taking a letter, as g4a and g4b do, does not set this flag.
    EXPECT_FALSE(std::ranges::any_of(airport.stands, &ParkPos::renamedDuplicate));

    const ParkPos& helipad = *lf_stand(airport, "helipad1");
    EXPECT_TRUE(helipad.heli);
    EXPECT_EQ(helipad.heading, 0.0);
    // The record gives 20 m across, the stand keeps half of that as its radius.
    EXPECT_NEAR(helipad.radius * 1852, 10.0, 1e-4);
    EXPECT_NEAR(helipad.latitude, fixtureLatitude, 1e-6);
    EXPECT_NEAR(helipad.longitude, fixtureLongitude, 1e-6);

    // A heading of 0 is stored as a full turn, while the 90 degrees of g1 become a plain pi / 2.
    // The helipad above does keep 0.
    EXPECT_DOUBLE_EQ(lf_stand(airport, "A5")->heading, 2 * std::numbers::pi);
    EXPECT_DOUBLE_EQ(lf_stand(airport, "g1")->heading, std::numbers::pi / 2);
    // Type 5 in the entry sets both cargo and ramp.
    EXPECT_TRUE(lf_stand(airport, "A6")->cargo);
    EXPECT_TRUE(lf_stand(airport, "A6")->ramp);
    EXPECT_FALSE(lf_stand(airport, "g1")->cargo);
    // Just south of the equator is accepted, whereas g11, as far north of it at the same
    // longitude, is skipped.
    EXPECT_NEAR(lf_stand(airport, "g7")->latitude, -0.0005, 1e-6);

    // Both radius limits are themselves excluded: 1.0 and 200 are skipped, while 1.1 and 199.9 are
    // among the stands above.
    EXPECT_EQ(lf_scanLogCount("skipped position with radius 1.0 meters, in x.bgl"), 1);
    EXPECT_EQ(lf_scanLogCount("skipped position with radius 200.0 meters, in x.bgl"), 1);
    EXPECT_EQ(lf_scanLogCount("lat/lon: 0.000500,0.010000, incorrect (skipped) "), 1);
    EXPECT_EQ(lf_scanLogCount("double helipad Heathrow (skipped) 51.470000,-0.450000"), 1);
    // The helipad after the parking record leaves no line either.
    EXPECT_EQ(gf_scanLogLines().size(), 4u) << "a type 13 entry is passed over without a line";
}

TEST_F(BglReading, AnEighthStandOfOneNameIsPassedOver)
{
    // The radii run from 10 to 17 m. The first stand stays g4, the next six become g4a to g4f, and
    // the eighth finds no letter left.
    std::vector<BglParkingEntry> entries;
    for (int32_t index = 0; index < 8; ++index)
        entries.push_back(parking(gate, 4, 10.0F + index));
    const Walk walk =
        lf_walk(bglFile({airportRecord("EGLL", {gf_bglParkingRecord(entries)})}));
    ASSERT_EQ(walk.airports.size(), 1u);
    EXPECT_EQ(walk.airports[0].stands.size(), 7u);
    EXPECT_EQ(lf_scanLogCount("===> Warning more then 6 the same ids g4, in x.bgl"), 1);
    EXPECT_TRUE(lf_stand(walk.airports[0], "g4f"));
}

TEST_F(BglReading, HelipadsAndScanLogLinesAreBounded)
{
    // One helipad more than the limit. The latitudes are about 1.1 m apart, so none is dropped as
    // a double of another.
    std::vector<BglRecordBytes> helipads;
    for (int32_t index = 0; index < 4097; ++index)
        helipads.push_back(gf_bglHelipadRecord(fixtureLatitude + index * 1e-5, 0.5, 10.0F));
    const Walk walk = lf_walk(bglFile({airportRecord("EGLL", helipads)}));
    ASSERT_EQ(walk.airports.size(), 1u);
    EXPECT_EQ(walk.airports[0].helipads, 4096);
    EXPECT_EQ(lf_scanLogCount("===> more than 4096 helipads, skipped: "), 1);

    // The log already holds the helipad line, so this overfills it by at least six. It keeps
    // maxScanLogLines lines plus a single closing one, however many more are added.
    for (std::size_t index = 0; index < maxScanLogLines + 5; ++index)
        gf_addScanLogLine("line");
    const std::vector<std::string> lines = gf_scanLogLines();
    EXPECT_EQ(lines.size(), maxScanLogLines + 1);
    EXPECT_EQ(lines.back(), "===> further scan log lines left out");
}

TEST_F(BglReading, NotRecognisedRecordEndsTheFileOnlyWhenHandled)
{
    // The unrecognised record sits between two airports, so whether LFPG is found tells if the
    // walk went on past it.
    const std::vector<uint8_t> file = bglFile({airportRecord("EGLL", {}),
                                               gf_bglRecord(bglNotRecognisedRecord, {0, 0}),
                                               airportRecord("LFPG", {})});
    const Walk handled = lf_walk(file, true);
    ASSERT_EQ(handled.airports.size(), 1u);
    EXPECT_EQ(handled.airports[0].icao, "EGLL");
    EXPECT_EQ(handled.notRecognised, 1);
    EXPECT_EQ(lf_walk(file).airports.size(), 2u);
}

TEST_F(BglReading, WalksEverySubsectionOfAirportSectionsOnly)
{
    const BglRecordBytes egll = airportRecord("EGLL", {});
    const BglRecordBytes lfpg = airportRecord("LFPG", {});
    // LFPG also sits in a section of another type and in an airport section with the flag set.
    // Walking either would put it first and raise the count above two. The last section has two
    // subsections, one for each airport expected.
    const std::vector<uint8_t> file = gf_bglFile({{7, false, {{lfpg}}},
                                                  {bglAirportSection, true, {{lfpg}}},
                                                  {bglAirportSection, false, {{egll}, {lfpg}}}});
    const Walk walk = lf_walk(file);
    ASSERT_EQ(walk.airports.size(), 2u);
    EXPECT_EQ(walk.airports[0].icao, "EGLL");
    EXPECT_EQ(walk.airports[1].icao, "LFPG");

    // The quick test gf_hasAirportSection does accept such a file, so a yes from it does not
    // promise that the walk finds an airport.
    const Walk wideOnly = lf_walk(gf_bglFile({{bglAirportSection, true, {{egll}}}}));
    EXPECT_TRUE(wideOnly.airports.empty());
}

TEST_F(BglReading, AirportWithAnIdentOfThreeCharactersIsPassedOver)
{
    // The refused ident costs just its own airport; the walk goes on to the next record.
    const Walk walk = lf_walk(bglFile({airportRecord("EGL", {}), airportRecord("K1N7", {})}));
    ASSERT_EQ(walk.airports.size(), 1u);
    EXPECT_EQ(walk.airports[0].icao, "K1N7");
}

// A byte view of the file with one 32-bit value changed.
std::vector<uint8_t> lf_patched(std::vector<uint8_t> file, std::size_t offset, uint32_t value)
{
    // Writes four bytes, lowest first, so the offset must leave room for all four. The file came
    // in by value, and the caller's bytes stay as they were.
    for (int shift = 0; shift < 32; shift += 8)
        file[offset + shift / 8] = static_cast<uint8_t>(value >> shift);
    return file;
}

TEST_F(BglReading, FilesThatLieAboutTheirSizesFailWithOutOfRange)
{
    const std::vector<uint8_t> good = bglFile({fixtureAirport()});
    // The offsets follow from the layout: a header of 56 bytes, a section entry of 20, a
    // subsection entry of 16, then the airport record at 92. Its first helipad starts 68 bytes in,
    // at 160, and after two helipads of 36 bytes the parking record starts at 232. A change to
    // fixtureAirport() that moves these records must be carried over here.
    constexpr std::size_t subsectionEntry = 56 + 20; // right after the one section entry
    constexpr std::size_t airport = subsectionEntry + 16;
    constexpr std::size_t helipad = airport + 68;
    constexpr std::size_t parkingRecord = helipad + 2 * 36;
    // Each patched case changes one field of the same good file, so the exception can be traced to
    // that field. A record's size is the 32-bit value two bytes after its start, hence the offsets
    // ending in + 2.
    const struct {
        const char* name;
        std::vector<uint8_t> file;
    } cases[] = {
        {"less than two words", {0, 0, 0, 0, 0x38, 0, 0}},
        {"more sections than the table holds", lf_patched(good, 20, 1000)},
        {"more subsections than their table holds", lf_patched(good, 56 + 8, 1000)},
        {"subsection data beyond the file", lf_patched(good, subsectionEntry + 8, 1U << 30)},
        {"subsection longer than the file", lf_patched(good, subsectionEntry + 12, 1U << 20)},
        {"airport record longer than its subsection", lf_patched(good, airport + 2, 1U << 16)},
        {"helipad record too short for its fields", lf_patched(good, helipad + 2, 20)},
        {"parking record longer than its airport", lf_patched(good, parkingRecord + 2, 1U << 16)},
        // The size's high half stays 0; the count of entries after it becomes 65535.
        {"more parking entries than the record holds",
         lf_patched(good, parkingRecord + 4, 0xFFFFU << 16)},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Demands this exact kind of exception; a walk that ends normally fails the case as well.
        EXPECT_THROW(lf_walk(test.file, true), std::out_of_range);
    }
}

TEST_F(BglReading, EveryCutOfAFileEndsNormallyOrWithOutOfRange)
{
    const std::vector<uint8_t> good = bglFile({fixtureAirport(), airportRecord("LFPG", {})});
    // Runs from the empty file to the complete one, so cuts fall inside every header, table and
    // record. Any other type of exception leaves the try block and fails the test.
    for (std::size_t length = 0; length <= good.size(); ++length) {
        const std::vector<uint8_t> cut(good.begin(), good.begin() + length);
        try {
            lf_walk(cut, true);
        } catch (const std::out_of_range&) {
        }
    }
    // A size below one word ends the walk of its subsection.
    const std::vector<uint8_t> stopped =
        bglFile({gf_bglRecord(0x0100, {}), airportRecord("EGLL", {})});
    // The patched value is the size of the first record, at byte 94. With a size of 2 the walk
    // stops without throwing, and the EGLL record behind it is not reached.
    EXPECT_TRUE(lf_walk(lf_patched(stopped, 56 + 20 + 16 + 2, 2)).airports.empty());
}

TEST(BglSectionTest, QuickTestReadsOnlyHeaderAndSectionTable)
{
    testing_support::TempFolder folder;
    const auto write = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        const fs::path file = folder.path() / name;
        // Built from iterators, so zero bytes in the file do not end the text early.
        testing_support::writeFile(file, std::string(bytes.begin(), bytes.end()));
        return file;
    };
    const std::vector<uint8_t> airport = bglFile({airportRecord("EGLL", {})});
    EXPECT_TRUE(gf_hasAirportSection(write("airport.bgl", airport)));
    EXPECT_TRUE(gf_hasAirportSection(
        write("wide.bgl", gf_bglFile({{bglAirportSection, true, {{airportRecord("EGLL", {})}}}}))));
    EXPECT_FALSE(gf_hasAirportSection(
        write("other.bgl", gf_bglFile({{7, false, {{airportRecord("EGLL", {})}}}}))));
    // 14 bytes cannot hold the 56-byte header; the answer is false, not an exception.
    EXPECT_FALSE(gf_hasAirportSection(write("short.bgl", std::vector<uint8_t>(14, 0))));
    EXPECT_FALSE(gf_hasAirportSection(write("none.bgl", lf_patched(airport, 20, 0))));
    // 2^26 section entries of 20 bytes would need over a gigabyte, far more than the file has.
    EXPECT_FALSE(gf_hasAirportSection(write("table.bgl", lf_patched(airport, 20, 1U << 26))));
    EXPECT_FALSE(gf_hasAirportSection(folder.path() / "missing.bgl"));
}

TEST(BglPositions, AboutZeroAndOutsideAreNotValid)
{
    // Near zero is refused just when both values are small: the same latitude passes once the
    // longitude is 0.051, and a slightly negative latitude passes too. The outer limits are
    // included, as -90 and -180 show.
    EXPECT_FALSE(gf_validBglPosition(0.0005, 0.01));
    EXPECT_TRUE(gf_validBglPosition(-0.0005, 0.01));
    EXPECT_TRUE(gf_validBglPosition(0.0005, 0.051));
    EXPECT_FALSE(gf_validBglPosition(90.5, 0));
    EXPECT_TRUE(gf_validBglPosition(-90, -180));
    // Packing rounds to a fixed step, so a position returns within a small tolerance rather than
    // exactly.
    EXPECT_NEAR(gf_unpackLatitude(gf_packLatitude(51.4775)), 51.4775, 4e-7);
    EXPECT_NEAR(gf_unpackLongitude(gf_packLongitude(-0.4614)), -0.4614, 5e-7);
}

} // namespace
