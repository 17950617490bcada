// Reading aircraft.cfg lines: the key readers, the [fltsim.N] headers and the check of their
// numbering, the report lines of unknown codes, and the model of a file with its fixes and the
// database's corrections of a livery.

#include "liveries/aircraft_cfg.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "liveries/livery_model.h"
#include "liveries/scan_state.h"
#include "tests/liveries/livery_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using livery_testing::LiveryFixture;

// A reader applied to a line: whether the line counts, and the value it gives.
struct KeyCase {
    const char* label;
    std::function<bool(const std::string&, std::string&)> reader;
    std::string line;
    // Checked apart from the text, because a line may count and still give nothing: a title with
    // just an opening quote returns true and leaves the output at "before".
    bool counts;
    std::string value; // what the output holds afterwards (it starts as "before")
};

const auto readTitle = gf_readTitle;
const auto readAirline = gf_readAirlineCodes;
const auto readAtcId = gf_readAtcId;
const auto readTexture = gf_readTexture;
const auto readParking = gf_readParkingTypes;
// gf_readTypeDesignator returns the code itself, so the lambda takes an empty text as a line that
// does not count. It overwrites the output in either case, so "before" does not survive it.
const auto readType = [](const std::string& line, std::string& value) {
    value = gf_readTypeDesignator(line);
    return !value.empty();
};
const auto readContainer = [](const std::string& line, std::string& value) {
    value = gf_readBaseContainer(line);
    return !value.empty();
};

TEST(AircraftCfgKeys, EachReaderTakesItsValue)
{
    // The rows pin the order of steps as well as results: ZZZZ is replaced by ZZZ before
    // upper-casing, so zzzz misses the replacement and comes out as ZZZZ. Lengths matter too: PH-B
    // with four characters is refused where PH-BX with five is taken.
    const std::vector<KeyCase> cases{
        {"blanks and case around a quoted title", readTitle, "  TiTLe =  \"KLM 737\"   ", true,
         "KLM 737"},
        {"a title without quotes is taken whole", readTitle, "title=KLM 737 ", true, "KLM 737"},
        {"an opening quote alone keeps the title", readTitle, "title = \"KLM", true, "before"},
        {"text before the key", readTitle, "// title = KLM", false, "before"},
        {"a key without value", readTitle, "title =  ", false, "before"},
        {"another key that ends in the name", readTitle, "ui_title = KLM", false, "before"},
        {"empty quotes give the generic code", readAirline, "icao_airline = \"\"", true, "ZZZ"},
        {"ZZZZ gives the generic code", readAirline, "icao_airline=ZZZZ", true, "ZZZ"},
        {"zzzz is compared before upper-casing", readAirline, "icao_airline=zzzz", true,
         "ZZZZ"},
        {"codes are upper-cased", readAirline, "icao_airline = \"klm, tra\"", true, "KLM, TRA"},
        {"a designator is cut to four", readType, "icao_type_designator = \"b738max\"", true,
         "B738"},
        {"a registration of five", readAtcId, "atc_id = \"PH-BX\"", true, "PH-BX"},
        {"a registration of four is no atc_id", readAtcId, "atc_id = \"PH-B\"", false,
         "before"},
        {"a default aircraft's container", readContainer,
         "base_container = \"..\\Asobo_A320_NEO\"", true, "A20N"},
        {"another container", readContainer, "base_container = \"..\\Vendor_A320\"", false, ""},
        {"a texture", readTexture, "texture = \"KLM\"", true, "KLM"},
        {"an empty texture", readTexture, "texture = \"\"", false, "before"},
        {"parking types", readParking, "atc_parking_types = \"GATE,RAMP\"", true, "GATE,RAMP"},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::string value = "before";
        EXPECT_EQ(c.reader(c.line, value), c.counts);
        EXPECT_EQ(value, c.value);
    }
    // A quoted container of two characters makes the reader throw instead of returning an empty
    // text, so callers have to expect an exception. The folder walk test uses the same line to
    // make a worker fail.
    EXPECT_THROW(gf_readBaseContainer("base_container = \"ab\""), std::out_of_range);
    // These checks look for a key that is commented out: a line with the slashes counts, the plain
    // atc_id line does not.
    EXPECT_TRUE(gf_hasAtcIdKey("// atc_id=PH-BXA"));
    EXPECT_FALSE(gf_hasAtcIdKey("atc_id = PH-BXA"));
    EXPECT_TRUE(gf_hasParkingTypesKey("//atc_parking_types = GATE"));
}

TEST(AircraftCfgKeys, HeaderLinesAndTheirNumbers)
{
    // Two different refusals: 10000 marks a header whose number cannot be read, as with a trailing
    // comment or an x, while an empty text means that the line is taken for no fltsim header at
    // all.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"[fltsim.0]", "0"},
        {"  [FLTSIM.12]  ", "12"},
        {"[FltSim.3]", "3"},
        {"[fltsim.1] // the second livery", "10000"},
        {"[fltsim.x]", "10000"},
        {"//[fltsim.0]", ""},
        {"[FltSim.3] old", ""},
        {"[GENERAL]", ""},
    };
    for (const auto& [line, number] : cases)
        EXPECT_EQ(gf_fltsimNumber(line), number) << line;
}

