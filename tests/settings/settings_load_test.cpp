/*
 * Runs the start of the program against prepared settings files and checks what ends up in memory,
 * in the file and in the log. A load reads the file or takes the defaults, appends missing keys,
 * and then compares the stored version with the running one, which decides whether old settings
 * are migrated. Files that cannot be used are kept as the older generation before the defaults are
 * written. The tests share the global setting items, so several of them put a wrong value into
 * memory first to prove that the load replaces it.
 */
#include "settings/settings_load.h"

#include "settings/settings_keys.h"
#include "settings/settings_store.h"
#include "tests/settings/settings_fixture.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using settings_testing::Entries;
using settings_testing::SettingsFixture;
using testing_support::readFile;
using testing_support::writeFile;

// A new file's entries: the six lists in order, without the livery folders.
const Entries defaultEntries{
    {"RANDOM", "true"},
    {"AEROWINX", "false"},
    {"MSFS_2020", "true"},
    {"CALLSIGN_OBJECTIDS", "false"},
    {"COLLISION_USER_AIR", "true"},
    {"COLLISION_USER_GND", "true"},
    {"COLLISION_LIVE_PARKED_GND", "false"},
    {"SUPPRESS_STUB", "true"},
    {"LOG", "true"},
    {"ALWAYS_ON_TOP", "false"},
    {"SCAN_LIVERIES", "true"},
    {"LIG_AUTOMATIC", "true"},
    {"LIG_PRIORITIZE", "false"},
    {"SCAN_AIRPORTS", "true"},
    {"LIGHT_AIRCRAFT", "true"},
    {"HELICOPTERS", "true"},
    {"HIGH_PERF_AIRCRAFT", "true"},
    {"NAV_LIGHTS_WHILE_PARKED", "true"},
    {"AUTO_RANGE", "true"},
    {"LEARN_SOFT", "true"},
    {"STRAIGHT_PBS_ONLY", "false"},
    {"PARK_SOFT", "true"},
    {"PARK_FAKE", "false"},
    {"WEEK", "false"},
    {"INITIAL_LOAD_ONLY", "false"},
    {"GUID_CHANGES", "true"},
    {"CUSTOM_PARKING_PERCENTAGE", "-1"},
    {"MAIN_WINDOW_X", "400"},
    {"MAIN_WINDOW_Y", "20"},
    {"LAST_EPOCH_TIME", "0"},
    {"HOLDING_THRESHOLD_METERS", "250"},
    {"MAX_HOLDING_MINUTES", "20"},
    {"MATCHING_DEPTH", "4"},
    {"LATERAL_RANGE", "40"},
    {"MAX_FIT", "47"},
    {"AUTO_RANGE_ABOVE_HEIGHT", "46000"},
    {"MAX_LIVE", "-1"},
    {"AIRPORT_RANGE", "20"},
    {"AIRPORT_HEIGHT", "18000"},
    {"CUSTOM_MAX_PARK", "-1"},
    {"PROGRAM_VERSION", ""},
    {"MSFS_INSTALL_PATH", ""},
    {"PORT_NUMBER", "10747"},
    {"PROGRAM_INSTALL_PATH", ""},
    {"MYSIMADDON24_VERSION", ""},
    {"MSFS_2024_INSTALL_PATH", ""},
    {"DESTINATION", ""},
    {"BLOCK_CALLSIGN", ""},
};

// These keys are in none of the lists, so the load itself neither reads nor adds them; a version
// update has to delete them by name.
const char* const obsoleteKeys[] = {
    "AFG_AUTOMATIC",   "afolder0",      "afolder1",   "afolder2",
    "afolder3",        "afolder4",      "afolder5",   "afolder6",
    "afolder7",        "afolder8",      "afolder9",   "ARCHIVE_VERSION",
    "AIG_VERSION",     "DBASE_VERSION", "DATA_CHECKED_AT_DATE", "AUTO_RANGE_FLIGHT_LEVEL",
    "DEFAULT_PARKING_PERCENTAGR",
};

