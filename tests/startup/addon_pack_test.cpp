// The 2024 add-on airport pack update against a local download server.

#include "foundation/folders.h"
#include "settings/settings_keys.h"
#include "startup/addon_pack.h"
#include "tests/startup/download_fixture.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::writeFile;

// Path on the download server. The program keeps its download under the bare file name in the
// current folder, where the tests look for leftovers.
const char* const packArchive = "mysimaddon24/my_simaddon2024.zip";

class PackUpdate : public download_testing::DownloadFixture {
protected:
    // The setting is global and keeps its value from one test to the next, so each test starts
    // with an empty version.
    PackUpdate() { MYSIMADDON24_VERSION.assign(""); }

    // The version is served with a line end, yet the tests expect "1.2.0" without it, so the
    // update has to strip it.
    void publish(const std::string& version, const std::vector<ZipSourceEntry>& entries) const
    {
        serveFile("mysimaddon24/version.json", version + "\n");
        serveZip(packArchive, entries);
    }

    // An installed pack of one file.
    static void install(const std::string& version)
    {
        fs::create_directories(paths::mySimaddon);
        writeFile(paths::mySimaddon / "OLD.txt", "old pack");
        // Changes the setting in memory but writes no settings file. This is why storedVersion()
        // stays empty until an update succeeds.
        MYSIMADDON24_VERSION.assign(version);
    }

    static std::vector<std::string> packFiles()
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(paths::mySimaddon))
            names.push_back(entry.path().filename().string());
        // A directory iterator gives no fixed order. Sorting goes by character code, so
        // "escape.txt" comes after the names in capitals.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Returns an empty text when the file or the parameter is missing, since pugixml answers with
    // null nodes and an empty value.
    static std::string storedVersion()
    {
        pugi::xml_document document;
        document.load_file(paths::settingsFile().c_str());
        return document.select_node("//parameter[@name='MYSIMADDON24_VERSION']")
            .node()
            .attribute("value")
            .value();
    }

    // After a refused or failed update the old file is still the whole pack, neither copy of the
    // version has changed, and no archive is left behind.
    void expectUntouched(const std::string& version) const
    {
        EXPECT_EQ(packFiles(), std::vector<std::string>{"OLD.txt"});
        EXPECT_EQ(MYSIMADDON24_VERSION.get(), version);
        EXPECT_EQ(storedVersion(), "");
        EXPECT_FALSE(fs::exists("my_simaddon2024.zip"));
    }
};

TEST_F(PackUpdate, NewerPackReplacesTheFolderFlattenedAndStoresItsVersion)
{
    install("1.1.0");
    // Five entries give four files. The folder entry is skipped, path parts are cut off, .xml
    // becomes .txt, and KJFK without an extension gains .txt.
    publish("1.2.0", {{"EGLL.xml", "<egll/>\r\n"},
                      {"extra/", ""},
                      {"extra/LFPG.txt", "lfpg"},
                      {"KJFK", "kjfk"},
                      {"../escape.xml", "inside"}});
    EXPECT_TRUE(gf_updateSimaddonPack());
    EXPECT_EQ(packFiles(), (std::vector<std::string>{"EGLL.txt", "KJFK.txt", "LFPG.txt", "escape.txt"}));
    EXPECT_EQ(readFile(paths::mySimaddon / "EGLL.txt"), "<egll/>\r\n");
    EXPECT_EQ(readFile(paths::mySimaddon / "LFPG.txt"), "lfpg");
    EXPECT_TRUE(logged("my_simaddon2024.zip unzipped 4 files"));
    EXPECT_TRUE(logged("mysimaddon has been updated to version 1.2.0"));
    EXPECT_EQ(MYSIMADDON24_VERSION.get(), "1.2.0");
    EXPECT_EQ(storedVersion(), "1.2.0");
    EXPECT_FALSE(fs::exists("my_simaddon2024.zip"));
    // With its "../" kept, the entry would have landed one level above the pack folder.
    EXPECT_FALSE(fs::exists(paths::airports / "escape.txt"));
}

TEST_F(PackUpdate, SameOrOlderServerPackDownloadsNothing)
{
    // The first version equals the server's and the second is newer; neither may cause a download.
    for (const char* installed : {"1.2.0", "1.3.0"}) {
        install(installed);
        publish("1.2.0", {{"EGLL.xml", "egll"}});
        EXPECT_FALSE(gf_updateSimaddonPack()) << installed;
        expectUntouched(installed);
        EXPECT_FALSE(loggedContaining("unzipped")) << installed;
    }
}

TEST_F(PackUpdate, EmptyVersionOrMissingFolderDownloads)
{
    publish("0.0.1", {{"EGLL.xml", "egll"}});
    EXPECT_TRUE(gf_updateSimaddonPack());
    EXPECT_EQ(MYSIMADDON24_VERSION.get(), "0.0.1");

    // The setting now equals the server's 0.0.1, so the missing folder is the only reason left to
    // download.
    fs::remove_all(paths::mySimaddon);
    EXPECT_TRUE(gf_updateSimaddonPack());
    EXPECT_EQ(packFiles(), std::vector<std::string>{"EGLL.txt"});
}

TEST_F(PackUpdate, MissingVersionFileChangesNothing)
{
    install("1.0.0");
    EXPECT_FALSE(gf_updateSimaddonPack());
    EXPECT_TRUE(logged("===> No mysimaddon version info found at the MRVN server?"));
    expectUntouched("1.0.0");
}

TEST_F(PackUpdate, ArchiveWithoutFilesLeavesTheFolderAndVersion)
{
    install("1.0.0");
    // First an archive with just a folder entry, then one with no entries at all. The old pack
    // must not be cleared before a file to replace it is found.
    publish("2.0.0", {{"extra/", ""}});
    EXPECT_FALSE(gf_updateSimaddonPack());
    expectUntouched("1.0.0");
    publish("2.0.0", {});
    EXPECT_FALSE(gf_updateSimaddonPack());
    expectUntouched("1.0.0");
}

TEST_F(PackUpdate, ArchiveThatDoesNotOpenLeavesTheFolderAndVersion)
{
    install("1.0.0");
    // A newer version is announced, so the update gets as far as opening the archive and fails
    // there.
    serveFile("mysimaddon24/version.json", "2.0.0\n");
    serveFile(packArchive, "not a zip");
    EXPECT_FALSE(gf_updateSimaddonPack());
    EXPECT_TRUE(logged("===> could not open my_simaddon2024.zip"));
    expectUntouched("1.0.0");
}

TEST_F(PackUpdate, MissingPackLeavesTheFolderAndVersion)
{
    install("1.0.0");
    // The version is announced but no archive is served, so the download itself fails.
    serveFile("mysimaddon24/version.json", "2.0.0\n");
    EXPECT_FALSE(gf_updateSimaddonPack());
    expectUntouched("1.0.0");
}

} // namespace
