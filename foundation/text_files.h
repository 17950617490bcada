#pragma once
// Text files read whole as lines or written line by line, and the reading of files that come
// as 8-bit text, UTF-8 with a byte-order mark or UTF-16 in either byte order.
//
// Lines are split at line feeds. The 8-bit readers take the bytes as they are, except that the
// carriage return of a CR LF pair is removed (the home platform's text mode). A file that ends
// without a line feed still gives its last line; a final line feed adds no empty line; an empty
// file gives no line. Written line ends are CR LF. No operation keeps shared state: any thread
// may use them on different files.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <list>
#include <string>
#include <string_view>
#include <vector>

enum class TextEncoding : int32_t {
    ANSI = 0,             // no known byte-order mark: the bytes are taken as they are
    UTF16_LE = 1,         // starts with FF FE
    UTF16_BE = 2,         // starts with FE FF
    UTF8_with_BOM = 3,    // starts with EF BB
    UTF8_without_BOM = 4, // never produced by the detection
    none_found = 5,       // the file cannot be opened
};

class TextFileReader {
public:
    virtual ~TextFileReader() = default;
    // True when the file is open for reading (an open file is closed first).
    bool open(const std::filesystem::path& path);
    // Append every line of the open file, in order; then the stream's error state is cleared.
    void readIntoList(std::list<std::string>& lines);
    void readIntoVector(std::vector<std::string>& lines);
    void close();

private:
    std::ifstream stream_;
};

class TextFileWriter {
public:
    // Flushes and closes the file when it is open.
    virtual ~TextFileWriter();
    // True when the file is open for writing, created or emptied.
    bool open(const std::filesystem::path& path);
    // Writes the text; each line feed in it is written as CR LF (one already preceded by a
    // carriage return is left as it is, so CR LF texts do not get a second CR).
    void write(std::string_view text);
    // Writes a CR LF line end and flushes.
    void endLine();
    void writeLine(std::string_view text);
    // Flushes and closes; a failing close only marks the stream as failed.
    void close();

private:
    std::ofstream stream_;
    bool lastWasCarriageReturn_ = false;
};

// Decodes a UTF-16 file, the byte order taken from its byte-order mark (little-endian without
// one); the mark is not delivered as a character.
class WideTextFileReader {
public:
    bool open(const std::filesystem::path& path);
    // Appends the file's lines converted to UTF-8, each without the carriage return of its line
    // end. An invalid sequence (also a lone last byte of a file with an odd byte count) raises
    // win32::Utf8ConversionException; the lines before the invalid one are appended already.
    void readIntoVector(std::vector<std::string>& lines);

private:
    std::ifstream stream_;
};

struct TextFileLines {
    std::filesystem::path path;
    std::vector<std::string> lines;

    // Appends the file's lines (room reserved for reserveCount); the lines held, or nullptr when
    // the file cannot be opened or no line is held.
    const std::vector<std::string>* readLines(std::size_t reserveCount);
};

// Writes the text, and a line end when lineEnd is set, into a new file. False only when the
// file cannot be opened.
bool gf_writeTextFile(std::string_view text, const std::filesystem::path& path, bool lineEnd);
// Writes each line followed by a line end into a new file. False only when the file cannot be
// opened.
bool gf_writeLines(const std::vector<std::string>& lines, const std::filesystem::path& path);
bool gf_writeLineList(const std::list<std::string>& lines, const std::filesystem::path& path);

// The encoding from the file's first two bytes; none_found (and a log line) when the file cannot
// be opened.
TextEncoding gf_detectEncoding(const std::filesystem::path& path);

// Appends the file's lines as UTF-8; true when the file was read. A UTF-16 conversion failure
// shows a logged status message and gives false, keeping the lines appended before it.
bool gf_readLinesByEncoding(TextEncoding encoding, const std::filesystem::path& path,
                            std::vector<std::string>& lines);
