/*
 * Handles the airports that a scan worker finds in a BGL file and decides for each whether a link
 * to the archive is enough or an airport file has to be generated. Both entry points fill a
 * ParkAirport and pass it to lf_linkToArchive, which detects the publisher and tries the archive
 * under linkMutex. gf_readBglAirport then reads the stands and generates a file where there is no
 * link or the archive has fewer stands. gf_notRecognisedAirport first has to work out a code, and
 * writes a note when no link results. Success is passed on through airportScanSucceeded, which the
 * scan returns at its end.
 */
#include "airportdata/addon_airport_files.h"

#include "airportdata/addon_publisher.h"
#include "airportdata/airport_file.h"
#include "airportdata/airport_lookup.h"
#include "airportdata/scan_log.h"
#include "airportdata/scan_written_files.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/text_files.h"
#include "foundation/text_utils.h"
#include "foundation/window_state.h"
#include "refdata/airport_directory.h"
#include "refdata/dbase.h"
#include "settings/settings_keys.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include <fmt/format.h>

namespace fs = std::filesystem;

std::mutex linkMutex;
std::atomic<bool> airportScanSucceeded{false};

namespace {

constexpr std::string_view warningPrefix = "===> ";
constexpr std::size_t icaoLength = 4;

// Zero counts as singular here, so a count of 0 or 1 adds nothing and 2 adds the "s".
std::string lf_plural(std::size_t count) { return count >= 2 ? "s" : ""; }

std::string lf_linkText(const std::string& reference) { return reference + "\r\n"; }

std::optional<std::string> lf_simaddonArchiveReference(const std::string& icao)
{
    if (dbase.simaddons20.contains(icao))
        return "archive/simaddon/" + icao + ".xml";
    gf_addScanLogLine(fmt::format("{} does not exist as simaddon", icao));
    return std::nullopt;
}

// The archived count of the caller stays 0 on this branch, since the simaddon list is asked only
// whether it contains the code. gf_readBglAirport therefore leaves this publisher out of its stand
// comparison.
bool lf_linkSimaddonAirport(const std::string& icao)
{
    const std::optional<std::string> reference = lf_simaddonArchiveReference(icao);
    if (!reference)
        return false;
    gf_writeScanFile(paths::mySimaddon, icao + ".txt", lf_linkText(*reference));
    gf_addScanLogLine(fmt::format("{} airport {} linked to {}", "simaddon", icao, *reference));
    return true;
}

// The entry begins with the code; the archived stand count follows it.
bool lf_archiveEntryMatches(const std::string& publisher, const std::string& icao,
                            int32_t& count, const std::string& entry)
{
    if (!entry.starts_with(icao))
        return false;
    try {
        // The number is what follows the four characters of the code: "EDDF120" gives substr(4) =
        // "120" and a count of 120. An entry without a number, such as "EDDF", makes stoi throw;
        // that is logged, count keeps its value and the entry still matches, so the airport can be
        // linked all the same.
        count = std::stoi(entry.substr(icaoLength));
    } catch (const std::exception& failure) {
        gf_logWarning(fmt::format("{} {} {} {}", publisher, icao, entry, failure.what()));
    }
    return true;
}

// Blanks alone are replaced, so "Blue Sky" becomes "Blue%20Sky"; other characters are copied as
// they are.
std::string lf_encodeBlanks(const std::string& name)
{
    std::string encoded;
    for (const char character : name)
        encoded += character == ' ' ? std::string("%20") : std::string(1, character);
    return encoded;
}

std::optional<std::string> lf_thirdpartyArchiveReference(const std::string& publisher,
                                                         const std::string& icao, int32_t& count)
{
    const std::vector<ThirdPartyList>& lists =
        MSFS_2020.current ? dbase.thirdparties20 : dbase.thirdparties24;
    // The publisher name must match exactly. A list without the airport does not end the search,
    // so a publisher with several lists is tried in each. any_of stops at the first entry that
    // matches, and count comes from that entry.
    for (const ThirdPartyList& list : lists) {
        if (list.publisher != publisher)
            continue;
        const bool listed = std::ranges::any_of(list.airports, [&](const std::string& entry) {
            return lf_archiveEntryMatches(publisher, icao, count, entry);
        });
        if (listed)
            return "archive/thirdparty/" + lf_encodeBlanks(publisher) + "/" + icao + ".xml";
    }
    gf_addScanLogLine(fmt::format("thirdparty {} {} does not exist", publisher, icao));
    return std::nullopt;
}

bool lf_linkThirdpartyAirport(const std::string& publisher, const std::string& icao,
                              int32_t& count)
{
    const std::optional<std::string> reference =
        lf_thirdpartyArchiveReference(publisher, icao, count);
    if (!reference)
        return false;
    // The lookup follows only archive paths it can take apart; a publisher name that cannot be
    // one folder of such a path gets no link.
    if (!gf_parseArchiveReference(*reference)) {
        gf_addScanLogLine(
            fmt::format("{}thirdparty {} {}: no archive path for this publisher name",
                        warningPrefix, publisher, icao));
        return false;
    }
    // The user's own file wins over the archive, and lf_generateAirportFile makes the same test
    // before it writes. At this point count may already hold the archived number although the
    // result is false.
    if (gf_userHasAirportFile(icao))
        return false;
    gf_writeScanFile(paths::myThirdparty, icao + ".txt", lf_linkText(*reference));
    gf_addScanLogLine(fmt::format("thirdparty airport {} linked to {}", icao, *reference));
    return true;
}

// Detects the publisher and writes the link file when the archive holds the airport.
bool lf_linkToArchive(ParkAirport& airport, int32_t& count, const std::string& bglPath)
{
    // Held until the function returns, so detection and link writing happen for one airport at a
    // time. Reading the stands and generating a file come after the return and may overlap with
    // other workers.
    const std::lock_guard lock(linkMutex);
    // Set first because several paths below never reach an archive entry that would give a number,
    // and gf_readBglAirport compares with it even when no link was made.
    count = 0;
    airport.bglPath = bglPath;
    PublisherInfo info = gf_publisherOfAddon(airport.bglPath);
    airport.publisher = std::move(info.publisher);
    airport.manufacturer = std::move(info.manufacturer);
    airport.creator = std::move(info.creator);
    airport.title = std::move(info.title);
    // Without a publisher there is no archive list to search. The fields above are filled in by
    // now, and they are needed later: a generated file and a TBLO note both write the path,
    // manufacturer and creator.
    if (airport.publisher == "unknown")
        return false;
    const bool linked = airport.publisher == "simaddon"
                            ? lf_linkSimaddonAirport(airport.icao)
                            : lf_linkThirdpartyAirport(airport.publisher, airport.icao, count);
    if (linked)
        airportScanSucceeded = true;
    return linked;
}

void lf_logGenerated(const std::string& name, std::size_t stands, int32_t helipads)
{
    std::string line = fmt::format("Generated {}: {} position{}", name, stands, lf_plural(stands));
    if (helipads >= 1)
        line += fmt::format(", of which {} helipad{}", helipads,
                            lf_plural(static_cast<std::size_t>(helipads)));
    gf_addScanLogLine(std::move(line));
}

void lf_generateAirportFile(ParkAirport& airport, int32_t helipads)
{
    // An airport without stands gets neither a file nor a log line.
    if (airport.stands.empty())
        return;
    // Anything but "simaddon" goes to the third-party folder, an "unknown" publisher included.
    const bool simaddon = airport.publisher == "simaddon";
    const fs::path& folder = simaddon ? paths::mySimaddon : paths::myThirdparty;
    const std::string name = airport.icao + ".xml";
    if (!simaddon && gf_userHasAirportFile(airport.icao)) {
        gf_addScanLogLine(fmt::format("{} has a file of your own in {}, not replaced",
                                      airport.icao, folder.string()));
        return;
    }
    lf_logGenerated(name, airport.stands.size(), helipads);
    // Must come before fileText, which writes the stands in the order of the vector. The ids are
    // compared as texts, so "A10" comes before "A2".
    std::ranges::sort(airport.stands, {}, &ParkPos::id);
    if (!fs::exists(folder))
        fs::create_directories(folder);
    // The argument false asks for the generated form, in which the stands are written whole. The
    // success flag is set only when the text could be built and gf_writeScanFile reported success.
    const std::optional<std::string> text = airport.fileText(false);
    if (text && gf_writeScanFile(folder, name, *text))
        airportScanSucceeded = true;
    else
        gf_addScanLogLine(fmt::format("{}Generating {} did not succeed", warningPrefix,
                                      (folder / name).string()));
}

std::string lf_airportName(const std::string& icao)
{
    // An airport that the directory does not name gets an empty name, and the generation goes on
    // with it.
    const auto name = airportDirectory.names.find(icao);
    return name == airportDirectory.names.end() ? std::string() : name->second;
}

// The first airport of the directory (by code) whose code passes the test.
template <typename Test>
std::optional<std::string> lf_firstAirportCode(const Test& test)
{
    // When several codes would pass, the order of the directory decides. gf_isAirportCode is asked
    // first, so the test sees only entries that have the form of a code.
    for (const Airport& airport : airportDirectory.airports) {
        if (gf_isAirportCode(airport.code) && test(airport.code))
            return airport.code;
    }
    return std::nullopt;
}

// Tries three sources in turn and keeps the first code found: the file's stem, the manifest's
// title, the path. The stem has to be the code and nothing else: "eddf.bgl" gives "EDDF" if the
// directory knows it, while "eddf_scenery.bgl" goes on to the manifest.
std::optional<std::string> lf_notRecognisedCode(const fs::path& bglPath)
{
    const std::string path = bglPath.string();
    const std::string stem = gf_upperAscii(bglPath.stem().string());
    if (stem.size() == icaoLength && gf_isAirportCode(stem) && gf_findAirport(stem)) {
        gf_addScanLogLine(
            fmt::format("Not recognised airport has ICAO code \"{}\" as BGL stem", stem));
        return stem;
    }
    // The test of the path further down is reached only when a manifest was found; without one the
    // function ends here.
    const ManifestInfo manifest = gf_searchManifest(path);
    if (!manifest.found)
        return std::nullopt;
    // The title has to begin with the code: "EDDF Frankfurt" can give "EDDF", "Frankfurt EDDF"
    // cannot.
    if (auto code = lf_firstAirportCode(
            [&](const std::string& candidate) { return manifest.title.starts_with(candidate); })) {
        gf_addScanLogLine(fmt::format("Not recognised airport has ICAO \"{}\" in title \"{}\" of "
                                      "manifest",
                                      *code, manifest.title));
        return code;
    }
    if (auto code = lf_firstAirportCode(
            [&](const std::string& candidate) { return gf_pathHasDashedCode(path, candidate); })) {
        gf_addScanLogLine(
            fmt::format("Not recognised airport has ICAO \"{}\" in BGL path \"{}\"", *code, path));
        return code;
    }
    gf_addScanLogLine(
        fmt::format("==================> Not recognised airport lost ... \"{}\"", path));
    return std::nullopt;
}

// Writes two lines of text, the BGL path and then the details. lf_linkToArchive must have run
// before, since it fills in everything used here except the code.
void lf_writeTbloNote(const ParkAirport& airport)
{
    fs::create_directories(paths::tblo);
    TextFileWriter note;
    if (!note.open(paths::tblo / (airport.icao + ".xml")))
        return;
    note.write(fmt::format("{}\n{} by {}, title: {} crea: {} manu: {}", airport.bglPath,
                           airport.icao, airport.publisher, airport.title, airport.creator,
                           airport.manufacturer));
    note.endLine();
}

} // namespace

