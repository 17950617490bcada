/*
 * Works out who made an add-on from the path of its BGL file or, failing that, from a
 * manifest.json in the folders around it. gf_publisherOfAddon tries the evidence in a fixed order
 * and stops at the first answer. gf_searchManifest does the file work and turns any std::exception
 * from its helpers into a result whose found is false, which is why those helpers simply throw.
 * Nothing is remembered between calls, so each BGL file starts a new search.
 */
#include "airportdata/addon_publisher.h"

#include "airportdata/scan_log.h"
#include "foundation/text_files.h"
#include "refdata/dbase_queries.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view warningPrefix = "===> ";
constexpr std::size_t manifestLineRoom = 48;

bool lf_isSeparator(char character) { return character == '\\' || character == '/'; }

// ...\Community\PACKAGE of a path that has a Community folder with a package folder in it.
std::optional<fs::path> lf_communityPackageFolder(const std::string& path)
{
    // For "C:\Community\pkg\a.bgl" the word is found at 3, first stops at the separator at 12 and
    // second at the one at 16, so the result is the first 16 characters, "C:\Community\pkg". For
    // "C:\Community\a.bgl" second runs to the end of the path: what follows is a file and not a
    // package folder, so there is no result.
    const std::size_t community = path.find("Community");
    if (community == std::string::npos)
        return std::nullopt;
    std::size_t first = community + 1;
    while (first < path.size() && !lf_isSeparator(path[first]))
        ++first;
    std::size_t second = first + 1;
    while (second < path.size() && !lf_isSeparator(path[second]))
        ++second;
    if (second >= path.size())
        return std::nullopt;
    return fs::path(path.substr(0, second));
}

// manifest.json directly in the folder; the empty path when there is none or no such folder.
fs::path lf_findManifestInFolder(const fs::path& folder)
{
    std::error_code error;
    const fs::file_status status = fs::status(folder, error);
    // A folder that is missing is answered with the empty path; other errors are thrown and end
    // the search.
    if (error && error != std::errc::no_such_file_or_directory &&
        error != std::errc::not_a_directory)
        throw fs::filesystem_error("status", folder, error);
    if (!fs::is_directory(status))
        return {};
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const fs::path& candidate = entry.path();
        // Stem and extension are compared exactly, case included, so "Manifest.JSON" is not taken.
        if (entry.is_regular_file() && candidate.extension() == ".json" &&
            candidate.stem() == "manifest")
            return candidate;
    }
    return {};
}

std::string lf_manifestText(const nlohmann::json& manifest, const char* key)
{
    // A missing or null text counts as empty, as does any text of a document that is not an
    // object. A value of another type, such as a number, makes get throw, and the whole manifest
    // then counts as not found.
    if (!manifest.is_object() || !manifest.contains(key) || manifest.at(key).is_null())
        return "";
    return manifest.at(key).get<std::string>();
}

ManifestInfo lf_readManifest(const fs::path& manifest)
{
    // Checked before reading, so an oversized file is never loaded; one of exactly
    // maxManifestBytes is still accepted.
    if (fs::file_size(manifest) > maxManifestBytes)
        throw std::runtime_error(fmt::format("{} is larger than {} bytes", manifest.string(),
                                             maxManifestBytes));
    TextFileLines file{manifest, {}};
    const std::vector<std::string>* lines = file.readLines(manifestLineRoom);
    // Gives found as false instead of throwing, which lets the way up through the folders go on to
    // the next parent.
    if (lines == nullptr)
        return {};
    std::string text;
    // The lines are joined without their line ends. JSON needs none between its tokens and allows
    // no raw one inside a string.
    for (const std::string& line : *lines)
        text += line;
    // Malformed text throws here, and that ends the search as a whole, not just for this folder.
    const nlohmann::json json = nlohmann::json::parse(text);
    return {lf_manifestText(json, "manufacturer"), lf_manifestText(json, "creator"),
            lf_manifestText(json, "title"), true};
}

