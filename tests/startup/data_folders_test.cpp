// The working folder's data folders at start, and the move of the older learned airport files.

#include "foundation/folders.h"
#include "startup/data_folders.h"
#include "tests/support/test_support.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::writeFile;

// GoogleTest builds a new fixture object for each test, so every test gets its own ProgramFolders.
class DataFolders : public ::testing::Test {
protected:
    testing_support::ProgramFolders folders_;
};

TEST_F(DataFolders, AreCreatedAndTheOldPackFoldersRemoved)
{
    // One old folder has content below it and the other is empty; both have to go, so the removal
    // must include subfolders.
    fs::create_directories(paths::mySimaddon2024 / "sub");
    writeFile(paths::mySimaddon2024 / "sub" / "EGLL.txt", "old");
    fs::create_directories(paths::myThirdparty2024);
    gf_createDataFolders();
    for (const fs::path& folder :
         {paths::output, paths::outputInfo, paths::outputErrors, paths::learnedStock,
          paths::learnedSimaddon, paths::learnedThirdparty, paths::mySimaddon, paths::myThirdparty})
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
    EXPECT_FALSE(fs::exists(paths::mySimaddon2024));
    EXPECT_FALSE(fs::exists(paths::myThirdparty2024));
    // A second run finds the folders already there and the old ones gone, which must not count as
    // an error.
    EXPECT_NO_THROW(gf_createDataFolders());
}

// EGLL.xml exists on both sides and the 2024 copy wins, while EHAM.xml has no counterpart and
// stays. Files of third parties move with their publisher folder.
TEST_F(DataFolders, OlderLearnedFilesMoveIntoLearned)
{
    fs::create_directories(paths::learnedStock);
    writeFile(paths::learnedStock / "EGLL.xml", "learned");
    writeFile(paths::learnedStock / "EHAM.xml", "kept");
    fs::create_directories(paths::learned2024Stock);
    writeFile(paths::learned2024Stock / "EGLL.xml", "learned 2024");
    fs::create_directories(paths::learned2024Simaddon);
    writeFile(paths::learned2024Simaddon / "KJFK.xml", "simaddon");
    fs::create_directories(paths::learned2024Thirdparty / "Publisher");
    writeFile(paths::learned2024Thirdparty / "Publisher" / "LFPG.xml", "thirdparty");
    writeFile(paths::learned2024Thirdparty / "loose.xml", "not in a publisher folder");

    gf_createDataFolders();
    EXPECT_EQ(readFile(paths::learnedStock / "EGLL.xml"), "learned 2024");
    EXPECT_EQ(readFile(paths::learnedStock / "EHAM.xml"), "kept");
    EXPECT_EQ(readFile(paths::learnedSimaddon / "KJFK.xml"), "simaddon");
    EXPECT_EQ(readFile(paths::learnedThirdparty / "Publisher" / "LFPG.xml"), "thirdparty");
    // A file directly under the third-party folder is not moved, and it disappears with the old
    // folder checked next.
    EXPECT_FALSE(fs::exists(paths::learnedThirdparty / "loose.xml"));
    EXPECT_FALSE(fs::exists(paths::learned2024));
}

TEST_F(DataFolders, PlainFileInPlaceOfThePackFolderFails)
{
    fs::create_directories(paths::airports);
    // A plain file occupies the name, so the folder cannot be created. The error has to reach the
    // caller and not be swallowed.
    writeFile(paths::mySimaddon, "a file");
    EXPECT_THROW(gf_createDataFolders(), fs::filesystem_error);
}

} // namespace
