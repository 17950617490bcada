/*
 * Fetches files over curl and unpacks the archives that yield a single data file. Downloads pass
 * through gf_downloadFile, which writes a .part file beside the target and renames it only after a
 * complete transfer, so a failed one leaves the target as it was. Size and time bounds are kept
 * per kind of transfer in a table under a mutex, while the connection and stall limits are atomics
 * shared by all transfers. Both are read as a transfer starts, so a change does not touch one
 * already running.
 */
#include "startup/downloads.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <list>
#include <mutex>
#include <string_view>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/run_control.h"
#include "foundation/text_files.h"
#include "settings/settings_keys.h"
#include "startup/zip_archive.h"

namespace fs = std::filesystem;

namespace {

const fs::path serverFolder{"server"};
constexpr std::size_t unpackChunkBytes = 0x80000;

std::atomic<long> connectTimeoutMs{
    static_cast<long>(defaultDownloadTimeouts.connect.count())};
std::atomic<long> lowSpeedBytes{defaultDownloadTimeouts.lowSpeedBytes};
std::atomic<long> lowSpeedSeconds{
    static_cast<long>(defaultDownloadTimeouts.lowSpeedTime.count())};

constexpr std::size_t transferKinds = std::size(transferBoundsTable);
// The values of Transfer are the indexes of the rows. airportFile is taken as the last of them, so
// a kind added behind it has to take its place here.
static_assert(transferKinds == static_cast<std::size_t>(Transfer::airportFile) + 1,
              "one row of bounds per kind of transfer");

std::mutex boundsMutex;
std::array<TransferBounds, transferKinds> lf_tableCopy()
{
    std::array<TransferBounds, transferKinds> rows{};
    std::copy(std::begin(transferBoundsTable), std::end(transferBoundsTable), rows.begin());
    return rows;
}
// Under boundsMutex.
std::array<TransferBounds, transferKinds> currentBounds = lf_tableCopy();

// The file a transfer writes into; removed when it goes unless it was moved onto its target.
class PartialFile {
public:
    // Appended to the whole name, dbase.zip becoming dbase.zip.part, so both files lie in the same
    // folder and the rename stays within one file system.
    explicit PartialFile(const fs::path& target) : path_(target) { path_ += ".part"; }
    ~PartialFile()
    {
        if (!committed_) {
            // The overload with an error code does not throw for a failed removal, which matters
            // in a destructor that may run while another exception unwinds.
            std::error_code ignored;
            fs::remove(path_, ignored);
        }
    }
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    const fs::path& path() const { return path_; }
    // Replaces the target; throws std::filesystem::filesystem_error when that fails.
    void commit(const fs::path& target)
    {
        fs::rename(path_, target);
        // Set after the rename, so when that throws the destructor still removes the partial file.
        committed_ = true;
    }

private:
    fs::path path_;
    bool committed_ = false;
};

// Where the write callback puts the received bytes, and how many it may take.
struct TransferSink {
    std::ofstream file;
    std::uintmax_t largest = 0;
    std::uintmax_t written = 0;
    bool tooLarge = false;
};

// Takes a block whole or not at all. With largest 1000 and written 900, a block of 100 bytes is
// written and one of 101 is refused. As written never passes largest, the subtraction cannot wrap
// around.
std::size_t lf_curlWrite(char* data, std::size_t size, std::size_t count, void* sink)
{
    auto& to = *static_cast<TransferSink*>(sink);
    const std::uintmax_t bytes = size * count;
    // Fewer elements than received make the library end the transfer with a write error.
    if (bytes > to.largest - to.written) {
        to.tooLarge = true;
        return 0;
    }
    to.file.write(data, static_cast<std::streamsize>(bytes));
    to.written += bytes;
    // A stream that failed, for example on a full disk, ends the transfer too, but leaves tooLarge
    // false.
    return to.file ? count : 0;
}

// Ends the transfer once the run ends: the library calls this about once a second also while
// nothing arrives, so a stalled download is given up within a second of the exit request.
int lf_abortOnExit(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A non-zero result makes curl_easy_perform return an error, so lf_transfer drops the partial
    // file.
    return gf_exitPending() ? 1 : 0;
}

// Sets all the options again for each transfer, because a curl handle keeps them and one handle
// may serve several downloads. The handle also keeps the address of the sink, which must therefore
// live until curl_easy_perform has returned.
void lf_setTransferOptions(CURL* handle, const std::string& url, TransferSink& sink,
                           const TransferBounds& bounds)
{
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "MRVN");
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &lf_curlWrite);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
    // Without this an HTTP error page would count as a successful download and replace the target.
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    // No alarm signal bounds the name lookup (unsafe with several threads); the connection
    // timeout covers the lookup all the same.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs.load());
    // Together with the next option: the transfer is given up when it stays below this many bytes
    // per second for that many seconds.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, lowSpeedBytes.load());
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, lowSpeedSeconds.load());
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &lf_abortOnExit);
    // Curl leaves the progress callback uncalled unless this is switched to 0.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    // This limit covers the whole transfer, connecting included, however steadily the data
    // arrives.
    const auto transferMs = std::chrono::milliseconds(bounds.transferTime).count();
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(transferMs));
    // A reply that announces its length is refused before its first byte; the write callback
    // stops one that does not.
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(bounds.replyBytes));
}