// The manifest of the folder, reported when there is one.
std::optional<ManifestInfo> lf_manifestOfFolder(const fs::path& folder)
{
    // No result means that the folder has no manifest; a result with found false means that there
    // is one but its lines could not be read. lf_searchManifest treats the two differently for the
    // Community package.
    const fs::path manifest = lf_findManifestInFolder(folder);
    if (manifest.empty())
        return std::nullopt;
    gf_addScanLogLine(manifest.string() + " found");
    return lf_readManifest(manifest);
}

ManifestInfo lf_searchManifest(const std::string& bglPath)
{
    if (const std::optional<fs::path> package = lf_communityPackageFolder(bglPath)) {
        // A package manifest that cannot be read ends the search.
        if (std::optional<ManifestInfo> info = lf_manifestOfFolder(*package))
            return *info;
    }
    for (fs::path folder = fs::path(bglPath).parent_path(); !folder.empty();
         folder = folder.parent_path()) {
        if (std::optional<ManifestInfo> info = lf_manifestOfFolder(folder); info && info->found)
            return *info;
        // The parent of a root folder is the root itself, so without this test the loop would not
        // end there. A relative path ends with the empty path instead.
        if (folder == folder.parent_path())
            break;
    }
    return {};
}

// The publisher of the manifest's manufacturer, else of its creator.
void lf_publisherFromManifest(const ManifestInfo& manifest, const std::string& bglPath,
                              PublisherInfo& info)
{
    // Copied before any lookup, so the texts reach the caller even when the publisher stays
    // "unknown"; that is the case in which an airport file includes the manufacturer and creator.
    info.manufacturer = manifest.manufacturer;
    info.creator = manifest.creator;
    info.title = manifest.title;
    if (!manifest.manufacturer.empty()) {
        if (std::string found = gf_findPublisher(manifest.manufacturer); found != "unknown") {
            gf_addScanLogLine(
                fmt::format("from manifest.json: manufacturer \"{}\" => publisher \"{}\"",
                            manifest.manufacturer, found));
            info.publisher = std::move(found);
            return;
        }
    }
    if (!manifest.creator.empty()) {
        if (std::string found = gf_findPublisher(manifest.creator); found != "unknown") {
            gf_addScanLogLine(fmt::format("from manifest.json creator \"{}\" => publisher \"{}\"",
                                          manifest.creator, found));
            info.publisher = std::move(found);
            return;
        }
    }
    gf_addScanLogLine(fmt::format("no valid info found in manifest about publisher, "
                                  "manufacturer:\"{}\", creator:\"{}\" {}",
                                  manifest.manufacturer, manifest.creator, bglPath));
}

} // namespace

ManifestInfo gf_searchManifest(const std::string& bglPath)
{
    try {
        return lf_searchManifest(bglPath);
    } catch (const std::exception& failure) {
        gf_addScanLogLine(fmt::format("exception in lf_searchManifest: {}", failure.what()));
        return {};
    }
}

PublisherInfo gf_publisherOfAddon(const std::string& bglPath)
{
    gf_addScanLogLine(fmt::format("\nTry find publisher in: {}", bglPath));
    // The publisher starts as "unknown". The two early returns below leave manufacturer, creator
    // and title empty, because no manifest has been read by then.
    PublisherInfo info;
    // Tested before the publisher groups, so a path with one of these texts gives "simaddon" even
    // if it also names a known publisher.
    if (gf_containsNoCase(bglPath, "microsoft-airport") ||
        gf_containsNoCase(bglPath, "asobo-airport")) {
        gf_addScanLogLine(fmt::format("from filename => publisher {}", "simaddon"));
        info.publisher = "simaddon";
        return info;
    }
    if (std::string found = gf_findPublisher(bglPath); found != "unknown") {
        gf_addScanLogLine(fmt::format("publisher \"{}\" found", found));
        info.publisher = std::move(found);
        return info;
    }
    const ManifestInfo manifest = gf_searchManifest(bglPath);
    if (!manifest.found) {
        gf_addScanLogLine(fmt::format("{}No publisher found", warningPrefix));
        return info;
    }
    lf_publisherFromManifest(manifest, bglPath, info);
    return info;
}
