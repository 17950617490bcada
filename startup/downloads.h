#pragma once
// Every file the program fetches comes from its download server through one routine on
// libcurl's easy interface. Each routine that downloads makes its own easy handle and releases
// it on every way out; handles are never shared between routines or threads. Every transfer
// has a connection timeout, a low-speed limit and the size and time bounds of its kind, so a
// server that stalls, trickles or floods can hold the calling thread and fill the disk only so
// far; it ends within about a second of an exit request (gf_exitPending), and TLS certificates
// are always checked (the library's defaults).
//
// The base address, in this order: MORVANE_DOWNLOAD_BASE when set; else the working folder's
// server/ as a file:// address when it holds downloads/; else the program's HTTPS address.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <curl/curl.h>

#include "foundation/version.h"
#include "startup/zip_archive.h"

inline constexpr const char* downloadServerAddress = "https://downloads.bramwick.example";

// Releases the easy handle (null is allowed).
void gf_curlCleanup(CURL* handle);

struct CurlCleanup {
    void operator()(CURL* handle) const { gf_curlCleanup(handle); }
};
// The scope guard of an easy handle.
using CurlHandle = std::unique_ptr<CURL, CurlCleanup>;

// The bounds of every transfer: connecting may take connect; a transfer slower than
// lowSpeedBytes per second for lowSpeedTime ends with an error.
struct DownloadTimeouts {
    std::chrono::milliseconds connect;
    long lowSpeedBytes;
    std::chrono::seconds lowSpeedTime;
};
inline constexpr DownloadTimeouts defaultDownloadTimeouts{std::chrono::seconds(20), 1024,
                                                          std::chrono::seconds(60)};
// Replaces the bounds of the transfers that start afterwards (tests shorten them).
void gf_setDownloadTimeouts(const DownloadTimeouts& timeouts);

// What the program fetches. Each kind has bounds of its own (gf_transferBounds), so that a
// server that floods, trickles or sends an archive that expands without end costs at most that
// much time, memory and disk.
enum class Transfer {
    versionFile,       // release/version.json, mysimaddon24/version.json
    installerArchive,  // release/setup_Morvane_d_v{version}.zip
    packArchive,       // mysimaddon24/my_simaddon2024.zip
    dbaseArchive,      // dbase.zip
    aigRegcodesArchive, // AIG-regcodes.zip
    airportFile,       // the archived airport files under MSFS/ and MSFS2024/
};

struct TransferBounds {
    std::uintmax_t replyBytes;          // the largest reply taken
    std::chrono::seconds transferTime;  // the longest the whole transfer may take
    // Archives only: the largest entry once unpacked, all entries together, and their number.
    std::uintmax_t entryBytes;
    std::uintmax_t contentBytes;
    std::size_t entryCount;
};

inline constexpr std::uintmax_t kib = 1024;
inline constexpr std::uintmax_t mib = 1024 * kib;

// One row per Transfer, in its order. Each bound lies well above the largest real file of its
// kind; the database and the registration codes are read into memory whole once unpacked.
inline constexpr TransferBounds transferBoundsTable[] = {
    //  reply      time                       entry     content   entries
    {16 * kib,  std::chrono::seconds(30),   0,        0,         0},      // versionFile
    {256 * mib, std::chrono::minutes(60),   512 * mib, 512 * mib, 16},    // installerArchive
    {64 * mib,  std::chrono::minutes(30),   8 * mib,  256 * mib, 10000},  // packArchive
    {64 * mib,  std::chrono::minutes(30),   128 * mib, 128 * mib, 16},    // dbaseArchive
    {16 * mib,  std::chrono::minutes(10),   32 * mib, 32 * mib,  16},     // aigRegcodesArchive
    {16 * mib,  std::chrono::minutes(5),    0,        0,         0},      // airportFile
};

// The bounds of a transfer: the table's row unless a test replaced it.
TransferBounds gf_transferBounds(Transfer transfer);
// Replaces the bounds of one kind for the transfers that start afterwards (tests shrink them).
void gf_setTransferBounds(Transfer transfer, const TransferBounds& bounds);

// The base address without a trailing "/".
std::string gf_downloadBase();
// The base, "/downloads/", then "MSFS/" when MSFS_2020 is on or use2020Folder is set, else
// "MSFS2024/": the folder of the archived airport files.
std::string gf_downloadBaseUrl(bool use2020Folder);

// Downloads the URL into the target (fails on an HTTP status of 400 or more; redirects are not
// followed; none starts while an exit is pending). The bytes go to a temporary file beside the
// target, which replaces the target only when the transfer completed: after a failure the target
// is as it was and the temporary file is gone. False for a null handle, a failed transfer, or a file that cannot be written ("could
// not open output file: {}" is logged when it cannot be opened). A transfer beyond the bounds of
// its kind is stopped and logged: "{url} is larger than {n} bytes, download stopped" or
// "downloading {url} took longer than {n} s, given up". The binary flag is the write mode of the
// home platform, where text mode turns line feeds into CR LF; here both write the bytes
// unchanged.
bool gf_downloadFile(CURL* handle, const std::string& url, const std::filesystem::path& target,
                     bool binary, Transfer transfer);

// The unpacking bounds of an archive of that kind.
ExtractionBudget gf_extractionBudget(Transfer transfer);
// The archive's file entries while their number stays within the bound of its kind; otherwise
// none, and the warning "{archive} holds {n} files, more than {bound}".
std::optional<std::vector<ZipEntry>> gf_boundedFileEntries(const ZipArchive& archive,
                                                           Transfer transfer);

// What a version file on the server publishes: its version and, from a JSON line, the
// "sha256" member (64 hexadecimal digits, given here in lower case; empty when missing).
struct PublishedVersion {
    Version version;
    std::string sha256;
};

// Downloads the version file into version.json of the working folder, reads its first line and
// removes the file. 0.0.0 (and the warning "downloading \"{url}\" failed" when the download
// failed) when no version can be read. A failing removal throws std::filesystem::filesystem_error.
PublishedVersion gf_downloadPublishedVersion(CURL* handle, const std::string& url);
Version gf_downloadVersion(CURL* handle, const std::string& url);

// Download dbase.zip or AIG-regcodes.zip into the working folder, write the archive's file
// entry to the target (a later file entry replacing an earlier one) and remove the archive.
// True only when the archive was downloaded and opened, held a file entry and every file entry
// was written whole. A failed download logs "downloading dbase failed?" and leaves the target
// as it was; an archive that does not open, holds no file or cannot be written out logs
// "unzipping dbase failed?" and removes the target (AIG-regcodes in place of dbase).
bool gf_downloadDbase(const std::filesystem::path& target);
bool gf_downloadAigRegcodes(const std::filesystem::path& target);