// Works on its own copy, so defaultEntries stays as it is for the next test. A known key keeps its
// position and changes its value, a new one goes to the end; this matters because the entries are
// compared in order.
Entries lf_withValues(Entries entries, const Entries& changes)
{
    for (const auto& [key, value] : changes) {
        const auto found = std::find_if(entries.begin(), entries.end(),
                                        [&](const auto& entry) { return entry.first == key; });
        if (found == entries.end())
            entries.emplace_back(key, value);
        else
            found->second = value;
    }
    return entries;
}

using LoadTest = SettingsFixture;

// The sizes add up to 58, while a new file has 48 entries. The difference of ten is in the plain
// texts, of which a new file shows seven: the livery folders are left out while they are empty.
// Adding a setting means changing a count here and defaultEntries above.
TEST_F(LoadTest, ListsHoldEveryStoredKeyOnce)
{
    const auto lists = gf_buildParameterLists();
    EXPECT_EQ(lists.plainFlags.size(), 1U);
    EXPECT_EQ(lists.checkboxFlags.size(), 25U);
    EXPECT_EQ(lists.plainIntegers.size(), 6U);
    EXPECT_EQ(lists.editIntegers.size(), 8U);
    EXPECT_EQ(lists.plainTexts.size(), 17U);
    EXPECT_EQ(lists.editTexts.size(), 1U);
}

// PROGRAM_VERSION is empty in the defaults and gets the running version in the same start, hence
// the one changed value. There was no file before, so no older generation may appear. The default
// radius of 40 gives 40 * 1852 = 74080 metres.
TEST_F(LoadTest, FirstStartWritesEveryDefaultInListOrder)
{
    gf_registerAndLoadParameters();
    EXPECT_EQ(readEntries(), lf_withValues(defaultEntries, {{"PROGRAM_VERSION", "10.8.2"}}));
    EXPECT_TRUE(logged(file().string() + " not found, default values taken:"));
    EXPECT_TRUE(logged("LATERAL_RANGE=40"));
    EXPECT_TRUE(logged("PORT_NUMBER=10747"));
    EXPECT_TRUE(logged("\"" + file().string() + "\" saved"));
    EXPECT_TRUE(logged("PROGRAM_VERSION=10.8.2"));
    EXPECT_FALSE(fs::exists(paths::appDataFolder() / "parameters0.xml"));
    EXPECT_EQ(lateralRangeNm, 40.0);
    EXPECT_EQ(lateralRangeMetres, 74080);
    const auto lines = logLines();
    const auto banner = std::find(lines.begin(), lines.end(),
                                  std::string(34, '*') + " parameters " + std::string(34, '*'));
    // The next line steps back from the banner, which needs it to have been found.
    ASSERT_NE(banner, lines.end());
    EXPECT_EQ(*(banner - 1), "");
}

// An equal version must leave old settings alone: the 300 in MAX_LIVE and the obsolete
// AFG_AUTOMATIC both stay, though an update would change them.
TEST_F(LoadTest, SameVersionAppendsMissingKeysAndMigratesNothing)
{
    writeEntries({{"PROGRAM_VERSION", "10.8.2"},
                  {"AFG_AUTOMATIC", "1"},
                  {"MAX_LIVE", "300"},
                  {"SCAN_LIVERIES", "false"},
                  {"LATERAL_RANGE", "500"}});
    gf_registerAndLoadParameters();
    const auto entries = readEntries();
    // Of the five stored keys four are known, so 44 of the 48 are appended: 5 + 44 = 49. The
    // stored ones keep their places at the front.
    EXPECT_EQ(entries.size(), 49U);
    EXPECT_EQ(entries[0], (std::pair<std::string, std::string>{"PROGRAM_VERSION", "10.8.2"}));
    EXPECT_EQ(entries[1].first, "AFG_AUTOMATIC");
    EXPECT_EQ(storedValue("MAX_LIVE"), "300");
    EXPECT_EQ(storedValue("SCAN_LIVERIES"), "false");
    EXPECT_EQ(storedValue("COLLISION_LIVE_PARKED_GND"), "false");
    EXPECT_EQ(MAX_LIVE.current, 300);
    EXPECT_FALSE(SCAN_LIVERIES.current);
    EXPECT_TRUE(logged("from \"" + file().string() + "\""));
    for (const auto& line : logLines())
        EXPECT_FALSE(line.starts_with("This is a version update")) << line;
    // A stored radius outside its range loads clamped; the file keeps it until the next save.
    EXPECT_EQ(LATERAL_RANGE.current, 100);
    EXPECT_EQ(lateralRangeNm, 100.0);
    EXPECT_EQ(lateralRangeMetres, 185200);
    EXPECT_EQ(storedValue("LATERAL_RANGE"), "500");
}

