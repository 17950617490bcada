/*
 * Refills one folder of text files from a zip archive on the download server when the server's
 * version is ahead of the stored one or the folder is gone. The version is asked for first; then
 * the archive is downloaded into the working folder, unpacked entry by entry and deleted, whether
 * or not that worked. A failing step mostly just returns false to its caller, and storing the new
 * version comes after all the others, so a refill that breaks off leaves the old setting.
 */
#include "startup/addon_pack.h"

#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/status_line.h"
#include "foundation/version.h"
#include "settings/settings_keys.h"
#include "startup/downloads.h"
#include "startup/zip_archive.h"

namespace fs = std::filesystem;

namespace {

const fs::path packArchive{"my_simaddon2024.zip"};
constexpr std::size_t packChunkBytes = 0x80000;

bool lf_simaddonMissing() { return !fs::exists(paths::mySimaddon); }

// Clears an existing folder rather than writing over it, so no file of an older pack survives
// beside the new ones.
void lf_prepareFolder()
{
    if (fs::exists(paths::mySimaddon))
        gf_removeFilesInFolder(paths::mySimaddon);
    else
        fs::create_directories(paths::mySimaddon);
}

// The last component of the entry's name, with '/' or '\\' between components as archives
// made on either platform hold them, without its extension.
std::string lf_entryStem(const std::string& name)
{
    const auto separator = name.find_last_of("/\\");
    // Split by hand because fs::path takes '\\' as a separator only on Windows. "pack\\a/EDDF.ini"
    // gives "EDDF.ini" here and "EDDF" below, which the caller turns into EDDF.txt.
    const std::string last = separator == std::string::npos ? name : name.substr(separator + 1);
    return fs::path(last).stem().string();
}

// Writes one file entry into the pack folder and counts it; the extraction's result.
int lf_unzipSimaddonEntry(int& count, const ZipEntry& entry, ExtractionBudget& budget)
{
    ++count;
    const fs::path target = paths::mySimaddon / (lf_entryStem(entry.getName()) + ".txt");
    const int code = gf_extractZipEntry(entry, target, packChunkBytes, budget);
    if (code != 0)
        gf_logWarning(fmt::format("could not write {}", target.string()));
    return code;
}

// Unpacks every file entry; false when one was not written. A pack that expands beyond its
// bounds is refused whole: what it wrote is removed again.
bool lf_unzipFiles(const std::vector<ZipEntry>& files, int& count)
{
    // One budget is passed by reference through all the extractions, so it covers the pack as a
    // whole and not each entry afresh.
    ExtractionBudget budget = gf_extractionBudget(Transfer::packArchive);
    bool allWritten = true;
    for (const ZipEntry& entry : files) {
        const int code = lf_unzipSimaddonEntry(count, entry, budget);
        if (code == ZipEntry::tooLarge) {
            gf_removeFilesInFolder(paths::mySimaddon);
            return false;
        }
        // Other failures do not end the loop: the remaining entries are still written, but the
        // result stays false.
        allWritten = allWritten && code == 0;
    }
    return allWritten;
}

// Refills the folder from the downloaded archive; true when every file was written.
bool lf_refillFolder(const Version& server)
{
    ZipArchive archive(packArchive);
    if (!archive.open()) {
        gf_logWarning(fmt::format("could not open {}", packArchive.string()));
        return false;
    }
    // No value means too many entries, which gf_boundedFileEntries has already warned about.
    const auto files = gf_boundedFileEntries(archive, Transfer::packArchive);
    if (!files)
        return false;
    if (files->empty()) {
        gf_logWarning(fmt::format("{} holds no files", packArchive.string()));
        return false;
    }
    lf_prepareFolder();
    int count = 0;
    const bool allWritten = lf_unzipFiles(*files, count);
    archive.close();
    gf_showStatus(fmt::format("{} unzipped {} files", packArchive.string(), count), true);
    if (!allWritten)
        return false;
    MYSIMADDON24_VERSION.assign(server.toString());
    MYSIMADDON24_VERSION.save();
    gf_showStatus(fmt::format("mysimaddon has been updated to version {}", server.toString()), true);
    return true;
}

bool lf_downloadAndRefill(const Version& server)
{
    const CurlHandle handle(curl_easy_init());
    const std::string url = gf_downloadBase() + "/downloads/mysimaddon24/my_simaddon2024.zip";
    if (!gf_downloadFile(handle.get(), url, packArchive, true, Transfer::packArchive))
        return false;
    return lf_refillFolder(server);
}

Version lf_serverVersion()
{
    const CurlHandle handle(curl_easy_init());
    return gf_downloadVersion(handle.get(), gf_downloadBase() + "/downloads/mysimaddon24/version.json");
}

} // namespace

bool gf_updateSimaddonPack()
{
    const Version server = lf_serverVersion();
    // A failed version download arrives as a default Version, so without an answer nothing is
    // fetched, even when the folder is missing.
    if (server == Version{}) {
        gf_logWarning("No mysimaddon version info found at the MRVN server?");
        return false;
    }
    const Version installed = Version::fromText(MYSIMADDON24_VERSION.get());
    const bool wanted = server > installed || lf_simaddonMissing();
    const bool result = wanted && lf_downloadAndRefill(server);
    // Runs also when no download was wanted, which clears an archive left by an earlier run.
    gf_removeIfExists(packArchive);
    return result;
}
