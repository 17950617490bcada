// The program update check against a local download server: nothing offered for the same or an
// older version, the installer offered for a newer one only when its archive matches the
// published checksum and holds exactly one file.

#include "foundation/errors.h"
#include "foundation/folders.h"
#include "startup/sha256.h"
#include "startup/version_check.h"
#include "tests/startup/download_fixture.h"

#include <filesystem>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using testing_support::readFile;

// Must agree with the 10, 9 and 0 written into the version files below and with the expected
// messages.
const Version newer{10, 9, 0};
// Line ends and a zero byte would expose a copy made in text mode or as a C string. The zero is
// appended on its own because building a string from a literal stops at the first one.
const std::string installerBytes = std::string("MZ installer\r\n\n") + '\0' + "end";
const std::string failedText =
    "The downloading/unzipping of the new version failed? Try manually via Bramwick website";

// publish prepares the server side, the test runs gf_checkProgramVersion, and expectRefused holds
// what every refusal has in common.
class ProgramUpdate : public download_testing::DownloadFixture {
protected:
    std::string archivePath() const { return "release/" + gf_installerArchiveName(newer); }

    // The installer archive on the server and its version file, with the archive's checksum
    // unless another one is given.
    void publish(const std::vector<ZipSourceEntry>& entries, std::string checksum = {}) const
    {
        serveZip(archivePath(), entries);
        // Empty means "take it from the archive", which is why the archive is served first. A
        // version file without a checksum cannot be made here and is served directly by its test.
        if (checksum.empty())
            checksum = *gf_fileSha256Hex(downloads() / archivePath());
        serveFile("release/version.json",
                  fmt::format(R"({{"major":10,"minor":9,"patch":0,"sha256":"{}"}})", checksum) + "\n");
    }

    void expectRefused() const
    {
        // Refusal is logged, not thrown: an exception is how an update is offered.
        EXPECT_NO_THROW(gf_checkProgramVersion());
        EXPECT_TRUE(logged(failedText));
        EXPECT_FALSE(fs::exists(paths::installNewVersion));
        // The downloaded archive has to be gone as well, not just the installer.
        EXPECT_FALSE(fs::exists(gf_installerArchiveName(newer)));
    }
};

TEST_F(ProgramUpdate, NewerVersionIsUnpackedAndOfferedFromTheWorkingFolder)
{
    publish({{"install_new_version.exe", installerBytes}});
    const std::string expected = fmt::format(
        "New version 10.9.0 available. Exit here, and run as administrator:   \"{}\"",
        (folders_.work() / "install_new_version.exe").string());
    // The offer arrives as an exception. FAIL() covers a normal return, which would otherwise skip
    // the check of the text.
    try {
        gf_checkProgramVersion();
        FAIL() << "no update offered";
    } catch (const vtm::UserErrorException& offer) {
        EXPECT_EQ(offer.what(), expected);
    }
    EXPECT_EQ(readFile(paths::installNewVersion), installerBytes);
    EXPECT_TRUE(logged("downloaded " + gf_installerArchiveName(newer)));
    EXPECT_FALSE(fs::exists(gf_installerArchiveName(newer)));
}

TEST_F(ProgramUpdate, SameOrOlderVersionOffersNothing)
{
    // Covers both the plain and the JSON form. 9.99.99 has a high minor and patch, so it is older
    // only if the major number is compared first. The unchanged line count shows that the check
    // stays silent.
    for (const char* version : {"10.8.2", "10.8.1", R"({"major":9,"minor":99,"patch":99})"}) {
        serveFile("release/version.json", std::string(version) + "\n");
        const auto linesBefore = logLines().size();
        EXPECT_NO_THROW(gf_checkProgramVersion()) << version;
        EXPECT_EQ(logLines().size(), linesBefore) << version;
    }
}

TEST_F(ProgramUpdate, MissingVersionFileIsOnlyWarned)
{
    EXPECT_NO_THROW(gf_checkProgramVersion());
    EXPECT_TRUE(logged("===> Program Version file not found?"));
}

TEST_F(ProgramUpdate, WrongChecksumIsRefused)
{
    // A well-formed checksum of other content, so the refusal comes from the mismatch and not from
    // a missing value.
    publish({{"install_new_version.exe", installerBytes}}, gf_sha256Hex("another archive"));
    expectRefused();
}

TEST_F(ProgramUpdate, VersionFileWithoutChecksumIsRefused)
{
    // The archive itself is good, which leaves the missing checksum as the reason.
    serveZip(archivePath(), {{"install_new_version.exe", installerBytes}});
    serveFile("release/version.json", "10.9.0\n");
    expectRefused();
}

TEST_F(ProgramUpdate, ArchiveMustHoldExactlyOneFile)
{
    publish({{"install_new_version.exe", installerBytes}, {"readme.txt", "second"}});
    expectRefused();
    // A lone folder entry gives no file at all, the other side of "exactly one". Publishing again
    // replaces both the archive and its checksum.
    publish({{"folder/", ""}});
    expectRefused();
}

TEST_F(ProgramUpdate, ArchiveThatIsNotAZipIsRefused)
{
    // The checksum published below is that of this text, so the check passes and the failure comes
    // from opening the archive.
    serveFile(archivePath(), "not a zip");
    serveFile("release/version.json",
              fmt::format(R"({{"major":10,"minor":9,"patch":0,"sha256":"{}"}})", gf_sha256Hex("not a zip")));
    expectRefused();
    EXPECT_TRUE(logged("===> could not open " + gf_installerArchiveName(newer)));
}

TEST_F(ProgramUpdate, MissingInstallerIsReported)
{
    // Announces 10.9.0 with no archive behind it, so the download itself fails.
    serveFile("release/version.json", "10.9.0\n");
    expectRefused();
    EXPECT_TRUE(logged("Downloading program installer file version 10.9.0 failed"));
}

} // namespace
