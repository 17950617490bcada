#include "startup/downloads.h"

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <list>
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

// The file a transfer writes into; removed when it goes unless it was moved onto its target.
class PartialFile {
public:
    explicit PartialFile(const fs::path& target) : path_(target) { path_ += ".part"; }
    ~PartialFile()
    {
        if (!committed_) {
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
        committed_ = true;
    }

private:
    fs::path path_;
    bool committed_ = false;
};

std::size_t lf_curlWrite(char* data, std::size_t size, std::size_t count, void* file)
{
    auto& out = *static_cast<std::ofstream*>(file);
    out.write(data, static_cast<std::streamsize>(size * count));
    // Fewer elements than received make the library end the transfer with a write error.
    return out ? count : 0;
}

// Ends the transfer once the run ends: the library calls this about once a second also while
// nothing arrives, so a stalled download is given up within a second of the exit request.
int lf_abortOnExit(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return gf_exitPending() ? 1 : 0;
}

void lf_setTransferOptions(CURL* handle, const std::string& url, std::ofstream& file)
{
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_USERAGENT, "MRVN");
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &lf_curlWrite);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &file);
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    // No alarm signal bounds the name lookup (unsafe with several threads); the connection
    // timeout covers the lookup all the same.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs.load());
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, lowSpeedBytes.load());
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, lowSpeedSeconds.load());
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &lf_abortOnExit);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
}

bool lf_transfer(CURL* handle, const std::string& url, const fs::path& target, bool binary)
{
    if (gf_exitPending())
        return false;
    PartialFile partial(target);
    const auto mode = binary ? std::ios::binary | std::ios::trunc : std::ios::trunc;
    std::ofstream file(partial.path(), std::ios::out | mode);
    if (!file) {
        gf_log(fmt::format("could not open output file: {}", target.string()));
        return false;
    }
    lf_setTransferOptions(handle, url, file);
    const CURLcode result = curl_easy_perform(handle);
    file.close();
    if (result != CURLE_OK || !file)
        return false;
    partial.commit(target);
    return true;
}

// Bytes other than unreserved characters and '/' as %XX, for a file:// address.
std::string lf_percentEncoded(std::string_view path)
{
    std::string encoded;
    for (const char character : path) {
        const auto byte = static_cast<unsigned char>(character);
        if (std::isalnum(byte) || std::string_view("-._~/").find(character) != std::string_view::npos)
            encoded += character;
        else
            encoded += fmt::format("%{:02X}", byte);
    }
    return encoded;
}

std::string lf_withoutTrailingSlashes(std::string text)
{
    while (!text.empty() && text.back() == '/')
        text.pop_back();
    return text;
}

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

struct OneFileArchive {
    const char* name;
    const char* downloadWarning;
    const char* unzipWarning;
};

constexpr OneFileArchive dbaseArchive{"dbase.zip", "downloading dbase failed?",
                                      "unzipping dbase failed?"};
constexpr OneFileArchive aigRegcodesArchive{"AIG-regcodes.zip", "downloading AIG-regcodes failed?",
                                            "unzipping AIG-regcodes failed?"};

// True when the archive opened, held a file entry and every file entry reached the target.
bool lf_unpackFileEntries(const fs::path& archivePath, const fs::path& target)
{
    ZipArchive archive(archivePath);
    if (!archive.open())
        return false;
    const auto files = archive.getFileEntries();
    for (const ZipEntry& entry : files) {
        if (gf_extractZipEntry(entry, target, unpackChunkBytes) != 0)
            return false;
    }
    return !files.empty();
}

bool lf_fetchAndUnpack(CURL* handle, const OneFileArchive& kind, const fs::path& archive,
                       const fs::path& target)
{
    if (!gf_downloadFile(handle, gf_downloadBase() + "/downloads/" + kind.name, archive, true)) {
        gf_logWarning(kind.downloadWarning);
        return false;
    }
    if (lf_unpackFileEntries(archive, target))
        return true;
    gf_removeIfExists(target);
    gf_logWarning(kind.unzipWarning);
    return false;
}

bool lf_downloadOneFileArchive(const OneFileArchive& kind, const fs::path& target)
{
    const CurlHandle handle(curl_easy_init());
    const fs::path archive{kind.name};
    const bool result = lf_fetchAndUnpack(handle.get(), kind, archive, target);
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

std::string gf_downloadBase()
{
    if (const char* base = std::getenv("MORVANE_DOWNLOAD_BASE"); base && *base)
        return lf_withoutTrailingSlashes(base);
    std::error_code error;
    if (fs::is_directory(serverFolder / "downloads", error))
        return lf_withoutTrailingSlashes("file://" +
                                         lf_percentEncoded(fs::absolute(serverFolder).string()));
    return downloadServerAddress;
}

std::string gf_downloadBaseUrl(bool use2020Folder)
{
    const bool folder2020 = MSFS_2020.current || use2020Folder;
    return gf_downloadBase() + "/downloads/" + (folder2020 ? "MSFS/" : "MSFS2024/");
}

bool gf_downloadFile(CURL* handle, const std::string& url, const fs::path& target, bool binary)
{
    if (!handle)
        return false;
    try {
        return lf_transfer(handle, url, target, binary);
    } catch (const std::exception& failure) {
        gf_log(fmt::format("downloader exception: \"{}\", {} => {}", failure.what(), url,
                           target.string()));
        return false;
    }
}

PublishedVersion gf_downloadPublishedVersion(CURL* handle, const std::string& url)
{
    if (!gf_downloadFile(handle, url, paths::versionJson, false)) {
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
