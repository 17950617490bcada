/*
 * Keeps the scan's own files apart from the user's by a list of digests and names that outlasts
 * the run. Preparation reads the previous list, removes the files that still match it, deletes the
 * list and notes what remains in the folder as the user's. Writing then appends to a new list
 * before it replaces each file, and collects the codes of the written .xml files. The preparation
 * must therefore come before any query or write of the same scan.
 */
#include "airportdata/scan_written_files.h"

#include "airportdata/airport_lookup.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/text_utils.h"
#include "platform/system/file_replace.h"
#include "startup/sha256.h"

#include <array>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <system_error>
#include <unordered_set>

namespace fs = std::filesystem;

namespace {

// Guards the list file and the sets below while the workers write.
std::mutex writtenMutex;
std::set<std::string> generatedCodes;        // ICAO.xml files written into my_thirdparty
std::unordered_set<std::string> userFiles;   // upper-cased names; filled before the workers run

// Two writings of one file name share a lock; files of other names rarely do.
std::array<std::mutex, 64> fileLocks;

// A name the scan writes: CODE.xml or CODE.txt, nothing that leads out of the folder.
bool lf_isScanFileName(const std::string& name)
{
    const fs::path file(name);
    const std::string extension = file.extension().string();
    return gf_isSafeFolderName(name) && (extension == ".xml" || extension == ".txt") &&
           gf_isAirportCode(file.stem().string());
}

// A regular file itself, not a link that names one: the scan never writes links.
bool lf_isPlainFile(const fs::path& path)
{
    std::error_code error;
    // symlink_status looks at the link itself, where status would follow it. A missing file is no
    // failure: it just is not a regular file.
    const fs::file_status status = fs::symlink_status(path, error);
    if (error && error != std::errc::no_such_file_or_directory)
        throw fs::filesystem_error("symlink_status", path, error);
    return fs::is_regular_file(status);
}

void lf_removeUnchangedScanFiles()
{
    std::ifstream list(paths::scanWrittenFiles);
    for (std::string line; std::getline(list, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // A line is the digest, one blank and the name, as lf_record writes it.
        const std::size_t blank = line.find(' ');
        if (blank == std::string::npos)
            continue;
        const std::string digest = line.substr(0, blank);
        const std::string name = line.substr(blank + 1);
        const fs::path file = paths::myThirdparty / name;
        // The list is a text file that can be edited, so its names are checked before anything is
        // removed.
        if (!lf_isScanFileName(name) || !lf_isPlainFile(file))
            continue;
        // A file recorded twice with different contents matches only its last digest; after a
        // removal, further lines of that name find no file.
        if (gf_fileSha256Hex(file) == digest)
            fs::remove(file);
    }
}

void lf_noteUserFiles()
{
    // The directory iterator would throw on a missing folder.
    if (!fs::is_directory(paths::myThirdparty))
        return;
    for (const fs::directory_entry& entry : fs::directory_iterator(paths::myThirdparty))
        userFiles.insert(gf_upperAscii(entry.path().filename().string()));
}

bool lf_record(const std::string& name, std::string_view content)
{
    std::ofstream list(paths::scanWrittenFiles, std::ios::app);
    list << gf_sha256Hex(content) << ' ' << name << '\n';
    list.flush();
    return list.good();
}

} // namespace

void gf_prepareScanWrittenFiles()
{
    const std::lock_guard lock(writtenMutex);
    generatedCodes.clear();
    userFiles.clear();
    // Removal comes before the noting, or the scan's own old files would count as the user's. The
    // list is deleted only after it has been read.
    lf_removeUnchangedScanFiles();
    gf_removeIfExists(paths::scanWrittenFiles);
    lf_noteUserFiles();
}

bool gf_userHasAirportFile(const std::string& icao)
{
    const std::lock_guard lock(writtenMutex);
    const std::string code = gf_upperAscii(icao);
    return userFiles.contains(code + ".XML") || userFiles.contains(code + ".TXT");
}

bool gf_writeScanFile(const fs::path& folder, const std::string& name, std::string_view content)
{
    const fs::path file = folder / name;
    // Held to the end, so that record and replacement of one file are not mixed with another
    // writing of it. It is taken before writtenMutex, which is released during the replacement so
    // that other files can proceed.
    const std::lock_guard fileLock(fileLocks[std::hash<std::string>{}(file.string()) %
                                             fileLocks.size()]);
    const bool thirdparty = folder == paths::myThirdparty;
    if (thirdparty) {
        const std::lock_guard lock(writtenMutex);
        if (!lf_record(name, content))
            return false;
    }
    if (!gf_platformReplaceFile(file, content))
        return false;
    if (thirdparty && fs::path(name).extension() == ".xml") {
        const std::lock_guard lock(writtenMutex);
        generatedCodes.insert(fs::path(name).stem().string());
    }
    return true;
}

std::vector<std::string> gf_generatedAirportCodes()
{
    const std::lock_guard lock(writtenMutex);
    return {generatedCodes.begin(), generatedCodes.end()};
}
