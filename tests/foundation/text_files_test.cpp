/*
 * Tests the reading and writing of text files down to the byte: line splitting, CR LF output,
 * detection of the encoding, and conversion of UTF-16 content to UTF-8 lines. The usual path is to
 * write raw bytes to a temporary file, let gf_detectEncoding name the encoding, and pass it to
 * gf_readLinesByEncoding, which appends to the caller's list. That function reports trouble by
 * returning false, while the wide reader used directly throws. Lines read before a failure stay in
 * the list in both cases.
 */
#include "foundation/errors.h"
#include "foundation/log.h"
#include "foundation/text_conversion.h"
#include "foundation/text_files.h"
#include "foundation/window_state.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <list>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::writeFile;
using Lines = std::vector<std::string>;

// Builds file content with a chosen byte order, whatever the order of the machine. The unit 0x00E9
// becomes E9 00 in little-endian and 00 E9 in big-endian form.
std::string utf16Bytes(std::u16string_view text, bool bigEndian, bool withMark = true)
{
    // The mark is added as an ordinary unit, so the loop orders its bytes too: FF FE or FE FF.
    std::u16string units = withMark ? u"\uFEFF" : u"";
    units += text;
    std::string bytes;
    for (const char16_t unit : units) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

class TextFiles : public ::testing::Test {
protected:
    // Writes the bytes and returns the path. The default name is the same for each call, so a
    // later call replaces the earlier file; give a name when two files must exist together.
    fs::path file(const std::string& content, const std::string& name = "file.txt")
    {
        const fs::path path = folder_.path() / name;
        writeFile(path, content);
        return path;
    }
    // A path that the fixture does not create, for the failure cases.
    fs::path missing() const { return folder_.path() / "missing.txt"; }
    const fs::path& folder() const { return folder_.path(); }

private:
    testing_support::TempFolder folder_;
};

struct EightBitCase {
    const char* label;
    std::string content;
    Lines lines;
};

TEST_F(TextFiles, EightBitReadersSplitAtLineFeedsAndDropTheCrOfCrLf)
{
    // A line ends at a line feed, and one CR directly before it goes too: "a\rb\r\r\n" gives
    // "a\rb\r". A final line feed closes the last line and does not start an empty one, so "\n" is
    // one empty line and an empty file has none.
    const EightBitCase cases[] = {
        {"empty file", "", {}},
        {"one line feed", "\n", {""}},
        {"CR LF and LF ends", "a\r\nb\nc\r\n", {"a", "b", "c"}},
        {"last line without end", "a\r\nlast", {"a", "last"}},
        {"empty lines", "\r\n\r\nx\r\n", {"", "", "x"}},
        {"lone CR stays", "a\rb\r\r\n", {"a\rb\r"}},
        {"CR at the end of the file stays", "a\r", {"a\r"}},
        {"bytes as they are", "\xEF\xBB\xBF\xE9t\xE9\n", {"\xEF\xBB\xBF\xE9t\xE9"}},
    };
    for (const auto& c : cases) {
        const fs::path path = file(c.content);
        TextFileReader reader;
        ASSERT_TRUE(reader.open(path)) << c.label;
        // The entry already present must survive, because the reader appends and does not clear.
        Lines vectorLines{"kept"};
        reader.readIntoVector(vectorLines);
        Lines expected{"kept"};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(vectorLines, expected) << c.label;

        // The first read has used up the file, so it is opened again. This also shows that one
        // reader can be used for several files in turn.
        ASSERT_TRUE(reader.open(path)) << c.label;
        std::list<std::string> listLines;
        reader.readIntoList(listLines);
        EXPECT_EQ(Lines(listLines.begin(), listLines.end()), c.lines) << c.label;
    }
}

TEST_F(TextFiles, ReadersDoNotOpenMissingFilesOrFolders)
{
    TextFileReader reader;
    EXPECT_FALSE(reader.open(missing()));
    // On POSIX systems opening a folder for reading can succeed at first, so it needs a case
    // besides the missing file.
    EXPECT_FALSE(reader.open(folder()));
    WideTextFileReader wideReader;
    EXPECT_FALSE(wideReader.open(missing()));
    TextFileWriter writer;
    // The writer does not create missing parent folders.
    EXPECT_FALSE(writer.open(folder() / "no such folder" / "out.txt"));
}

TEST_F(TextFiles, FileLinesGiveNothingWithoutLinesAndAppendWhenReadAgain)
{
    TextFileLines absent{missing(), {}};
    // A missing file and an empty one both give a null pointer, so callers have to check it before
    // use and cannot tell the two apart by it.
    EXPECT_EQ(absent.readLines(8), nullptr);
    TextFileLines empty{file("", "empty.txt"), {}};
    EXPECT_EQ(empty.readLines(8), nullptr);

    TextFileLines lines{file("one\r\ntwo"), {}};
    // The number is room to reserve, not a limit: the capacity is at least 48 afterwards, and a
    // later read with 0 still returns both lines.
    const Lines* read = lines.readLines(48);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(*read, (Lines{"one", "two"}));
    EXPECT_GE(lines.lines.capacity(), 48u);
    // Reading again adds to the same list, so the two lines become four.
    ASSERT_NE(lines.readLines(0), nullptr);
    EXPECT_EQ(lines.lines, (Lines{"one", "two", "one", "two"}));
}

TEST_F(TextFiles, WritersEndLinesWithCrLf)
{
    const fs::path path = folder() / "out.txt";
    // Longer than what follows, so a write that did not cut the file would leave a visible tail.
    writeFile(path, "an older and much longer content");

    // The last argument decides whether a line end is added after the text.
    ASSERT_TRUE(gf_writeTextFile("abc", path, true));
    EXPECT_EQ(readFile(path), "abc\r\n");
    ASSERT_TRUE(gf_writeTextFile("abc", path, false));
    EXPECT_EQ(readFile(path), "abc");
    // Empty text is a success as well, and it creates the file with no bytes in it.
    ASSERT_TRUE(gf_writeTextFile("", path, false));
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(fs::file_size(path), 0u);
    // Line feeds inside a text become CR LF once; a CR LF already there is not doubled.
    ASSERT_TRUE(gf_writeTextFile("a\nb\r\nc", path, true));
    EXPECT_EQ(readFile(path), "a\r\nb\r\nc\r\n");

    ASSERT_TRUE(gf_writeLines({"first", "", "last"}, path));
    EXPECT_EQ(readFile(path), "first\r\n\r\nlast\r\n");
    // No lines means an empty file, not a single blank line.
    ASSERT_TRUE(gf_writeLines({}, path));
    EXPECT_EQ(readFile(path), "");

    EXPECT_FALSE(gf_writeTextFile("x", folder() / "no such folder" / "out.txt", true));
    EXPECT_FALSE(gf_writeLines({"x"}, folder()));
}

TEST_F(TextFiles, WriterSeesACarriageReturnOfAnEarlierWrite)
{
    const fs::path path = folder() / "out.txt";
    {
        // The inner block ends the writer's life, so the file is complete before it is read back.
        TextFileWriter writer;
        ASSERT_TRUE(writer.open(path));
        writer.write("a\r");
        // The writer has to remember that the previous call ended in CR. This line feed then
        // completes the pair and gives "a\r\n"; looked at alone it would gain a second CR. The one
        // after b has no CR before it and receives one.
        writer.write("\nb\n");
        writer.writeLine("c");
    }
    EXPECT_EQ(readFile(path), "a\r\nb\r\nc\r\n");
}

TEST_F(TextFiles, WrittenLinesReadBackAsTheyWere)
{
    // A blank line, spaces at the edges and non-ASCII bytes would each reveal trimming or
    // conversion on the way.
    const Lines lines{"x", "", " spaced ", "caf\xC3\xA9"};
    const fs::path path = folder() / "round.txt";
    ASSERT_TRUE(gf_writeLines(lines, path));
    TextFileLines read{path, {}};
    ASSERT_NE(read.readLines(4), nullptr);
    EXPECT_EQ(read.lines, lines);
}

struct ProbeCase {
    const char* label;
    std::string content;
    TextEncoding encoding;
};

TEST_F(TextFiles, EncodingComesFromTheFirstTwoBytes)
{
    // Two bytes decide, so EF BB counts as the UTF-8 mark even when the third byte is another one.
    // Fewer than two bytes, or an unknown pair, gives ANSI. Some literals are split because a hex
    // escape would otherwise take in a following a, b or c as a further digit.
    const ProbeCase cases[] = {
        {"UTF-16 LE", "\xFF\xFE" "a\0", TextEncoding::UTF16_LE},
        {"UTF-16 BE", "\xFE\xFF" "\0a", TextEncoding::UTF16_BE},
        {"UTF-8 mark", "\xEF\xBB\xBF" "abc", TextEncoding::UTF8_with_BOM},
        {"first two bytes of the mark", "\xEF\xBB" "c", TextEncoding::UTF8_with_BOM},
        {"mark bytes only", "\xFF\xFE", TextEncoding::UTF16_LE},
        {"plain text", "plain", TextEncoding::ANSI},
        {"one byte", "\xFF", TextEncoding::ANSI},
        {"empty", "", TextEncoding::ANSI},
        {"mark bytes reversed", "\xBB\xEF", TextEncoding::ANSI},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gf_detectEncoding(file(c.content)), c.encoding) << c.label;

    // Another reader holding the file open does not stop the probe.
    const fs::path held = file("\xFE\xFF", "held.txt");
    std::ifstream other(held, std::ios::binary);
    ASSERT_TRUE(other.is_open());
    EXPECT_EQ(gf_detectEncoding(held), TextEncoding::UTF16_BE);
}

TEST(TextFilesProbe, AFileThatCannotBeOpenedIsLoggedAndNoneFound)
{
    testing_support::ProgramFolders folders;
    // Opened before the probe, as lines logged while the log is closed are dropped.
    gf_openLog();
    const fs::path path = folders.work() / "absent.cfg";
    // Distinct from ANSI, which is the answer for a file that opens but is empty.
    EXPECT_EQ(gf_detectEncoding(path), TextEncoding::none_found);
    gf_closeLog();
    EXPECT_NE(readFile("Log.txt").find("cannot open file " + path.string() +
                                       " for character encoding, err: 2\r\n"),
              std::string::npos);
}

struct EncodedCase {
    const char* label;
    std::string content;
    TextEncoding encoding;
};

TEST_F(TextFiles, EveryEncodingGivesTheSameUtf8Lines)
{
    // Covers a blank line, a character of one unit, one that needs a surrogate pair, and a last
    // line without an end.
    const std::u16string text = u"[fltsim.0]\r\n\r\ntitle=Caf\u00E9 \U0001D11E\r\nlast";
    const std::string utf8 = gf_wideToUtf8(text);
    // Spelled out as bytes and not derived from utf8, so a mistake in gf_wideToUtf8 would show
    // here.
    const Lines expected{"[fltsim.0]", "", "title=Caf\xC3\xA9 \xF0\x9D\x84\x9E", "last"};
    const EncodedCase cases[] = {
        {"8-bit", utf8, TextEncoding::ANSI},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + utf8, TextEncoding::UTF8_with_BOM},
        {"UTF-16 LE", utf16Bytes(text, false), TextEncoding::UTF16_LE},
        {"UTF-16 BE", utf16Bytes(text, true), TextEncoding::UTF16_BE},
        {"UTF-16 LE, final line end", utf16Bytes(text + u"\r\n", false), TextEncoding::UTF16_LE},
        {"UTF-16 LE lines ended by LF",
         utf16Bytes(u"[fltsim.0]\n\ntitle=Caf\u00E9 \U0001D11E\nlast", false),
         TextEncoding::UTF16_LE},
    };
    for (const auto& c : cases) {
        const fs::path path = file(c.content);
        // The detected encoding must equal the one handed to the reader next, which ties the two
        // steps together.
        EXPECT_EQ(gf_detectEncoding(path), c.encoding) << c.label;
        Lines lines;
        EXPECT_TRUE(gf_readLinesByEncoding(c.encoding, path, lines)) << c.label;
        EXPECT_EQ(lines, expected) << c.label;
    }
}

