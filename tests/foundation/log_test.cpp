/*
 * Runs the log through opening, writing, closing and rotation, then reads the files back. The log
 * is state shared by the whole process, so tests that open it successfully also close it before
 * they look at the result. ProgramFolders gives them a fresh working folder, which keeps
 * generations from one test out of the next.
 */
#include "foundation/log.h"

#include "tests/support/test_support.h"

#include <thread>

#include <gtest/gtest.h>

namespace {

using testing_support::ProgramFolders;
using testing_support::readFile;
using testing_support::readLines;
using testing_support::writeFile;

// One complete session. It leaves three lines, the header, the marker and a closing line, so the
// marker is found at index 1.
void lf_runOnce(std::string_view marker)
{
    gf_openLog();
    gf_log(marker);
    gf_closeLog();
}

TEST(Log, KeepsTwoOlderGenerations)
{
    ProgramFolders folders;
    lf_runOnce("first run");
    EXPECT_FALSE(std::filesystem::exists("Log0.txt"));
    lf_runOnce("second run");
    lf_runOnce("third run");
    // Opening the log moves older files one step along. By the third run the first has moved
    // twice, to Log00.txt, and the second once, to Log0.txt.
    EXPECT_EQ(readLines("Log00.txt").at(1), "first run");
    EXPECT_EQ(readLines("Log0.txt").at(1), "second run");
    const auto lines = readLines("Log.txt");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "third run");
    EXPECT_TRUE(lines[0].ends_with(" (utc) Morvane version 10.8.2 for MSFS 2020/2024")) << lines[0];
    // The time stamp takes 24 characters; the closing line consists of nothing else.
    EXPECT_EQ(lines[0].size(), 24u + std::string(" (utc) Morvane version 10.8.2 for MSFS 2020/2024").size());
    EXPECT_EQ(lines[2].size(), 24u);
}

TEST(Log, LinesOutsideTheOpenLogAreDropped)
{
    ProgramFolders folders;
    // A line logged before the open is neither kept for later nor an error.
    gf_log("before the open");
    gf_openLog();
    gf_logWarning("");
    gf_logIndented("indented");
    gf_log("two\nlines");
    gf_closeLog();
    gf_log("after the close");
    const std::string content = readFile("Log.txt");
    EXPECT_EQ(content.find("before the open"), std::string::npos);
    EXPECT_EQ(content.find("after the close"), std::string::npos);
    // The match begins with the end of the header line, so nothing may come between. An empty
    // warning still gets its arrow, and a line feed inside a text stays a bare one.
    EXPECT_NE(content.find("\r\n===> \r\n          indented\r\ntwo\nlines\r\n"), std::string::npos);
}

TEST(Log, LinesFromTwoThreadsNeverMix)
{
    ProgramFolders folders;
    gf_openLog();
    const std::string a(300, 'a');
    const std::string b(300, 'b');
    constexpr int linesPerThread = 2000;
    auto writer = [](const std::string& text) {
        for (int i = 0; i < linesPerThread; ++i)
            gf_log(text);
    };
    std::thread first(writer, a);
    std::thread second(writer, b);
    // Both threads must be finished before the log closes, or their remaining lines would be
    // dropped.
    first.join();
    second.join();
    gf_closeLog();
    const auto lines = readLines("Log.txt");
    // Two threads with 2000 lines each, plus header and closing line, make 4002. The loop below
    // skips those two outer lines.
    ASSERT_EQ(lines.size(), 2u + 2 * linesPerThread);
    for (std::size_t i = 1; i + 1 < lines.size(); ++i)
        ASSERT_TRUE(lines[i] == a || lines[i] == b) << "line " << i;
}

TEST(Log, RotationInsertsDigitsBeforeTheExtension)
{
    ProgramFolders folders;
    // The dot in the folder name checks that the digit goes before the file's extension and not
    // into the folder part.
    std::filesystem::create_directories("in.put");
    writeFile("in.put/AIG-regcodes.xml", "current");
    writeFile("in.put/AIG-regcodes0.xml", "previous");
    gf_rotateBackups("in.put/AIG-regcodes.xml");
    EXPECT_EQ(readFile("in.put/AIG-regcodes.xml"), "current");
    // The current file is copied, not moved. The previous generation has to go to 00 first, or
    // this copy would overwrite it.
    EXPECT_EQ(readFile("in.put/AIG-regcodes0.xml"), "current");
    EXPECT_EQ(readFile("in.put/AIG-regcodes00.xml"), "previous");

    writeFile("noextension", "kept");
    gf_rotateBackups("noextension");
    // Without an extension there is no place for the digit, and no backup is made.
    EXPECT_FALSE(std::filesystem::exists("noextension0"));
}

TEST(Log, UnwritableLogIsSystemError40)
{
    ProgramFolders folders;
    // A link into a missing folder: nothing to keep as a generation, and no file can be made.
    std::filesystem::create_symlink("missing/Log.txt", "Log.txt");
    try {
        gf_openLog();
        FAIL() << "no exception";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "sys error 40: Failed to write file Log.txt");
    }
}

} // namespace
