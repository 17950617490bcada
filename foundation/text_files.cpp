/*
 * Reads text files into lines and writes lines back with CR LF ends. For a file of unknown
 * encoding, gf_detectEncoding looks at its first two bytes and gf_readLinesByEncoding uses that
 * answer to choose a reader; each step opens the file anew. The 8-bit path streams line by line,
 * while the UTF-16 path loads the whole file, decodes it to units and converts each line to UTF-8.
 * The readers append, so the caller's earlier lines stay in place.
 */
#include "foundation/text_files.h"

#include "foundation/errors.h"
#include "foundation/log.h"
#include "foundation/status_line.h"
#include "foundation/text_conversion.h"
#include "platform/system/utf_conversion.h"

#include <cerrno>
#include <cstdio>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <fmt/format.h>

namespace {

constexpr std::string_view byteOrderMark{"\xEF\xBB\xBF"};

// Appends the stream's lines; the carriage return of a CR LF pair is dropped, as the home
// platform's text mode does. A last line without a line feed keeps a carriage return it ends
// with, as text mode does too.
template <typename Container>
void lf_readLines(std::ifstream& stream, Container& lines)
{
    for (std::string line; std::getline(stream, line);) {
        // getline sets the end-of-file flag only when the line ran into the end of the file. Thus
        // "a", CR, LF, "b", CR gives "a" and then "b" with its carriage return.
        const bool endedByLineFeed = !stream.eof();
        if (endedByLineFeed && !line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
    }
    // The loop ends with the failure flag set; without this the stream would go on reporting an
    // error after a normal read.
    stream.clear();
}

std::string lf_readAll(std::ifstream& stream)
{
    std::string bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    stream.clear();
    return bytes;
}

// The UTF-16 units of the file's bytes after the byte-order mark; a lone last byte is left out
// and reported through oddByte.
std::u16string lf_decodeUtf16Units(std::string_view bytes, bool& oddByte)
{
    // Stays false for a file without a mark, which is then decoded as little-endian with no bytes
    // skipped.
    bool bigEndian = false;
    if (bytes.size() >= 2) {
        const auto first = static_cast<unsigned char>(bytes[0]);
        const auto second = static_cast<unsigned char>(bytes[1]);
        if ((first == 0xFF && second == 0xFE) || (first == 0xFE && second == 0xFF)) {
            bigEndian = first == 0xFE;
            bytes.remove_prefix(2);
        }
    }
    // A mark has two bytes, so removing it does not change whether the count is odd.
    oddByte = bytes.size() % 2 != 0;
    std::u16string units;
    units.reserve(bytes.size() / 2);
    // The test on index + 1 leaves a lone last byte out. For FE FF 00 41 the remaining pair is 00
    // 41; being big-endian, low is 41 and high is 00, which gives the unit 0041.
    for (std::size_t index = 0; index + 1 < bytes.size(); index += 2) {
        const auto low = static_cast<unsigned char>(bytes[index + (bigEndian ? 1 : 0)]);
        const auto high = static_cast<unsigned char>(bytes[index + (bigEndian ? 0 : 1)]);
        units.push_back(static_cast<char16_t>((high << 8) | low));
    }
    return units;
}

// Converts first, so a line that throws is not appended. A carriage return is dropped here even
// from a last line without a line feed, unlike in lf_readLines.
void lf_appendUtf8Line(std::u16string_view wideLine, std::vector<std::string>& lines)
{
    std::string line = gf_wideToUtf8(wideLine);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    lines.push_back(std::move(line));
}

bool lf_readUtf16Lines(const std::filesystem::path& path, std::vector<std::string>& lines)
{
    WideTextFileReader reader;
    if (!reader.open(path))
        return false;
    try {
        reader.readIntoVector(lines);
    } catch (const win32::Utf8ConversionException& error) {
        gf_showStatus(fmt::format("conversion from error from utf16 to utf8, code: {}",
                                  error.errorCode),
                      true);
        // Lines converted before the failure remain in the caller's vector; only the result tells
        // that the file is incomplete.
        return false;
    } catch (const std::runtime_error& error) {
        // Takes other run-time errors, such as the overflow error for a line too long to convert.
        gf_showStatus(std::string("conversion from error from utf16 to utf8: ") + error.what(),
                      true);
        return false;
    }
    return true;
}

bool lf_readUtf8WithMarkLines(const std::filesystem::path& path, std::vector<std::string>& lines)
{
    TextFileReader reader;
    if (!reader.open(path))
        return false;
    // The vector may already hold lines from elsewhere; the mark can only stand at the start of
    // the first line this call adds.
    const std::size_t firstNew = lines.size();
    reader.readIntoVector(lines);
    // Only a whole mark is removed: a file that starts EF BB without BF loses no real bytes.
    if (lines.size() > firstNew && lines[firstNew].starts_with(byteOrderMark))
        lines[firstNew].erase(0, byteOrderMark.size());
    return true;
}

bool lf_read8BitLines(const std::filesystem::path& path, std::vector<std::string>& lines)
{
    TextFileReader reader;
    if (!reader.open(path))
        return false;
    reader.readIntoVector(lines);
    return true;
}

// A folder is not a file to read, as on the home platform (there its open fails).
bool lf_isFolder(const std::filesystem::path& path)
{
    // The error_code overload does not throw for a failing lookup. A missing path counts as no
    // folder, and the open that follows then fails by itself.
    std::error_code ignored;
    return std::filesystem::is_directory(path, ignored);
}

std::FILE* lf_openForReading(const std::filesystem::path& path)
{
    if (lf_isFolder(path)) {
        // Set by hand because fopen is not called here; gf_detectEncoding logs errno as the
        // reason.
        errno = EISDIR;
        return nullptr;
    }
    return std::fopen(path.c_str(), "rb");
}

// Lets unique_ptr close the file on each return path; unique_ptr does not call it for a null
// pointer.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Shared by the vector and the list version. Opening empties the file first, so an empty container
// leaves an empty file.
template <typename Lines>
bool lf_writeEachLine(const Lines& lines, const std::filesystem::path& path)
{
    TextFileWriter writer;
    if (!writer.open(path))
        return false;
    for (const auto& line : lines)
        writer.writeLine(line);
    writer.close();
    return true;
}

} // namespace

bool TextFileReader::open(const std::filesystem::path& path)
{
    // Closing also clears error flags left by an earlier file or a failed open.
    close();
    if (lf_isFolder(path))
        return false;
    stream_.open(path, std::ios::in | std::ios::binary);
    return stream_.is_open();
}

void TextFileReader::readIntoList(std::list<std::string>& lines) { lf_readLines(stream_, lines); }

void TextFileReader::readIntoVector(std::vector<std::string>& lines)
{
    lf_readLines(stream_, lines);
}

void TextFileReader::close()
{
    if (stream_.is_open())
        stream_.close();
    stream_.clear();
}

TextFileWriter::~TextFileWriter() { close(); }

bool TextFileWriter::open(const std::filesystem::path& path)
{
    close();
    // A carriage return that ended the previous file must not affect a line feed that starts this
    // one.
    lastWasCarriageReturn_ = false;
    stream_.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
    return stream_.is_open();
}

// Copies the text piece by piece between line feeds and writes each line end itself, as the binary
// stream translates nothing. "a", LF, "b" goes out as "a", CR LF, "b", and the "b" stays open for
// a later write or endLine.
void TextFileWriter::write(std::string_view text)
{
    std::size_t start = 0;
    for (std::size_t lineFeed = text.find('\n'); lineFeed != std::string_view::npos;
         lineFeed = text.find('\n', start)) {
        // A line feed at the start of a piece has no earlier character to look at there, so the
        // remembered flag decides. If one call ends with CR and the next begins with LF, only the
        // LF is added.
        const bool precededByCarriageReturn =
            lineFeed > start ? text[lineFeed - 1] == '\r' : lastWasCarriageReturn_;
        stream_ << text.substr(start, lineFeed - start);
        stream_ << (precededByCarriageReturn ? "\n" : "\r\n");
        start = lineFeed + 1;
        // The line end just written used up any carriage return, so in two line feeds in a row the
        // second gets its own CR.
        lastWasCarriageReturn_ = false;
    }
    const std::string_view rest = text.substr(start);
    stream_ << rest;
    // An empty write keeps the flag, so a CR LF pair split around it is still recognised.
    if (!rest.empty())
        lastWasCarriageReturn_ = rest.back() == '\r';
}

void TextFileWriter::endLine()
{
    stream_ << "\r\n";
    // Each finished line is handed to the system at once, at the cost of a flush per line in
    // writeLine.
    stream_.flush();
    lastWasCarriageReturn_ = false;
}

void TextFileWriter::writeLine(std::string_view text)
{
    write(text);
    endLine();
}

void TextFileWriter::close()
{
    // Makes a repeated close do nothing, which the destructor relies on after an explicit one.
    if (!stream_.is_open())
        return;
    stream_.flush();
    stream_.close();
}

bool WideTextFileReader::open(const std::filesystem::path& path)
{
    if (stream_.is_open())
        stream_.close();
    stream_.clear();
    if (lf_isFolder(path))
        return false;
    stream_.open(path, std::ios::in | std::ios::binary);
    return stream_.is_open();
}

// Splits the decoded units at line feeds before converting, so a conversion error affects one line
// and the earlier ones are already delivered.
void WideTextFileReader::readIntoVector(std::vector<std::string>& lines)
{
    bool oddByte = false;
    const std::u16string units = lf_decodeUtf16Units(lf_readAll(stream_), oddByte);
    const std::u16string_view text{units};
    std::size_t start = 0;
    for (std::size_t lineFeed = text.find(u'\n'); lineFeed != std::u16string_view::npos;
         lineFeed = text.find(u'\n', start)) {
        lf_appendUtf8Line(text.substr(start, lineFeed - start), lines);
        start = lineFeed + 1;
    }
    // The lone last byte of an odd byte count belongs to the last line: it cannot be decoded.
    if (oddByte)
        throw win32::Utf8ConversionException("Invalid UTF-16 sequence found in input string.",
                                             ERROR_NO_UNICODE_TRANSLATION, win32::UTF16_TO_UTF8);
    // Skipped when the last unit was a line feed, so that a final line end adds no empty line.
    if (start < text.size())
        lf_appendUtf8Line(text.substr(start), lines);
}

// Repeated calls add to the lines already held. The pointer refers to the member, so it is valid
// only as long as this object, and its contents change with the next call.
const std::vector<std::string>* TextFileLines::readLines(std::size_t reserveCount)
{
    TextFileReader reader;
    if (!reader.open(path))
        return nullptr;
    // reserve takes a total capacity, not an addition to the lines already held.
    lines.reserve(reserveCount);
    reader.readIntoVector(lines);
    reader.close();
    return lines.empty() ? nullptr : &lines;
}

bool gf_writeTextFile(std::string_view text, const std::filesystem::path& path, bool lineEnd)
{
    TextFileWriter writer;
    if (!writer.open(path))
        return false;
    writer.write(text);
    if (lineEnd)
        writer.endLine();
    writer.close();
    return true;
}

bool gf_writeLines(const std::vector<std::string>& lines, const std::filesystem::path& path)
{
    return lf_writeEachLine(lines, path);
}

bool gf_writeLineList(const std::list<std::string>& lines, const std::filesystem::path& path)
{
    return lf_writeEachLine(lines, path);
}

TextEncoding gf_detectEncoding(const std::filesystem::path& path)
{
    // Cleared so that the logged number comes from this open and not from an earlier call.
    errno = 0;
    const std::unique_ptr<std::FILE, FileCloser> file{lf_openForReading(path)};
    if (!file) {
        // Copied at once, because building the log text may itself change errno.
        const int error = errno;
        gf_log(fmt::format("cannot open file {} for character encoding, err: {}", path.string(),
                           error));
        return TextEncoding::none_found;
    }
    unsigned char bytes[2] = {};
    // A file of zero or one byte cannot hold a two-byte mark and counts as 8-bit text, as does a
    // failing read.
    if (std::fread(bytes, 1, sizeof bytes, file.get()) < sizeof bytes)
        return TextEncoding::ANSI;
    if (bytes[0] == 0xFF && bytes[1] == 0xFE)
        return TextEncoding::UTF16_LE;
    if (bytes[0] == 0xFE && bytes[1] == 0xFF)
        return TextEncoding::UTF16_BE;
    if (bytes[0] == 0xEF && bytes[1] == 0xBB)
        return TextEncoding::UTF8_with_BOM;
    return TextEncoding::ANSI;
}

bool gf_readLinesByEncoding(TextEncoding encoding, const std::filesystem::path& path,
                            std::vector<std::string>& lines)
{
    switch (encoding) {
    case TextEncoding::UTF16_LE:
    // Both byte orders share one reader, which finds the order again from the mark; the value
    // passed in does not reach it.
    case TextEncoding::UTF16_BE:
        return lf_readUtf16Lines(path, lines);
    case TextEncoding::UTF8_with_BOM:
        return lf_readUtf8WithMarkLines(path, lines);
    // ANSI, UTF8_without_BOM and none_found come here. For none_found the result depends on a new
    // attempt to open the file.
    default:
        return lf_read8BitLines(path, lines);
    }
}