struct MarkCase {
    const char* label;
    std::string content;
    Lines lines;
};

TEST_F(TextFiles, OnlyAWholeUtf8MarkIsRemovedFromTheFirstNewLine)
{
    // The list already holds "keep", so the mark has to be removed from index 1, the first line
    // this call adds, and not from the front of the list. A file with nothing but the mark still
    // gives one empty line. An incomplete mark is ordinary content and stays.
    const MarkCase cases[] = {
        {"mark only", "\xEF\xBB\xBF", {"keep", ""}},
        {"mark and a line end", "\xEF\xBB\xBF\r\nx", {"keep", "", "x"}},
        {"half a mark", "\xEF\xBB" "cd\r\n", {"keep", "\xEF\xBB" "cd"}},
        {"mark in the second line stays", "\xEF\xBB\xBF" "a\n\xEF\xBB\xBF" "b",
         {"keep", "a", "\xEF\xBB\xBF" "b"}},
    };
    for (const auto& c : cases) {
        Lines lines{"keep"};
        EXPECT_TRUE(gf_readLinesByEncoding(TextEncoding::UTF8_with_BOM, file(c.content), lines))
            << c.label;
        EXPECT_EQ(lines, c.lines) << c.label;
    }
}

TEST_F(TextFiles, FilesThatCannotBeOpenedGiveFalseForEveryEncoding)
{
    // Even none_found is accepted as an argument; with a missing file the answer is false and the
    // list stays empty.
    for (const auto encoding :
         {TextEncoding::ANSI, TextEncoding::UTF16_LE, TextEncoding::UTF16_BE,
          TextEncoding::UTF8_with_BOM, TextEncoding::UTF8_without_BOM, TextEncoding::none_found}) {
        Lines lines;
        EXPECT_FALSE(gf_readLinesByEncoding(encoding, missing(), lines));
        EXPECT_TRUE(lines.empty());
    }
}