// The sink's flag is needed because curl reports a refused block as a write error, the same as a
// failed write to disk. Other failures are not logged here.
void lf_logBoundReached(CURLcode result, const TransferSink& sink, const std::string& url,
                        const TransferBounds& bounds)
{
    if (sink.tooLarge || result == CURLE_FILESIZE_EXCEEDED)
        gf_logWarning(fmt::format("{} is larger than {} bytes, download stopped", url,
                                  bounds.replyBytes));
    else if (result == CURLE_OPERATION_TIMEDOUT)
        gf_logWarning(fmt::format("downloading {} took longer than {} s, given up", url,
                                  bounds.transferTime.count()));
}

bool lf_transfer(CURL* handle, const std::string& url, const fs::path& target, bool binary,
                 const TransferBounds& bounds)
{
    if (gf_exitPending())
        return false;
    // Declared before the sink, so on every return the sink goes first and its file is closed
    // before the partial file is removed; Windows does not delete a file that is open this way.
    PartialFile partial(target);
    const auto mode = binary ? std::ios::binary | std::ios::trunc : std::ios::trunc;
    TransferSink sink{std::ofstream(partial.path(), std::ios::out | mode), bounds.replyBytes};
    if (!sink.file) {
        gf_log(fmt::format("could not open output file: {}", target.string()));
        return false;
    }
    lf_setTransferOptions(handle, url, sink, bounds);
    const CURLcode result = curl_easy_perform(handle);
    // Closing writes out what is still buffered and marks the stream failed if that does not work,
    // so it has to come before the check of the stream and before the rename.
    sink.file.close();
    lf_logBoundReached(result, sink, url, bounds);
    if (result != CURLE_OK || !sink.file)
        return false;
    partial.commit(target);
    return true;
}

// Bytes other than unreserved characters and '/' as %XX, for a file:// address.
std::string lf_percentEncoded(std::string_view path)
{
    std::string encoded;
    for (const char character : path) {
        // isalnum is undefined for negative values, which bytes from 0x80 up can be as plain char.
        // Encoding goes byte by byte: "my data/é" in UTF-8 becomes "my%20data/%C3%A9".
        const auto byte = static_cast<unsigned char>(character);
        if (std::isalnum(byte) || std::string_view("-._~/").find(character) != std::string_view::npos)
            encoded += character;
        else
            encoded += fmt::format("%{:02X}", byte);
    }
    return encoded;
}

// Callers append "/downloads/...", so a base ending in a slash would give a double one.
std::string lf_withoutTrailingSlashes(std::string text)
{
    while (!text.empty() && text.back() == '/')
        text.pop_back();
    return text;
}

