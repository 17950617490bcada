/*
 * Turns the lines of one [fltsim.N] section into liveries. Every line is offered to the key
 * readers in a fixed order, and what they find collects in a Section; a repeated key refuses the
 * whole section. Once the lines are read, the title and airline code are checked, and only then
 * are liveries made, so a section refused earlier claims no title in usedTitles. An ordinary
 * section gives one livery per distinct airline code, an IVAO section at most one, with the code
 * taken from its title. Most refusals leave a line in the report lists, which scan workers share.
 */
#include "liveries/section_processing.h"

#include "foundation/log.h"
#include "foundation/text_utils.h"
#include "liveries/aircraft_cfg.h"
#include "liveries/scan_state.h"
#include "refdata/dbase.h"
#include "refdata/dbase_queries.h"
#include "settings/settings_keys.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <exception>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include <fmt/format.h>

namespace {

namespace fs = std::filesystem;

// Compared with size(), which counts bytes: a character stored in several bytes uses up several of
// the 12.
constexpr std::size_t longestRegistration = 12;
constexpr std::size_t airlineCodeLength = 3;

// What one section has given so far, and where it stands.
struct Section {
    Section(int32_t number, const std::vector<std::string>& lines, const std::string& type,
            const fs::path& file, const fs::path& fileFolder)
        : folderNumber(number), model(type), aircraftCfg(file), folder(fileFolder.string()),
          header(lines.empty() ? std::string() : lines.front())
    {
    }