// The result and the lines are separate expectations, because a failed read can still deliver
// lines.
struct BrokenCase {
    const char* label;
    std::string content;
    bool result;
    Lines lines;
};

TEST_F(TextFiles, BrokenUtf16KeepsTheLinesBeforeTheBrokenOne)
{
    const std::u16string loneSurrogate(1, char16_t(0xD800));
    // Lines are converted one by one, so "one" and "two" survive the bad third line and "four" is
    // not reached. A spare byte spoils the line it belongs to: after an unfinished "two" that line
    // is lost, after a complete "one" nothing is. The first odd-byte sample is big-endian yet read
    // as UTF16_LE, so the mark in the file outweighs the argument; without a mark the bytes are
    // taken as little-endian.
    const BrokenCase cases[] = {
        {"mark only", utf16Bytes(u"", false), true, {}},
        {"no mark is little-endian", utf16Bytes(u"ab\r\n", false, false), true, {"ab"}},
        {"invalid third line",
         utf16Bytes(u"one\r\ntwo\r\nth" + loneSurrogate + u"ree\r\nfour\r\n", false), false,
         {"one", "two"}},
        {"odd byte count", utf16Bytes(u"one\r\ntwo", true) + "x", false, {"one"}},
        {"odd byte count after a line end", utf16Bytes(u"one\r\n", false) + "x", false, {"one"}},
        {"one byte after the mark", "\xFF\xFE" "x", false, {}},
    };
    for (const auto& c : cases) {
        Lines lines;
        EXPECT_EQ(gf_readLinesByEncoding(TextEncoding::UTF16_LE, file(c.content), lines), c.result)
            << c.label;
        EXPECT_EQ(lines, c.lines) << c.label;
    }
}