// Returns 64 hexadecimal digits in lower case, or an empty string for anything else. Parsing is
// told not to throw: malformed text yields a discarded value, which is no object and so ends at
// the first check.
std::string lf_publishedSha256(const std::string& line)
{
    const auto json = nlohmann::json::parse(line, nullptr, false);
    if (!json.is_object())
        return {};
    const auto member = json.find("sha256");
    if (member == json.end() || !member->is_string())
        return {};
    std::string digest = member->get<std::string>();
    if (digest.size() != 64)
        return {};
    for (char& character : digest) {
        if (!std::isxdigit(static_cast<unsigned char>(character)))
            return {};
        character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    }
    return digest;
}

// The name serves twice, as the end of the download address and as the local file in the working
// folder.
struct OneFileArchive {
    const char* name;
    Transfer transfer;
    const char* downloadWarning;
    const char* unzipWarning;
};

constexpr OneFileArchive dbaseArchive{"dbase.zip", Transfer::dbaseArchive,
                                      "downloading dbase failed?", "unzipping dbase failed?"};
constexpr OneFileArchive aigRegcodesArchive{"AIG-regcodes.zip", Transfer::aigRegcodesArchive,
                                            "downloading AIG-regcodes failed?",
                                            "unzipping AIG-regcodes failed?"};

// True when the archive opened, held a file entry and every file entry reached the target
// within the bounds of its kind.
bool lf_unpackFileEntries(const fs::path& archivePath, Transfer transfer, const fs::path& target)
{
    ZipArchive archive(archivePath);
    if (!archive.open())
        return false;
    const auto files = gf_boundedFileEntries(archive, transfer);
    if (!files)
        return false;
    ExtractionBudget budget = gf_extractionBudget(transfer);
    // Every entry is written to the same target path, so the archive is expected to hold one file.
    // The first failure ends the loop.
    for (const ZipEntry& entry : *files) {
        if (gf_extractZipEntry(entry, target, unpackChunkBytes, budget) != 0)
            return false;
    }
    // An archive without file entries has written nothing and counts as a failure.
    return !files->empty();
}

bool lf_fetchAndUnpack(CURL* handle, const OneFileArchive& kind, const fs::path& archive,
                       const fs::path& target)
{
    if (!gf_downloadFile(handle, gf_downloadBase() + "/downloads/" + kind.name, archive, true,
                         kind.transfer)) {
        gf_logWarning(kind.downloadWarning);
        return false;
    }
    if (lf_unpackFileEntries(archive, kind.transfer, target))
        return true;
    // The unpacking may have stopped halfway, so the target is removed rather than left
    // incomplete. A failed download returns earlier and does not touch it.
    gf_removeIfExists(target);
    gf_logWarning(kind.unzipWarning);
    return false;
}

bool lf_downloadOneFileArchive(const OneFileArchive& kind, const fs::path& target)
{
    const CurlHandle handle(curl_easy_init());
    const fs::path archive{kind.name};
    const bool result = lf_fetchAndUnpack(handle.get(), kind, archive, target);
    // The archive is only a means to the target and goes after success and failure alike.
    gf_removeIfExists(archive);
    return result;
}

} // namespace

void gf_curlCleanup(CURL* handle)
{
    if (handle)
        curl_easy_cleanup(handle);
}

void gf_setDownloadTimeouts(const DownloadTimeouts& timeouts)
{
    connectTimeoutMs = static_cast<long>(timeouts.connect.count());
    lowSpeedBytes = timeouts.lowSpeedBytes;
    lowSpeedSeconds = static_cast<long>(timeouts.lowSpeedTime.count());
}