void gf_readBglAirport(const BglAirportRecord& record, const std::string& bglPath)
{
    ParkAirport airport;
    airport.icao = record.icao();
    int32_t archivedStands = 0;
    const bool linked = lf_linkToArchive(airport, archivedStands, bglPath);
    // For MSFS 2024 a link settles the airport. For MSFS 2020 the stands are read even so, because
    // the add-on may have more of them than the archived file.
    if (!MSFS_2020.current && linked)
        return;
    airport.altitude = record.altitudeFeet();
    airport.airportName = lf_airportName(airport.icao);
    // The stands arrive in airport.stands; the returned number of helipads is used only for the
    // log line.
    const int32_t helipads = record.readStands(airport.airportName, bglPath, airport.stands);
    const std::size_t stands = airport.stands.size();
    // With 120 archived stands, 121 in the BGL lead to a generated file in addition to the link,
    // while 120 or fewer leave the link alone. The cast keeps the comparison signed; compared as
    // unsigned, a negative archived count would turn into a huge number.
    const bool moreThanArchived = static_cast<int64_t>(stands) > archivedStands &&
                                  airport.publisher != "simaddon";
    if (moreThanArchived)
        gf_addScanLogLine(fmt::format("{}{} has {} parkpos while archived one has {}",
                                      warningPrefix, airport.icao, stands, archivedStands));
    if (!linked || moreThanArchived)
        lf_generateAirportFile(airport, helipads);
}