// The stored and the logged version differ where the text is not a version: "abc" counts as 0.0.0,
// older than any release, and so also removes the old pack.
struct MigrationCase {
    const char* name;
    const char* stored;
    const char* logged;
    bool removesOldPack;
};

void PrintTo(const MigrationCase& c, std::ostream* out) { *out << c.stored; }

class MigrationTest : public SettingsFixture, public ::testing::WithParamInterface<MigrationCase> {};

// One update has to do everything at once: drop the installer and the obsolete keys, convert the
// height, and reset the holding threshold, both scan flags and the old MAX_LIVE default. The
// starting values all differ from the expected ones, so a step that is left out shows up.
TEST_P(MigrationTest, UpdateChangesTheOldSettings)
{
    Entries entries{{"PROGRAM_VERSION", GetParam().stored},
                    {"AUTO_RANGE_ABOVE_HEIGHT", "300"},
                    {"MAX_LIVE", "300"},
                    {"HOLDING_THRESHOLD_METERS", "900"},
                    {"SCAN_LIVERIES", "false"},
                    {"SCAN_AIRPORTS", "false"}};
    for (const auto* key : obsoleteKeys)
        entries.emplace_back(key, "old");
    writeEntries(entries);
    // The folder holds a subfolder with a file, so its removal has to be recursive.
    fs::create_directories(paths::mySimaddon2024 / "pack");
    writeFile(paths::mySimaddon2024 / "pack" / "EGLL.xml", "x");
    writeFile(paths::installNewVersion, "installer");

    gf_registerAndLoadParameters();

    EXPECT_TRUE(logged(std::string("This is a version update from ") + GetParam().logged +
                       " -> 10.8.2"));
    EXPECT_EQ(storedValue("PROGRAM_VERSION"), "10.8.2");
    EXPECT_FALSE(fs::exists(paths::installNewVersion));
    // The stored 300 is multiplied by 100. It would be far below the lower limit of 18000 if it
    // were taken as it is.
    EXPECT_EQ(AUTO_RANGE_ABOVE_HEIGHT.current, 30000);
    EXPECT_EQ(storedValue("AUTO_RANGE_ABOVE_HEIGHT"), "30000");
    EXPECT_EQ(HOLDING_THRESHOLD_METERS.current, 250);
    EXPECT_EQ(storedValue("HOLDING_THRESHOLD_METERS"), "250");
    // The pack goes when the stored version is 9.5.0 or unreadable and stays from 10.1.0, while
    // the installer is removed in every case.
    EXPECT_EQ(fs::exists(paths::mySimaddon2024), !GetParam().removesOldPack);
    EXPECT_TRUE(SCAN_LIVERIES.current);
    EXPECT_TRUE(SCAN_AIRPORTS.current);
    EXPECT_EQ(storedValue("SCAN_LIVERIES"), "true");
    EXPECT_EQ(storedValue("SCAN_AIRPORTS"), "true");
    for (const auto* key : obsoleteKeys) {
        EXPECT_FALSE(stored(key)) << key;
        EXPECT_TRUE(logged(std::string("Parameter ") + key + " removed")) << key;
    }
    EXPECT_EQ(MAX_LIVE.current, -1);
    EXPECT_EQ(storedValue("MAX_LIVE"), "-1");
    EXPECT_TRUE(
        logged("Changed the old default Max Live value 300 into the new default value of -1"));
    // The 6 known and 17 obsolete entries become 6, and the load adds the 42 missing ones: 48, as
    // in a new file.
    EXPECT_EQ(readEntries().size(), 48U);
}

