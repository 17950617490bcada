#include "airportdata/airport_lookup.h"

#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/text_files.h"
#include "startup/downloads.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include <fmt/format.h>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view archivePrefix = "archive/";
constexpr std::string_view thirdpartyPrefix = "thirdparty/";
constexpr std::string_view xmlExtension = ".xml";
constexpr std::string_view encodedBlank = "%20";
constexpr std::size_t archiveCodeLength = 4;

bool lf_isAsciiLetterOrDigit(char character)
{
    return (character >= '0' && character <= '9') || (character >= 'A' && character <= 'Z') ||
           (character >= 'a' && character <= 'z');
}

bool lf_isCode(std::string_view code)
{
    return std::ranges::all_of(code, lf_isAsciiLetterOrDigit);
}

fs::path lf_xmlFileName(std::string_view text) { return std::string(text) + ".xml"; }
fs::path lf_txtFileName(std::string_view text) { return std::string(text) + ".txt"; }

// The file system reports an entry of any kind under the path.
bool lf_exists(const fs::path& path)
{
    std::error_code error;
    const bool found = fs::exists(path, error);
    if (error)
        throw fs::filesystem_error("exists", path, error);
    return found;
}

// The publisher folder of an archive path with its blanks restored from "%20". Any other "%",
// a raw blank, and the characters that end a path in an address (? #) are refused.
std::optional<std::string> lf_decodePublisher(std::string_view encoded)
{
    std::string name;
    for (std::size_t index = 0; index < encoded.size(); ++index) {
        if (encoded.substr(index).starts_with(encodedBlank)) {
            name += ' ';
            index += encodedBlank.size() - 1;
            continue;
        }
        const char character = encoded[index];
        if (character == '%' || character == ' ' || character == '#' || character == '?')
            return std::nullopt;
        name += character;
    }
    if (!gf_isSafeFolderName(name))
        return std::nullopt;
    return name;
}

// The first line of the link file (in the encoding its byte-order mark names) up to its last
// "l" (the end of ".xml"); none when the file gives no line. A line that names no archive file
// gives "", with a warning.
std::optional<std::string> lf_readLinkFile(const fs::path& path)
{
    std::vector<std::string> lines;
    if (!gf_readLinesByEncoding(gf_detectEncoding(path), path, lines) || lines.empty())
        return std::nullopt;
    std::string reference = lines.front();
    const std::size_t lastL = reference.rfind('l');
    reference.resize(lastL == std::string::npos ? 0 : lastL + 1);
    if (!reference.empty() && !gf_parseArchiveReference(reference)) {
        gf_logWarning(fmt::format("{} names no archive file: \"{}\"", path.string(), reference));
        return std::string();
    }
    return reference;
}

// Every archived airport file comes through here, with a handle of its own.
bool lf_fetch(const std::string& url, const fs::path& target)
{
    const CurlHandle handle(curl_easy_init());
    return gf_downloadFile(handle.get(), url, target, false, Transfer::airportFile);
}

// The stock archive holds a file for the airport; the copy fetched to find out is removed.
bool lf_probeStockArchive(const std::string& icao)
{
    const TemporaryFile copy(icao + ".xml");
    return gf_downloadStockFile(icao, copy.path());
}

// The link file's reference or the airport file's path in one of the two local folders; none
// when the folder holds neither.
std::optional<std::string> lf_findInFolder(const fs::path& folder, const std::string& icao)
{
    if (const fs::path link = folder / lf_txtFileName(icao); lf_exists(link)) {
        if (std::optional<std::string> reference = lf_readLinkFile(link))
            return reference;
    }
    if (const fs::path file = folder / lf_xmlFileName(icao); lf_exists(file))
        return file.string();
    return std::nullopt;
}

// A control character or one that a folder name cannot hold.
bool lf_refusedInFolderName(char character)
{
    const auto byte = static_cast<unsigned char>(character);
    return byte < 0x20 || byte == 0x7f ||
           std::string_view("/\\:*?\"<>|").find(character) != std::string_view::npos;
}

} // namespace

bool gf_isAirportCode(std::string_view code)
{
    return code.size() >= 3 && code.size() <= 4 && lf_isCode(code);
}

bool gf_isSafeFolderName(std::string_view name)
{
    if (name.empty() || name.find_first_not_of('.') == std::string_view::npos)
        return false;
    return std::ranges::none_of(name, lf_refusedInFolderName);
}

std::string gf_safeFolderName(std::string_view name)
{
    if (!name.empty() && name.find_first_not_of('.') == std::string_view::npos)
        return "_";
    std::string safe(name);
    std::ranges::replace_if(safe, lf_refusedInFolderName, '_');
    return safe;
}

std::optional<ArchiveReference> gf_parseArchiveReference(std::string_view reference)
{
    if (!reference.starts_with(archivePrefix))
        return std::nullopt;
    reference.remove_prefix(archivePrefix.size());
    const std::size_t slash = reference.rfind('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    const std::string_view folder = reference.substr(0, slash);
    std::string_view file = reference.substr(slash + 1);
    if (!file.ends_with(xmlExtension))
        return std::nullopt;
    file.remove_suffix(xmlExtension.size());
    if (file.size() != archiveCodeLength || !lf_isCode(file))
        return std::nullopt;
    if (folder == "stock" || folder == "simaddon")
        return ArchiveReference{std::string(folder), "", std::string(file)};
    if (!folder.starts_with(thirdpartyPrefix))
        return std::nullopt;
    std::optional<std::string> publisher =
        lf_decodePublisher(folder.substr(thirdpartyPrefix.size()));
    if (!publisher)
        return std::nullopt;
    return ArchiveReference{"thirdparty", std::move(*publisher), std::string(file)};
}

std::string gf_findAirportFile(const std::string& icao)
{
    if (!gf_isAirportCode(icao))
        return "";
    for (const fs::path& folder : {paths::myThirdparty, paths::mySimaddon}) {
        if (std::optional<std::string> reference = lf_findInFolder(folder, icao))
            return *reference;
    }
    if (lf_probeStockArchive(icao))
        return "archive/stock/" + icao + ".xml";
    return "";
}

bool gf_airportFileExists(const std::string& icao)
{
    if (!gf_isAirportCode(icao))
        return false;
    for (const fs::path& folder : {paths::myThirdparty, paths::mySimaddon}) {
        if (lf_exists(folder / lf_xmlFileName(icao)) || lf_exists(folder / lf_txtFileName(icao)))
            return true;
    }
    return lf_probeStockArchive(icao);
}

bool gf_downloadStockFile(const std::string& icao, const fs::path& target)
{
    return lf_fetch(gf_downloadBaseUrl(true) + "archive/stock/" + icao + ".xml", target);
}

std::string gf_downloadArchiveFile(const std::string& reference, const fs::path& target)
{
    const std::optional<ArchiveReference> parsed = gf_parseArchiveReference(reference);
    if (!parsed) {
        std::string refusal = fmt::format("refused archive reference: \"{}\"", reference);
        gf_logWarning(refusal);
        return refusal;
    }
    // The maker's own airports lie in the 2020 folder for either simulator.
    const std::string url = gf_downloadBaseUrl(parsed->kind != "thirdparty") + reference;
    if (lf_fetch(url, target))
        return "";
    std::string failure = fmt::format("failed to download: \"{}\"", url);
    gf_log(failure);
    return failure;
}