class AircraftCfgFile : public LiveryFixture {
protected:
    // The base constructor has already replaced dbase with an empty one plus the categories, so
    // the types, airlines and registrations have to be filled in after it, here.
    AircraftCfgFile() { fillScanDatabase(); }

    const std::filesystem::path cfg{"Community/pack/SimObjects/Airplanes/B738/aircraft.cfg"};
};

// The numbers 0, 1, 2 ... in any order; a gap, a repeat, a start above 0 or a header without a
// number refuses the file with one report line.
TEST_F(AircraftCfgFile, HeadersMustNumberTheSectionsFromZero)
{
    struct Case {
        std::vector<std::string> headers;
        bool accepted;
        std::string finding;
    };
    // The number named is the one that breaks the sequence: 0 then 2 names 2 because 1 was due,
    // and 0 twice names 0 for the same reason. The header with a comment reads as 10000 and is
    // reported as having no number, not as a gap.
    const std::vector<Case> cases{
        {{"[fltsim.0]", "[fltsim.1]"}, true, ""},
        {{"[fltsim.1]", "[FLTSIM.0]", "[fltsim.2]"}, true, ""},
        {{"[fltsim.0]", "[fltsim.2]"}, false, "non-consecutive [fltsim.x] numbers at .x=2"},
        {{"[fltsim.0]", "[fltsim.0]"}, false, "non-consecutive [fltsim.x] numbers at .x=0"},
        {{"[fltsim.1]"}, false, "non-consecutive [fltsim.x] numbers at .x=1"},
        {{"[fltsim.0]", "[fltsim.1] // copy"}, false, "a [fltsim.] section without a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headers.back());
        // Reports gather over calls, so without this reset a refused row would also find the lines
        // of the rows before it.
        gf_resetScanState();
        std::vector<std::string> lines{"[GENERAL]", "icao_type_designator = B738"};
        for (const std::string& header : c.headers)
            lines.insert(lines.end(), {header, "title = x"});
        EXPECT_EQ(gf_checkFltsimNumbering(lines, cfg), c.accepted);
        if (c.accepted)
            EXPECT_THAT(scanReports.InvalidAircraftCfgFiles.lines, IsEmpty());
        else
            EXPECT_THAT(scanReports.InvalidAircraftCfgFiles.lines,
                        ElementsAre(cfg.string() + " contains " + c.finding));
        EXPECT_THAT(scanReports.AircraftCfgWithNoFltsimSection.lines, IsEmpty());
    }
}

TEST_F(AircraftCfgFile, AFileWithoutHeadersIsListedAndANumberBeyond32BitsIsLogged)
{
    EXPECT_TRUE(gf_checkFltsimNumbering({"[GENERAL]", "//[fltsim.0]", "title = x"}, cfg));
    EXPECT_THAT(scanReports.AircraftCfgWithNoFltsimSection.lines, ElementsAre(cfg.string()));

    // 12345678901 is above 4294967295, so it fits no 32-bit integer. The file is refused, but the
    // finding goes to the log and not to the report of invalid files.
    EXPECT_FALSE(gf_checkFltsimNumbering({"[fltsim.0]", "[fltsim.12345678901]"}, cfg));
    EXPECT_THAT(scanReports.InvalidAircraftCfgFiles.lines, IsEmpty());
    EXPECT_THAT(closedLog(), HasSubstr("===> fltsim num [fltsim.12345678901] incorrect\r\n"));
}

TEST_F(AircraftCfgFile, UnknownCodesArePaddedAndNeverCut)
{
    // The airline column is 12 characters wide and the type column 16, with a blank after it: KLMQ
    // gets 8 blanks of padding, while the 14 characters of the second code push the rest to the
    // right.
    gf_addInvalidAirlineLine("KLMQ", cfg, "[fltsim.3]");
    gf_addInvalidAirlineLine("FOURTEEN-CHARS", cfg, "[fltsim.4]");
    gf_addInvalidModelLine("B7X7", cfg);
    EXPECT_THAT(scanReports.InvalidAirlineCodes.lines,
                ElementsAre("KLMQ         in " + cfg.string() + " [fltsim.3]",
                            "FOURTEEN-CHARS in " + cfg.string() + " [fltsim.4]"));
    EXPECT_THAT(scanReports.InvalidAircraftCodes.lines,
                ElementsAre("B7X7             in " + cfg.string()));
}

// The designator first, then a default aircraft's container; a listed wrong type is fixed once
// per file, an unknown one reported; two add-on airliners have no model line on purpose.
TEST_F(AircraftCfgFile, TheModelOfAFile)
{
    struct Case {
        const char* label;
        std::string path;
        std::vector<std::string> lines;
        std::string model;
    };
    const std::string a320Container = "base_container = \"..\\Asobo_A320_NEO\"";
    // The first row puts the container line ahead of the designator, so B738 shows that the kind
    // of line decides and not its place. In the second row a container outside the table is passed
    // over and the next one gives A20N.
    const std::vector<Case> cases{
        {"designator before container", cfg.string(),
         {"[fltsim.0]", a320Container, "[GENERAL]", "icao_type_designator = \"B738\""}, "B738"},
        {"the default aircraft's type", cfg.string(), {"base_container = \"..\\Other\"",
          a320Container}, "A20N"},
        {"a fixed type", cfg.string(),
         {"icao_type_designator = b7m8", "icao_type_designator = B7M8"}, "B38M"},
        {"an unknown type", cfg.string(), {"icao_type_designator = B7X7"}, ""},
        {"a container outside the table", cfg.string(), {"base_container = \"..\\Other\""}, ""},
        {"an add-on without model line", "Community/pmdg-aircraft-737/aircraft.cfg",
         {"title = PMDG"}, ""},
    };
    // No reset between the rows: the checks after the loop look at the reports of all six
    // together, so a row that reported something unexpected would show up there.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(gf_modelOfFile(c.path, c.lines), c.model);
    }
    EXPECT_THAT(scanReports.Fixes.lines,
                ElementsAre("Model fix: B7M8 found in " + cfg.string() + " changed into B38M"));
    EXPECT_THAT(scanReports.InvalidAircraftCodes.lines,
                ElementsAre("B7X7             in " + cfg.string()));
    EXPECT_THAT(scanReports.InvalidAircraftCfgFiles.lines,
                ElementsAre("Line icao_type_designator= is missing in [General] section of " +
                            cfg.string()));
}