// The first source that applies wins: a non-empty environment variable, then a local
// server/downloads folder, then the built-in address. The choice is made anew at each call.
std::string gf_downloadBase()
{
    if (const char* base = std::getenv("MORVANE_DOWNLOAD_BASE"); base && *base)
        return lf_withoutTrailingSlashes(base);
    // With the error code, a folder that cannot be examined counts as absent instead of throwing.
    std::error_code error;
    if (fs::is_directory(serverFolder / "downloads", error))
        return lf_withoutTrailingSlashes("file://" +
                                         lf_percentEncoded(fs::absolute(serverFolder).string()));
    return downloadServerAddress;
}

std::string gf_downloadBaseUrl(bool use2020Folder)
{
    // The argument can ask for the 2020 folder but cannot turn it off while MSFS_2020 is set.
    const bool folder2020 = MSFS_2020.current || use2020Folder;
    return gf_downloadBase() + "/downloads/" + (folder2020 ? "MSFS/" : "MSFS2024/");
}

TransferBounds gf_transferBounds(Transfer transfer)
{
    // The row is copied out under the lock, so a caller works with one consistent set of bounds
    // even if another thread replaces them meanwhile.
    const std::lock_guard lock(boundsMutex);
    return currentBounds.at(static_cast<std::size_t>(transfer));
}

void gf_setTransferBounds(Transfer transfer, const TransferBounds& bounds)
{
    const std::lock_guard lock(boundsMutex);
    currentBounds.at(static_cast<std::size_t>(transfer)) = bounds;
}

ExtractionBudget gf_extractionBudget(Transfer transfer)
{
    const TransferBounds bounds = gf_transferBounds(transfer);
    return ExtractionBudget(bounds.entryBytes, bounds.contentBytes);
}

std::optional<std::vector<ZipEntry>> gf_boundedFileEntries(const ZipArchive& archive,
                                                           Transfer transfer)
{
    auto files = archive.getFileEntries();
    const std::size_t largest = gf_transferBounds(transfer).entryCount;
    // A count equal to the bound still passes. An empty list is returned as a value, so callers
    // have to tell it from a refusal themselves.
    if (files.size() <= largest)
        return files;
    gf_logWarning(fmt::format("{} holds {} files, more than {}", archive.getPath().string(),
                              files.size(), largest));
    return std::nullopt;
}

bool gf_downloadFile(CURL* handle, const std::string& url, const fs::path& target, bool binary,
                     Transfer transfer)
{
    // curl_easy_init returns null on failure, and callers pass its result on unchecked.
    if (!handle)
        return false;
    // Turns a failed rename or any other standard exception of the transfer into false, so callers
    // have one kind of failure to handle.
    try {
        return lf_transfer(handle, url, target, binary, gf_transferBounds(transfer));
    } catch (const std::exception& failure) {
        gf_log(fmt::format("downloader exception: \"{}\", {} => {}", failure.what(), url,
                           target.string()));
        return false;
    }
}

// Downloads to a fixed file, reads it and deletes it again. Every failure gives an empty result,
// whose default version callers take as no answer.
PublishedVersion gf_downloadPublishedVersion(CURL* handle, const std::string& url)
{
    if (!gf_downloadFile(handle, url, paths::versionJson, false, Transfer::versionFile)) {
        gf_logWarning(fmt::format("downloading \"{}\" failed", url));
        return {};
    }
    TextFileReader reader;
    if (!reader.open(paths::versionJson))
        return {};
    std::list<std::string> lines;
    reader.readIntoList(lines);
    reader.close();
    gf_removeIfExists(paths::versionJson);
    if (lines.empty())
        return {};
    // Only the first line is used, so the JSON object has to stand complete on it for the digest
    // to be found.
    return {Version::fromText(lines.front()), lf_publishedSha256(lines.front())};
}

Version gf_downloadVersion(CURL* handle, const std::string& url)
{
    return gf_downloadPublishedVersion(handle, url).version;
}

bool gf_downloadDbase(const fs::path& target)
{
    return lf_downloadOneFileArchive(dbaseArchive, target);
}

bool gf_downloadAigRegcodes(const fs::path& target)
{
    return lf_downloadOneFileArchive(aigRegcodesArchive, target);
}