void gf_notRecognisedAirport(const fs::path& bglPath)
{
    gf_addScanLogLine(fmt::format("\n==> Not recognised airport {}", bglPath.string()));
    const std::optional<std::string> code = lf_notRecognisedCode(bglPath);
    if (!code)
        return;
    ParkAirport airport;
    airport.icao = *code;
    int32_t archivedStands = 0;
    if (lf_linkToArchive(airport, archivedStands, bglPath.string()))
        return;
    lf_writeTbloNote(airport);
    gf_addScanLogLine(fmt::format("==> TBLO entry {} created ", airport.icao + ".xml"));
    ++windowState.handedOverAirports;
}

bool gf_pathHasDashedCode(std::string_view path, std::string_view code)
{
    // The dashes on both sides keep a code from matching inside a longer word: for "EDDF",
    // "x-eddf-y" matches and "x-eddfa-y" does not. Since the second try lowers the sought text and
    // not the path, "-Eddf-" is found by neither.
    std::string dashed = "-" + std::string(code) + "-";
    if (path.find(dashed) != std::string_view::npos)
        return true;
    for (char& character : dashed) {
        if (character >= 'A' && character <= 'Z')
            character = static_cast<char>(character - 'A' + 'a');
    }
    return path.find(dashed) != std::string_view::npos;
}