TEST_F(AircraftCfgFile, TheModelOfAnIvaoFileIsItsFolder)
{
    // The four characters after IVAO_ are the type, so the rest of B738WLfa is dropped. The next
    // call shows that backslashes and other case in the path make no difference.
    EXPECT_EQ(gf_ivaoModel("x/IVAO_MTL/SimObjects/Airplanes/IVAO_B738WLfa/aircraft.cfg"), "B738");
    EXPECT_EQ(gf_ivaoModel("x\\ivao_x-csl\\simobjects\\airplanes\\IVAO_A320\\AIRCRAFT.CFG"),
              "A320");
    EXPECT_THAT(scanReports.InvalidAircraftCodes.lines, IsEmpty());
    const std::string other = "x/IVAO_MTL/SimObjects/Airplanes/B738/aircraft.cfg";
    EXPECT_EQ(gf_ivaoModel(other), "");
    // Without the IVAO_ prefix there is no code to name, and the report line carries two blanks
    // padded to 16.
    EXPECT_THAT(scanReports.InvalidAircraftCodes.lines,
                ElementsAre(fmt::format("{:16} in {}", "  ", other)));
}

// A livery with a registration takes cargo flag, airline (its operator first) and type of the
// database's record, found also under another spelling of the registration.
TEST_F(AircraftCfgFile, TheDatabaseCorrectsALiveryWithARegistration)
{
    // PHBXA reaches the record of PH-BXA, which has KLM, B738, no operator and no cargo flag. All
    // three fields differ from the livery, and with the operator empty the owner gives the
    // airline.
    Livery undashed(1, "TRA", "B737", true, "Transavia", "PHBXA", false);
    gf_applyDbaseToLivery(undashed);
    EXPECT_EQ(undashed.airline, "KLM");
    EXPECT_EQ(undashed.type, "B738");
    EXPECT_FALSE(undashed.cargo);

    Livery operated(1, "KLM", "B738", false, "KLM for Transavia", "PH-BXB", false);
    gf_applyDbaseToLivery(operated);
    EXPECT_EQ(operated.airline, "TRA") << "the operator wins over the owner";

    // Three liveries that must add no conversion: one equal to its record, one whose registration
    // is not in the database and one without a registration.
    Livery agreeing(1, "MPH", "B744", true, "Martinair", "PH-MPS", false);
    Livery unknown(1, "KLM", "B744", true, "KLM", "PH-XXX", false);
    Livery without(1, "KLM", "B744", true, "KLM", "", false);
    for (Livery* livery : {&agreeing, &unknown, &without})
        gf_applyDbaseToLivery(*livery);
    EXPECT_EQ(unknown.type, "B744");

    const std::string title = fmt::format("{:80}", "Transavia");
    // Conversions are listed in the order cargo, airline, type, with the title padded to 80
    // characters. ElementsAre also proves that the last three liveries added nothing.
    EXPECT_THAT(scanReports.AirlineModelConversions,
                ElementsAre(title + " PHBXA cargo true => false", title + " PHBXA airl TRA => KLM",
                            title + " PHBXA model B737 => B738",
                            fmt::format("{:80} PH-BXB airl KLM => TRA", "KLM for Transavia")));
}

} // namespace