    int32_t folderNumber;
    // This and aircraftCfg refer to the caller's objects, so a Section must not outlive the call
    // that made it.
    const std::string& model;
    const fs::path& aircraftCfg;
    std::string folder; // the aircraft.cfg's folder, as the report lines show it
    std::string header; // the section's [fltsim.N] line
    // For this and the next three fields, empty also means "not read yet": the repeated-key tests
    // rely on it, so a key that gave an empty value may still be followed by another.
    std::string title;
    std::string codes; // the icao_airline value
    std::string parkingTypes;
    std::string registration;
    std::string texture;   // IVAO models only
    // One title may serve several airline codes. Only the first livery claims it; with the flag
    // still set, the second would be refused as a repeat of the first.
    bool firstCode = true; // the next livery registers its title in usedTitles
    std::list<Livery> liveries;
};

// Shortens the caller's own vector. "title=A", "", "// end" becomes just "title=A"; empty lines
// and comments further up stay.
void lf_dropTrailingLines(std::vector<std::string>& lines)
{
    while (!lines.empty() && (lines.back().empty() || lines.back().starts_with("//")))
        lines.pop_back();
}

void lf_reportSection(const Section& section, std::string_view finding)
{
    gf_addIncompleteSectionLine(fmt::format("{} {} {}", section.folder, section.header, finding));
}

// Liveries of two add-on airliners and, while SUPPRESS_STUB is on, stub liveries are not used.
bool lf_isSkippedTitle(const std::string& title)
{
    // The first two texts count anywhere in the title, "-STUB" only at its end; all three are
    // case-sensitive.
    return title.find("FenixA320") != title.npos || title.find("PMDG 737") != title.npos ||
           (SUPPRESS_STUB.current && title.ends_with("-STUB"));
}

bool lf_isDontUseTitle(const std::string& title)
{
    // The whole title must match exactly, so callers pass it trimmed.
    return std::find(dontUseTitles.begin(), dontUseTitles.end(), title) != dontUseTitles.end();
}

bool lf_hasWildCard(const std::string& item, const std::string& title)
{
    if (item.find('*') == item.npos)
        return false;
    gf_logWarning(
        fmt::format("{} {} wild cards no longer supported, atc_id skipped ", title, item));
    return true;
}

// The one registration of an atc_id value (cut before its first ';'); empty after a logged
// refusal or when the value names several.
std::string lf_sectionRegistration(const std::string& value, const std::string& title)
{
    // Without a ';' find gives npos and substr keeps the whole value. "REG1;old" becomes "REG1".
    const std::string cut = value.substr(0, value.find(';'));
    const std::vector<std::string> items = gf_splitComma(cut);
    if (items.empty()) {
        gf_log(fmt::format("invalid atc_id={} ==> in: {}", cut, title));
        return {};
    }
    // One bad item refuses the whole value, even when the others are usable.
    for (const std::string& item : items) {
        if (item.empty()) {
            gf_log(fmt::format("empty regcode in {} {}", title, cut));
            return {};
        }
        if (item.size() > longestRegistration) {
            gf_log(fmt::format(
                "regcode: {}, has more than 12 chars or contains UTF16 chars in \"{}\"?", item,
                title));
            return {};
        }
        if (lf_hasWildCard(item, title))
            return {};
    }
    // "REG1,REG2" passes the checks but gives no registration, as it cannot be told which of the
    // two belongs to the livery.
    return items.size() == 1 ? items.front() : std::string();
}

// The same for an IVAO model, whose value is not cut at ';'.
std::string lf_ivaoRegistration(const std::string& value, const std::string& title)
{
    const std::vector<std::string> items = gf_splitComma(value);
    for (const std::string& item : items) {
        if (item.empty()) {
            gf_log(fmt::format(" empty regcode in: {}", value));
            return {};
        }
        if (item.size() > longestRegistration) {
            gf_log(fmt::format("regcode: {}, has more than 12 chars in title: {}", item, title));
            return {};
        }
        // G-BAFM is dropped without a log line, unlike the other refusals here.
        if (lf_hasWildCard(item, title) || item == "G-BAFM")
            return {};
    }
    return items.size() == 1 ? items.front() : std::string();
}

// The outcome of one line: read on, or the whole section refused.
enum class LineOutcome { readOn, refused };

// Title lines: the first one sets the title (a title empty after trimming leaves the key open),
// any further one refuses the section. Empty when the line is no title line.
std::optional<LineOutcome> lf_titleLine(Section& section, const std::string& line, bool ivao)
{
    std::string title;
    // No value means "not my key" and lets the next reader try the line; either outcome ends its
    // treatment.
    if (!gf_readTitle(line, title))
        return std::nullopt;
    if (!section.title.empty()) {
        lf_reportSection(section, "has more than one title key");
        return LineOutcome::refused;
    }
    section.title = gf_trim(title);
    if (ivao && section.title.size() != title.size())
        gf_log(fmt::format("removed spaces around title \"{}\" --> \"{}\"", title, section.title));
    // Refused without a report line, since the section itself has no error.
    if (!ivao && lf_isSkippedTitle(section.title))
        return LineOutcome::refused;
    return LineOutcome::readOn;
}

std::optional<LineOutcome> lf_airlineLine(Section& section, const std::string& line)
{
    if (!section.codes.empty()) {
        // Once codes are known, the bare occurrence of the key name in a line counts as a second
        // key; its value is not read.
        if (line.find("icao_airline") == line.npos)
            return std::nullopt;
        lf_reportSection(section, std::string("has more than one ") + "icao_airline" + " key");
        return LineOutcome::refused;
    }
    if (!gf_readAirlineCodes(line, section.codes))
        return std::nullopt;
    gf_normalizeCommaList(section.codes);
    return LineOutcome::readOn;
}

std::optional<LineOutcome> lf_parkingTypesLine(Section& section, const std::string& line)
{
    if (!section.parkingTypes.empty()) {
        if (!gf_hasParkingTypesKey(line))
            return std::nullopt;
        lf_reportSection(section, "has more than one atc_parking_types key");
        return LineOutcome::refused;
    }
    if (!gf_readParkingTypes(line, section.parkingTypes))
        return std::nullopt;
    gf_normalizeCommaList(section.parkingTypes);
    // lf_isCargo searches for capitals only; this makes it find "Ramp_Cargo" as well.
    section.parkingTypes = gf_upperAscii(std::move(section.parkingTypes));
    return LineOutcome::readOn;
}

std::optional<LineOutcome> lf_atcIdLine(Section& section, const std::string& line, bool ivao)
{
    // A refused registration leaves the field empty, so a later atc_id line is then read like a
    // first one.
    if (!section.registration.empty()) {
        if (!gf_hasAtcIdKey(line))
            return std::nullopt;
        gf_addIncompleteSectionLine(fmt::format("{}, {}, has more than one atc_id key",
                                                section.folder, section.header));
        return LineOutcome::refused;
    }
    std::string value;
    if (!gf_readAtcId(line, value))
        return std::nullopt;
    section.registration = ivao ? lf_ivaoRegistration(value, section.title)
                                : lf_sectionRegistration(value, section.title);
    return LineOutcome::readOn;
}

// The keys in the order they are tested; the first that applies ends the line's treatment.
LineOutcome lf_sectionLine(Section& section, const std::string& line)
{
    // The title comes first, so a title that happens to contain another key's name is not taken
    // for that key.
    if (const auto outcome = lf_titleLine(section, line, false))
        return *outcome;
    if (const auto outcome = lf_airlineLine(section, line))
        return *outcome;
    if (const auto outcome = lf_parkingTypesLine(section, line))
        return *outcome;
    // A line that no reader knows is skipped, not refused.
    return lf_atcIdLine(section, line, false).value_or(LineOutcome::readOn);
}

// An IVAO model's section has no icao_airline key; its first texture line names the folder of
// its textures.
LineOutcome lf_ivaoSectionLine(Section& section, const std::string& line)
{
    if (const auto outcome = lf_titleLine(section, line, true))
        return *outcome;
    if (const auto outcome = lf_parkingTypesLine(section, line))
        return *outcome;
    if (const auto outcome = lf_atcIdLine(section, line, true))
        return *outcome;
    // Reached only by lines that no other reader took, and only until a texture is known.
    if (section.texture.empty())
        gf_readTexture(line, section.texture);
    return LineOutcome::readOn;
}

bool lf_isCargo(const std::string& parkingTypes)
{
    // "RAMP_CARGO" is cargo, but "GATE_MEDIUM,RAMP_CARGO" is not: an aircraft that also parks at
    // gates counts as a passenger one.
    return parkingTypes.find("CARGO") != parkingTypes.npos &&
           parkingTypes.find("GATE") == parkingTypes.npos;
}

void lf_addSectionLivery(Section& section, std::string code)
{
    // Replaced before the airline check, so a code listed in PVT_fixes is reported as a fix and
    // not as invalid.
    if (dbase.PVT_fixes.contains(code)) {
        gf_addFixLine(fmt::format("Airl Fix: {} found in {} changed into {}", code,
                                  section.aircraftCfg.string(), "PVT"));
        code = "PVT";
    }
    // "ABCX" and "ABCC" both become "ABC". Another fourth letter, as in "ABCD", stays and is
    // looked up as it is.
    if (code.size() == airlineCodeLength + 1 && (code.back() == 'X' || code.back() == 'C'))
        code.resize(airlineCodeLength);
    if (!gf_isKnownAirline(code)) {
        // firstCode is still set here, so the next valid code claims the title in place of this
        // one.
        gf_addInvalidAirlineLine(code, section.aircraftCfg, section.header);
        return;
    }
    // Clears the section's own field, so codes handled after this one have no registration either.
    if (code == "ZZZ")
        section.registration.clear();
    Livery livery(section.folderNumber, code, section.model, lf_isCargo(section.parkingTypes),
                  section.title, section.registration, section.firstCode);
    // The constructor reports a title that is already taken by leaving the airline empty.
    // firstCode stays set, so each further code of the section meets the same refusal and adds its
    // own line.
    if (livery.airline.empty()) {
        lf_reportSection(section, fmt::format("title \"{}\" already exists", section.title));
        return;
    }
    section.liveries.push_back(std::move(livery));
    section.firstCode = false;
}

// Private aircraft need no airline code: only airliners and business jets must name one.
bool lf_needsAirlineCode(const std::string& model)
{
    const AircraftCategory category = gf_aircraftCategory(model);
    return category == AircraftCategory::BUZJETS || category == AircraftCategory::LARGE ||
           category == AircraftCategory::HEAVY;
}

std::list<Livery> lf_sectionLiveries(int32_t folderNumber, std::vector<std::string>& lines,
                                     const std::string& model, const fs::path& aircraftCfg,
                                     const fs::path& folder)
{
    lf_dropTrailingLines(lines);
    Section section(folderNumber, lines, model, aircraftCfg, folder);
    for (const std::string& line : lines) {
        if (lf_sectionLine(section, line) == LineOutcome::refused)
            return {};
    }
    // Has to precede the test for empty codes below, which then concerns only the models that must
    // name an airline.
    if (section.codes.empty() && !lf_needsAirlineCode(model))
        section.codes = "PVT";
    if (section.title.empty()) {
        lf_reportSection(section, "misses title");
        return {};
    }
    // Tested only now because the title may stand on any line of the section; the skip is not
    // reported.
    if (lf_isDontUseTitle(section.title))
        return {};
    if (section.codes.empty()) {
        lf_reportSection(section, std::string("empty ") + "icao_airline=");
        return {};
    }
    // Each code is used once: "XYZ,ABC,XYZ" gives ABC and XYZ. A repeated code would otherwise
    // make a second, identical livery.
    std::list<std::string> codes = gf_splitCommaList(section.codes);
    codes.sort();
    codes.unique();
    for (std::string& code : codes)
        lf_addSectionLivery(section, std::move(code));
    // A member is not moved by a plain return; without std::move the list would be copied.
    return std::move(section.liveries);
}

// The texture folder of an IVAO section must exist.
bool lf_hasTextureFolder(const Section& section, const fs::path& folder)
{
    const fs::path textures = folder / ("texture." + section.texture);
    std::error_code error;
    const fs::file_status status = fs::status(textures, error);
    // A missing folder may set the error code too, but that is a finding about the section and is
    // reported below. Other failures, such as denied access, say nothing about the folder and are
    // thrown.
    if (error && status.type() != fs::file_type::not_found)
        throw fs::filesystem_error("status", textures, error);
    if (fs::is_directory(status))
        return true;
    gf_addIncompleteSectionLine(
        fmt::format("{} {} does not exist", textures.string(), section.header));
    return false;
}

bool lf_isWordCharacter(char c)
{
    // The cast matters: std::isalnum is undefined for the negative values that a plain char may
    // have.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The airline code of an IVAO title: the model and suffix (case ignored), blanks, then three
// word characters, as written; empty when the title is not of that form.
std::string lf_ivaoTitleAirline(const std::string& title, const std::string& prefix)
{
    // With the prefix "B738W", the title "b738w ABC Blue" gives "ABC".
    if (title.size() < prefix.size() || gf_upperAscii(title.substr(0, prefix.size())) !=
                                            gf_upperAscii(prefix))
        return {};
    std::size_t at = prefix.size();
    while (at < title.size() && std::isspace(static_cast<unsigned char>(title[at])))
        ++at;
    // at never exceeds the title's length, so the subtraction cannot wrap, and the length test
    // keeps the range below inside the title. "B738 AB" fails it. Blanks are optional: "B738ABC"
    // gives "ABC" too.
    if (title.size() - at < airlineCodeLength ||
        !std::all_of(title.begin() + static_cast<std::ptrdiff_t>(at),
                     title.begin() + static_cast<std::ptrdiff_t>(at + airlineCodeLength),
                     lf_isWordCharacter))
        return {};
    // The rest is any text on the same line.
    if (title.find_first_of("\r\n", at) != title.npos)
        return {};
    return title.substr(at, airlineCodeLength);
}

// Models with winglets or another engine carry a "W" between the type and the airline code.
std::string lf_ivaoSuffix(const std::string& folder)
{
    // Without the "W", the prefix "B738" would leave "W ABC" of the title "B738W ABC", and the
    // blank in its first three characters would make the code empty. The names are searched in the
    // whole folder path, with case.
    static constexpr std::array<std::string_view, 5> wingletFolders{
        "IVAO_B738WLfa", "IVAO_B739WLfa", "IVAO_A320wCFM", "IVAO_A320wIAE", "IVAO_A319fIAEw"};
    for (const std::string_view name : wingletFolders)
        if (folder.find(name) != folder.npos)
            return "W";
    return {};
}

} // namespace

std::list<Livery> gf_procesFltSimSection(int32_t folderNumber, std::vector<std::string>& lines,
                                         const std::string& model, const fs::path& aircraftCfg,
                                         const fs::path& folder)
{
    // Adds the file's name to the log, which the exception itself may lack; the plain throw passes
    // on the same exception with its type.
    try {
        return lf_sectionLiveries(folderNumber, lines, model, aircraftCfg, folder);
    } catch (const std::exception& failure) {
        gf_log(fmt::format("exception in lf_procesFltSimSection: {}, file: {}", failure.what(),
                           aircraftCfg.string()));
        throw;
    }
}

Livery gf_procesIvaoFltSimSection(int32_t folderNumber, std::vector<std::string>& lines,
                                  const std::string& model, const fs::path& aircraftCfg,
                                  const fs::path& folder)
{
    const std::string suffix = lf_ivaoSuffix(folder.string());
    lf_dropTrailingLines(lines);
    Section section(folderNumber, lines, model, aircraftCfg, folder);
    // As in an ordinary section, a refusal drops all that was read; here the caller gets a default
    // Livery in place of an empty list.
    for (const std::string& line : lines) {
        if (lf_ivaoSectionLine(section, line) == LineOutcome::refused)
            return {};
    }
    // Comes before the title test, so a section that lacks both is reported for its texture folder
    // only.
    if (!lf_hasTextureFolder(section, folder))
        return {};
    if (section.title.empty()) {
        lf_reportSection(section, "misses title");
        return {};
    }
    if (lf_isDontUseTitle(section.title))
        return {};
    const std::string code = lf_ivaoTitleAirline(section.title, model + suffix);
    if (code.empty()) {
        lf_reportSection(section, "misses airlinecode in title");
        return {};
    }
    if (!gf_isKnownAirline(code)) {
        gf_addInvalidAirlineLine(code, aircraftCfg, section.header);
        return {};
    }
    if (code == "ZZZ")
        section.registration.clear();
    // The only livery of its section, so it always claims the title. Cargo is always false:
    // parking types read here serve just the test for a repeated key.
    Livery livery(folderNumber, code, model, false, section.title, section.registration, true);
    // The livery is returned even so; its empty airline tells the caller that it cannot be used.
    if (livery.airline.empty())
        lf_reportSection(section, "title already exists: " + section.title);
    return livery;
}
