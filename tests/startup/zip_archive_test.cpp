// Zip archives made with libzip in a temporary folder: listing, copying entries out in chunks,
// and damaged entries that must never replace a target.

#include "startup/zip_archive.h"
#include "tests/support/test_support.h"

#include <filesystem>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::writeFile;

// Since 251 is prime, the values run through all of 0 to 250 before repeating: 0, 131, 11, 142 and
// so on. Zero bytes are among them, and a lost or shifted chunk changes the result.
std::string lf_sample()
{
    std::string bytes;
    for (int i = 0; i < 5000; ++i)
        bytes += static_cast<char>((i * 131) % 251);
    return bytes;
}

class Zip : public ::testing::Test {
protected:
    fs::path file(const char* name) const { return folder_.path() / name; }
    testing_support::TempFolder folder_;
    // Both limits are at their maximum, so the failures in these tests come from the archive or
    // the target and not from a bound.
    ExtractionBudget unbounded{UINT64_MAX, UINT64_MAX};
};

TEST_F(Zip, ListsEntriesInOrderAndCopiesThemInChunks)
{
    const std::string sample = lf_sample();
    ASSERT_TRUE(gf_writeZipArchive(file("a.zip"), {{"dir/", ""}, {"dir/b.bin", sample}, {"c.txt", "c"}}));
    ZipArchive archive(file("a.zip"));
    ASSERT_TRUE(archive.open());
    const auto entries = archive.getEntries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].getName(), "dir/");
    EXPECT_TRUE(entries[0].isDirectory());
    EXPECT_EQ(entries[1].getName(), "dir/b.bin");
    EXPECT_EQ(entries[1].getSize(), sample.size());
    // The folder entry is left out here, giving 2 of the 3.
    EXPECT_EQ(archive.getFileEntries().size(), 2u);

    std::ostringstream out;
    // 5000 is not a multiple of 7: after 714 full chunks 2 bytes remain, so a short last chunk is
    // covered.
    EXPECT_EQ(entries[1].readContent(out, 7), 0);
    EXPECT_EQ(out.str(), sample);

    EXPECT_EQ(gf_extractZipEntry(entries[2], file("c.out"), 0x80000, unbounded), 0);
    EXPECT_EQ(readFile(file("c.out")), "c");

    // Entries may outlive the open archive; reading one then gives an error code.
    archive.close();
    std::ostringstream afterClose;
    EXPECT_EQ(entries[1].readContent(afterClose, 7), ZipEntry::archiveClosed);
}

TEST_F(Zip, MissingOrForeignFileDoesNotOpen)
{
    // Starts with the letters of a zip signature, so those two alone must not be enough to open
    // it.
    writeFile(file("text.zip"), "PK but not really an archive");
    for (const char* name : {"missing.zip", "text.zip"}) {
        ZipArchive archive(file(name));
        EXPECT_FALSE(archive.open()) << name;
        EXPECT_TRUE(archive.getEntries().empty()) << name;
    }
    // An archive without entries opens. Only the result of open() tells it from a failed one, as
    // both list nothing.
    ASSERT_TRUE(gf_writeZipArchive(file("empty.zip"), {}));
    ZipArchive empty(file("empty.zip"));
    ASSERT_TRUE(empty.open());
    EXPECT_TRUE(empty.getEntries().empty());
}

TEST_F(Zip, DamagedEntryLeavesTheTargetAsItWas)
{
    const std::string sample = lf_sample();
    ASSERT_TRUE(gf_writeZipArchive(file("a.zip"), {{"b.bin", sample}}));
    // The byte changed is at 30 + 5 + 40 = 75, with 5 for the name b.bin. XOR with a value other
    // than zero always alters it.
    std::string bytes = readFile(file("a.zip"));
    // The entry's data follows its 30-byte local header and its name.
    bytes[30 + 5 + 40] = static_cast<char>(bytes[30 + 5 + 40] ^ 0x5a);
    writeFile(file("a.zip"), bytes);

    // Earlier content makes it visible if a failed extraction truncates or replaces the target.
    writeFile(file("target"), "previous");
    ZipArchive archive(file("a.zip"));
    ASSERT_TRUE(archive.open());
    const auto entries = archive.getEntries();
    ASSERT_EQ(entries.size(), 1u);
    // Any error code will do, as the damage may show while decompressing or only at the checksum.
    EXPECT_NE(gf_extractZipEntry(entries[0], file("target"), 1024, unbounded), 0);
    EXPECT_EQ(readFile(file("target")), "previous");
    EXPECT_FALSE(fs::exists(file("target.part")));
}

TEST_F(Zip, UnwritableTargetIsAWriteFailure)
{
    ASSERT_TRUE(gf_writeZipArchive(file("a.zip"), {{"b.bin", "b"}}));
    ZipArchive archive(file("a.zip"));
    ASSERT_TRUE(archive.open());
    // The parent folder does not exist, so the entry is sound but its output cannot be created.
    EXPECT_EQ(gf_extractZipEntry(archive.getEntries()[0], file("no-folder") / "target", 1024,
                                 unbounded),
              ZipEntry::writeFailed);
}

} // namespace
