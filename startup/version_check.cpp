/*
 * Fetches the published version, compares it with programVersion and, when the server's is higher,
 * takes the installer through a chain of steps: download, digest check, opening the archive,
 * counting its files, extraction. A step that fails ends the chain, so the outcome reaches
 * gf_checkProgramVersion as a single bool. True leads to the exception that stops the start-up,
 * false to a status message and a normal return. The zip is an intermediate file, removed after
 * either result.
 */
#include "startup/version_check.h"

#include <filesystem>

#include <fmt/format.h>

#include "foundation/errors.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/status_line.h"
#include "startup/downloads.h"
#include "startup/sha256.h"
#include "startup/zip_archive.h"

namespace fs = std::filesystem;

namespace {

// 524288 bytes per read: the size of the copy buffer, not a limit on the installer.
constexpr std::size_t installerChunkBytes = 0x80000;

// Writes the installer whole into install_new_version.exe; true when it was written.
bool lf_unzipInstallerEntry(const fs::path& archivePath, const ZipEntry& entry)
{
    // gf_extractZipEntry leaves an existing target alone when it fails, so an installer from an
    // earlier run would survive a failed extraction. With it removed first, a false result leaves
    // no installer behind.
    gf_removeIfExists(paths::installNewVersion);
    ExtractionBudget budget = gf_extractionBudget(Transfer::installerArchive);
    const int code =
        gf_extractZipEntry(entry, paths::installNewVersion, installerChunkBytes, budget);
    if (code != 0) {
        gf_logWarning(fmt::format("unzipping error code : {}", code));
        return false;
    }
    gf_log(fmt::format("{} unzipped to {}", archivePath.string(), paths::installNewVersion.string()));
    return true;
}

bool lf_checksumMatches(const fs::path& archivePath, const std::string& published)
{
    const auto digest = gf_fileSha256Hex(archivePath);
    // A version file without a digest is refused too: an empty text never counts as a match.
    if (!published.empty() && digest == published)
        return true;
    gf_logWarning(fmt::format("the checksum of {} does not match the version file's \"{}\"",
                              archivePath.string(), published));
    return false;
}

bool lf_unpackInstaller(const fs::path& archivePath, const std::string& published)
{
    // The digest comes first, so libzip parses only bytes that match the published value.
    if (!lf_checksumMatches(archivePath, published))
        return false;
    ZipArchive archive(archivePath);
    if (!archive.open()) {
        gf_logWarning(fmt::format("could not open {}", archivePath.string()));
        return false;
    }
    const auto files = gf_boundedFileEntries(archive, Transfer::installerArchive);
    if (!files)
        return false;
    if (files->size() != 1) {
        gf_logWarning(fmt::format("{} holds {} files instead of the one installer",
                                  archivePath.string(), files->size()));
        return false;
    }
    // The entry points back to archive, which stays open until this function returns.
    return lf_unzipInstallerEntry(archivePath, files->front());
}

bool lf_downloadInstaller(const PublishedVersion& server)
{
    const std::string name = gf_installerArchiveName(server.version);
    const fs::path archivePath{name};
    const CurlHandle handle(curl_easy_init());
    bool unpacked = false;
    if (gf_downloadFile(handle.get(), gf_downloadBase() + "/downloads/release/" + name, archivePath,
                        true, Transfer::installerArchive)) {
        gf_log(fmt::format("downloaded {}", archivePath.string()));
        unpacked = lf_unpackInstaller(archivePath, server.sha256);
    } else {
        gf_showStatus(fmt::format("Downloading program installer file version {} failed",
                                  server.version.toString()),
                      true);
    }
    // lf_unpackInstaller has closed its ZipArchive by now; after a failed download this removes
    // whatever part of the file arrived.
    gf_removeIfExists(archivePath);
    return unpacked;
}

PublishedVersion lf_serverVersion()
{
    const CurlHandle handle(curl_easy_init());
    return gf_downloadPublishedVersion(handle.get(),
                                       gf_downloadBase() + "/downloads/release/version.json");
}

} // namespace

std::string gf_installerArchiveName(const Version& version)
{
    return fmt::format("setup_{}_d_v{}.zip", "Morvane", version.toString());
}

void gf_checkProgramVersion()
{
    const PublishedVersion server = lf_serverVersion();
    // A default Version means that none was read; it is tested before the comparison so that this
    // case gets its own warning.
    if (server.version == Version{}) {
        gf_logWarning("Program Version file not found?");
        return;
    }
    if (programVersion >= server.version)
        return;
    if (lf_downloadInstaller(server)) {
        const fs::path installer = fs::current_path() / paths::installNewVersion;
        throw vtm::UserErrorException(
            99, fmt::format("New version {} available. Exit here, and run as administrator:   \"{}\"",
                            server.version.toString(), installer.string()));
    }
    gf_showStatus("The downloading/unzipping of the new version failed? Try manually via Bramwick "
                  "website",
                  true);
}