TEST_F(TextFiles, BrokenUtf16ShowsTheConversionCodeOnTheStatusLine)
{
    // The third line is a low surrogate without its high one, which cannot be converted.
    const std::u16string broken = u"one\r\ntwo\r\n" + std::u16string(1, char16_t(0xDC00)) + u"\r\n";
    Lines lines;
    const auto path = file(utf16Bytes(broken, true));
    EXPECT_FALSE(gf_readLinesByEncoding(TextEncoding::UTF16_BE, path, lines));
    EXPECT_EQ(lines, (Lines{"one", "two"}));
    // The window state is shared by the process, so the message is read under its mutex.
    const std::lock_guard lock(windowState.statusMutex);
    // The number is the errorCode of the conversion exception; the function reports it here and
    // returns false instead of letting the exception out.
    EXPECT_EQ(windowState.message, "conversion from error from utf16 to utf8, code: 1113");
}

TEST_F(TextFiles, WideReaderRaisesTheConversionFailure)
{
    WideTextFileReader reader;
    // The trailing z is half a unit, left over after a complete first line.
    ASSERT_TRUE(reader.open(file(utf16Bytes(u"ok\n", false) + "z")));
    Lines lines;
    try {
        reader.readIntoVector(lines);
        ADD_FAILURE() << "no exception";
    } catch (const win32::Utf8ConversionException& error) {
        EXPECT_EQ(error.errorCode, 1113u);
        EXPECT_EQ(error.direction, win32::UTF16_TO_UTF8);
        EXPECT_STREQ(error.what(), "Invalid UTF-16 sequence found in input string.");
    }
    // The line finished before the exception is already in the caller's list and stays there.
    EXPECT_EQ(lines, (Lines{"ok"}));
}

} // namespace
