// The download server stand-in that the build lays out in the ready working folder, served over
// HTTP as the program would meet it.

#include "foundation/folders.h"
#include "settings/settings_keys.h"
#include "startup/addon_pack.h"
#include "startup/downloads.h"
#include "startup/sha256.h"
#include "startup/version_check.h"
#include "startup/zip_archive.h"
#include "tests/startup/download_fixture.h"

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using testing_support::readFile;

const fs::path servedTree = fs::path(MORVANE_RUNTIME_DIR) / "server";

// The base fixture has already started a server on its own folder and named it in the variable.
// This class starts a second one on the built tree and points the variable there; the base
// destructor unsets it.
class ServerTree : public download_testing::DownloadFixture {
protected:
    ServerTree() : tree_(servedTree)
    {
        setenv("MORVANE_DOWNLOAD_BASE", tree_.base().c_str(), 1);
        // Clears a version left by an earlier test, so the pack update starts with none installed.
        MYSIMADDON24_VERSION.assign("");
    }

    download_testing::LocalHttpServer tree_;
};

// Ties three things together that the build must keep in step: the published version, the
// program's own version, and the checksum, which is computed afresh from the installer archive on
// disk.
TEST_F(ServerTree, ReleaseIsTheProgramsOwnVersionWithItsChecksum)
{
    const CurlHandle handle(curl_easy_init());
    const auto published =
        gf_downloadPublishedVersion(handle.get(), gf_downloadBase() + "/downloads/release/version.json");
    EXPECT_EQ(published.version, programVersion);
    const fs::path installer = servedTree / "downloads" / "release" / gf_installerArchiveName(programVersion);
    EXPECT_EQ(gf_fileSha256Hex(installer), published.sha256);
    ZipArchive archive(installer);
    ASSERT_TRUE(archive.open());
    EXPECT_EQ(archive.getFileEntries().size(), 1u);

    // The published version equals the running one, so the check has nothing to report: it must
    // neither throw nor add a line to the log.
    const auto linesBefore = logLines().size();
    EXPECT_NO_THROW(gf_checkProgramVersion());
    EXPECT_EQ(logLines().size(), linesBefore);
}

TEST_F(ServerTree, RegcodesAndPackArrive)
{
    EXPECT_TRUE(gf_downloadAigRegcodes(paths::input / "AIG-regcodes.xml"));
    EXPECT_EQ(readFile(paths::input / "AIG-regcodes.xml"),
              readFile(fs::path(MORVANE_SOURCE_DIR) / "runtime" / "sources" / "AIG-regcodes.xml"));

    EXPECT_TRUE(gf_updateSimaddonPack());
    EXPECT_TRUE(fs::exists(paths::mySimaddon / "EGLL.txt"));
    EXPECT_EQ(MYSIMADDON24_VERSION.get(), "1.0.0");
}

// With the variable unset the base falls back to server/ in the working folder, so the copied tree
// is read through a file address instead of HTTP.
TEST(ServerTreeInWorkingFolder, IsFoundWithoutTheEnvironment)
{
    testing_support::ProgramFolders folders;
    unsetenv("MORVANE_DOWNLOAD_BASE");
    fs::copy(servedTree, "server", fs::copy_options::recursive);
    fs::create_directories(paths::input);
    EXPECT_TRUE(gf_downloadAigRegcodes(paths::input / "AIG-regcodes.xml"));
}

} // namespace
