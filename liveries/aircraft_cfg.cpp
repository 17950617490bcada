/*
 * Pulls single values out of aircraft.cfg lines with regular expressions and checks how the file
 * numbers its [fltsim.N] sections. A reader first takes the value of its key and then the quoted
 * text in it, and some readers treat a line of another key differently from their own key with
 * empty quotes. Outputs passed by reference change only when a usable value was found, so a
 * caller's earlier text survives all other lines. The numbering check collects the header numbers,
 * sorts them and counts up from 0, and puts what it finds into the shared scan reports.
 */
#include "liveries/aircraft_cfg.h"

#include "foundation/log.h"
#include "foundation/text_utils.h"
#include "liveries/default_aircraft_types.h"
#include "liveries/livery.h"
#include "liveries/scan_state.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <regex>
#include <system_error>

#include <fmt/format.h>

namespace {

// Compiled once: std::regex objects may be matched from several threads at once.
const std::regex titlePattern = gf_keyPattern(R"(\s*(title)\s*=\s*(.*\S)\s*)");
// In these patterns the first group is the key and the second the value. The value must end in a
// non-blank character, which leaves trailing blanks outside it and means that a key with nothing
// after the equals sign does not match.
const std::regex texturePattern = gf_keyPattern(R"(\s*(texture)\s*=\s*(.*\S)\s*)");
const std::regex baseContainerPattern =
    gf_keyPattern(R"(\s*(base_container)\s*=\s*(.*\S)\s*)");
const std::regex typeDesignatorPattern =
    gf_keyPattern(R"(\s*(icao_type_designator)\s*=\s*(.*\S)\s*)");
const std::regex atcIdPattern = gf_keyPattern(R"(\s*(atc_id)\s*=\s*(.*\S)\s*)");
const std::regex airlinePattern = gf_keyPattern(R"(\s*(icao_airline)\s*=\s*(.*\S)\s*)");
const std::regex parkingTypesPattern =
    gf_keyPattern(R"(\s*(atc_parking_types)\s*=\s*(.*\S)\s*)");
// The digits are the second group, as the values are above, so gf_keyValue can read a header too.
const std::regex headerPattern = gf_keyPattern(R"(\s*(\[fltsim\.)(\d+)\]\s*)");

constexpr std::size_t containerPrefixLength = 3; // the "..\" before a container's name
constexpr std::size_t typeDesignatorLength = 4;
constexpr std::size_t shortestAtcId = 5;
// Stands for a header whose number cannot be read.
constexpr std::string_view headerWithoutNumber = "10000";
constexpr int32_t headerWithoutNumberValue = 10000;

// The quoted text of the key's value; empty when the line is no line of that key.
std::string lf_quotedValue(const std::string& line, const std::regex& pattern)
{
    const std::string value = gf_keyValue(line, pattern);
    return value.empty() ? value : gf_quotedText(value);
}

// True, and the output set, when the line is one of the key with a non-empty quoted text.
bool lf_takeQuotedValue(const std::string& line, const std::regex& pattern, std::string& output)
{
    // Another key, an empty value and empty quotes all come out as an empty text here and are not
    // told apart.
    std::string quoted = lf_quotedValue(line, pattern);
    if (quoted.empty())
        return false;
    output = std::move(quoted);
    return true;
}

// The numbers of the file's headers; nullopt after the warning for one beyond 32 bits.
std::optional<std::vector<int32_t>> lf_headerNumbers(const std::vector<std::string>& lines)
{
    std::vector<int32_t> numbers;
    for (const std::string& line : lines) {
        const std::string digits = gf_fltsimNumber(line);
        if (digits.empty())
            continue;
        int32_t number = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // The pattern lets only digits through, so what fails here is a number too large for
        // int32_t, above 2147483647. One such header gives up the whole file.
        if (error != std::errc() || end != digits.data() + digits.size()) {
            gf_logWarning(fmt::format("fltsim num {} incorrect", line));
            return std::nullopt;
        }
        numbers.push_back(number);
    }
    return numbers;
}

} // namespace

bool gf_readTitle(const std::string& line, std::string& title)
{
    const std::string value = gf_keyValue(line, titlePattern);
    // The test is on the raw value: title="" still holds two quote characters, so it counts as a
    // title line and returns true while the title stays as it was.
    if (value.empty())
        return false;
    if (std::string quoted = gf_quotedText(value); !quoted.empty())
        title = std::move(quoted);
    return true;
}