INSTANTIATE_TEST_SUITE_P(StoredVersions, MigrationTest,
                         ::testing::Values(MigrationCase{"Before10", "9.5.0", "9.5.0", true},
                                           MigrationCase{"After10", "10.1.0", "10.1.0", false},
                                           MigrationCase{"NotAVersion", "abc", "0.0.0", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The conversion needs the number as stored. After clamping, 300 would already be 18000 and could
// not be told from a real height.
TEST_F(LoadTest, UpdateReadsTheStoredHeightBeforeClamping)
{
    struct Case {
        const char* stored;
        int32_t current;
        const char* file;
    };
    // Up to 400 the number is multiplied by 100, then clamped: 100 gives 10000 and ends at 18000,
    // 400 gives 40000. From 401 on it is not converted; the load clamps it in memory and the file
    // keeps 401. A number too small for 32 bits must also end at the lower limit, not wrap round.
    const Case cases[] = {
        {"100", 18000, "18000"},
        {"400", 40000, "40000"},
        {"401", 18000, "401"},
        {"-99999999999", 18000, "18000"},
    };
    for (const auto& c : cases) {
        // The file is written anew for each case because the load before it stored the running
        // version, and with that no update would take place.
        writeEntries({{"PROGRAM_VERSION", "10.1.0"}, {"AUTO_RANGE_ABOVE_HEIGHT", c.stored}});
        gf_registerAndLoadParameters();
        EXPECT_EQ(AUTO_RANGE_ABOVE_HEIGHT.current, c.current) << c.stored;
        EXPECT_EQ(storedValue("AUTO_RANGE_ABOVE_HEIGHT"), c.file) << c.stored;
    }
}

// Going back to an older program is no update: MAX_LIVE keeps its 300 and the obsolete key stays,
// but the version is still overwritten with the running one.
TEST_F(LoadTest, NewerStoredVersionOnlyChangesTheVersion)
{
    writeEntries({{"PROGRAM_VERSION", "11.0.0"}, {"MAX_LIVE", "300"}, {"AFG_AUTOMATIC", "1"}});
    gf_registerAndLoadParameters();
    EXPECT_EQ(storedValue("PROGRAM_VERSION"), "10.8.2");
    EXPECT_EQ(MAX_LIVE.current, 300);
    EXPECT_TRUE(stored("AFG_AUTOMATIC"));
}

// An empty entry is removed and logged, a filled one is loaded. A folder that has no entry at all,
// such as lfolder2, must leave no trace in the log, neither as a value nor as a removal.
TEST_F(LoadTest, LiveryFoldersStayOnlyWhileTheyNameAFolder)
{
    writeEntries({{"PROGRAM_VERSION", "10.8.2"}, {"lfolder0", ""}, {"lfolder1", "D:/liveries"}});
    gf_registerAndLoadParameters();
    EXPECT_FALSE(stored("lfolder0"));
    EXPECT_TRUE(logged("Parameter lfolder0 removed"));
    EXPECT_EQ(storedValue("lfolder1"), "D:/liveries");
    EXPECT_EQ(lfolder1.get(), "D:/liveries");
    EXPECT_TRUE(logged("lfolder1=D:/liveries"));
    EXPECT_FALSE(logged("lfolder2="));
    EXPECT_FALSE(logged("Parameter lfolder2 removed"));
}

// A file of another root holds no setting: it is kept as it was, and the file gets the one root
// it may have, with every default.
TEST_F(LoadTest, FileWithoutParametersElementIsKeptAndGetsOne)
{
    writeFile(file(), "<?xml version=\"1.0\"?>\n<settings />\n");
    LATERAL_RANGE.current = 77;
    // Called directly, without the version step that follows in a full start. PROGRAM_VERSION
    // therefore stays empty and the entries equal the defaults unchanged.
    gf_loadParameters(gf_buildParameterLists());
    EXPECT_EQ(LATERAL_RANGE.current, 40);
    EXPECT_EQ(readFile(paths::appDataFolder() / "parameters0.xml"),
              "<?xml version=\"1.0\"?>\n<settings />\n");
    EXPECT_EQ(readEntries(), defaultEntries);
    EXPECT_EQ(readFile(file()).find("<settings"), std::string::npos);
}

// The text breaks off inside a tag. The 12 in it is not rescued: MAX_LIVE gets its default, and
// the old text survives only in the older generation.
TEST_F(LoadTest, MalformedFileIsKeptAsABackupBeforeTheDefaults)
{
    const std::string corrupt = "<parameters><parameter name=\"MAX_LIVE\" value=\"12\"";
    writeFile(file(), corrupt);
    gf_registerAndLoadParameters();
    EXPECT_EQ(readFile(paths::appDataFolder() / "parameters0.xml"), corrupt);
    EXPECT_EQ(readEntries(), lf_withValues(defaultEntries, {{"PROGRAM_VERSION", "10.8.2"}}));
    EXPECT_TRUE(logged(file().string() + " could not be read, default values taken:"));
}

TEST_F(LoadTest, UnreadableFileIsLeftAsItIs)
{
    // A folder in the file's place can be neither read nor overwritten as a file, and the entry
    // inside would show if it had been emptied.
    fs::create_directories(file() / "inside");
    // Differs from the default, so the -1 below proves that the defaults were taken although
    // nothing could be written.
    MAX_LIVE.current = 12;
    gf_registerAndLoadParameters();
    EXPECT_TRUE(fs::is_directory(file() / "inside"));
    EXPECT_EQ(MAX_LIVE.current, -1);
    EXPECT_TRUE(logged(file().string() + " could not be read, default values taken:"));
    const auto lines = logLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with("===> \"" + file().string() + "\" could not be kept, it is left as it is: ");
    }));
}

// A save on one thread while another thread loads: both finish, and the file ends with what
// memory holds.
TEST_F(LoadTest, SaveDuringALoadDoesNotDeadlock)
{
    gf_registerAndLoadParameters();
    std::atomic<int> finished{0};
    std::thread loader([&] {
        for (int i = 0; i < 30; ++i)
            gf_registerAndLoadParameters();
        ++finished;
    });
    std::thread saver([&] {
        for (int i = 0; i < 200; ++i) {
            LOG.current = !LOG.current;
            LOG.save();
            MAX_LIVE.set(i);
        }
        ++finished;
    });
    // Joining deadlocked threads would hang the whole test run. The wait is therefore limited to a
    // minute, and _Exit ends the process without destructors, since destroying a thread that is
    // still joinable would call std::terminate.
    if (!testing_support::waitFor([&] { return finished == 2; }, std::chrono::seconds(60))) {
        std::fputs("settings load and save deadlocked\n", stderr);
        std::_Exit(1);
    }
    loader.join();
    saver.join();
    EXPECT_EQ(readEntries().size(), 48U);
    // How the loads fall between the toggles decides the final value of LOG, so the file is
    // compared with memory and not with a fixed value.
    EXPECT_EQ(storedValue("LOG"), LOG.current ? "true" : "false");
    EXPECT_EQ(storedValue("MAX_LIVE"), std::to_string(MAX_LIVE.current));
}

} // namespace