bool gf_readTexture(const std::string& line, std::string& texture)
{
    return lf_takeQuotedValue(line, texturePattern, texture);
}

std::string gf_readBaseContainer(const std::string& line)
{
    const std::string value = gf_keyValue(line, baseContainerPattern);
    if (value.empty())
        return {};
    // A text of exactly three characters leaves an empty container name.
    const std::string container = gf_quotedText(value).substr(containerPrefixLength);
    const auto found = defaultAircraftTypes.find(container);
    return found == defaultAircraftTypes.end() ? std::string() : gf_upperAscii(found->second);
}

std::string gf_readTypeDesignator(const std::string& line)
{
    // For a line of another key the text is empty, and substr from position 0 of an empty string
    // is allowed. "b738x" gives "B738".
    return gf_upperAscii(
        lf_quotedValue(line, typeDesignatorPattern).substr(0, typeDesignatorLength));
}

bool gf_readAtcId(const std::string& line, std::string& atcId)
{
    std::string quoted = lf_quotedValue(line, atcIdPattern);
    // A line of another key has size 0 and is refused by the same test; a refused line leaves
    // atcId unchanged.
    if (quoted.size() < shortestAtcId)
        return false;
    atcId = std::move(quoted);
    return true;
}

bool gf_readAirlineCodes(const std::string& line, std::string& codes)
{
    const std::string value = gf_keyValue(line, airlinePattern);
    if (value.empty())
        return false;
    const std::string quoted = gf_quotedText(value);
    // Empty quotes reach this point because their raw value is not empty; they mean the generic
    // code, while a line of another key has already returned false.
    codes = quoted.empty() || quoted == "ZZZZ" ? std::string("ZZZ") : gf_upperAscii(quoted);
    return true;
}

bool gf_readParkingTypes(const std::string& line, std::string& types)
{
    return lf_takeQuotedValue(line, parkingTypesPattern, types);
}

// The equals sign must follow the key directly, whereas atcIdPattern also allows blanks before it.
bool gf_hasAtcIdKey(std::string_view line) { return line.find("atc_id=") != line.npos; }

bool gf_hasParkingTypesKey(std::string_view line)
{
    return line.find("atc_parking_types") != line.npos;
}

std::string gf_fltsimNumber(const std::string& line)
{
    if (line.starts_with("//"))
        return {};
    if (std::string digits = gf_keyValue(line, headerPattern); !digits.empty())
        return digits;
    // "[fltsim.]" has no digits for the pattern and ends up here, with a number that the numbering
    // check recognises.
    if (line.find("[fltsim.") != line.npos || line.find("[FLTSIM.") != line.npos)
        return std::string(headerWithoutNumber);
    return {};
}

bool gf_checkFltsimNumbering(const std::vector<std::string>& lines,
                             const std::filesystem::path& aircraftCfg)
{
    std::optional<std::vector<int32_t>> numbers = lf_headerNumbers(lines);
    // The warning is already logged, and nothing is added to the reports.
    if (!numbers)
        return false;
    if (numbers->empty()) {
        scanReports.AircraftCfgWithNoFltsimSection.append(aircraftCfg.string());
        return true;
    }
    std::sort(numbers->begin(), numbers->end());
    // expected is the number the next section must have. With 0, 1, 3 it has reached 2 when 3
    // comes, and .x=3 is reported; with 0, 1, 1 the second 1 is reported, so duplicates fail as
    // well.
    int32_t expected = 0;
    for (const int32_t number : *numbers) {
        if (number == expected) {
            ++expected;
            continue;
        }
        const std::string finding =
            number == headerWithoutNumberValue
                ? std::string("a [fltsim.] section without a number")
                : fmt::format("non-consecutive [fltsim.x] numbers at .x={}", number);
        gf_addInvalidCfgFileLine(aircraftCfg.string() + " contains " + finding);
        return false;
    }
    return true;
}

void gf_addInvalidAirlineLine(std::string_view code, const std::filesystem::path& aircraftCfg,
                              std::string_view header)
{
    // This calls the overload that takes one finished line, not itself. The width is a minimum: a
    // longer code is not cut.
    gf_addInvalidAirlineLine(fmt::format("{:12} in {} ", code, aircraftCfg.string()) +
                             std::string(header));
}

void gf_addInvalidModelLine(std::string_view code, const std::filesystem::path& aircraftCfg)
{
    gf_addInvalidModelLine(fmt::format("{:16} in {}", code, aircraftCfg.string()));
}
