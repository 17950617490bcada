// The learned file saved when the park airport is left: only after a change, into the folder of
// its publisher (never outside the learned folders), with what was learned, the whole hand-made
// file, the entries the last calculation took out of use, and the message that reports it.

#include "parking/learned_save.h"

#include "airportdata/learned_files.h"
#include "foundation/status_line.h"
#include "parking/park_airport_choice.h"
#include "parking/real_learning.h"
#include "tests/parking/parking_fixture.h"

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace {

namespace fs = std::filesystem;
using parking_test::entry;
using parking_test::halfHours;
using parking_test::loadStands;
using parking_test::stand;

// An entry that the airport file gave.
ParkOption lf_fileEntry(int32_t sequence)
{
    ParkOption option = entry(sequence, 2, halfHours({10}), "KLM5");
    // An ordinary save skips entries that are not learned; a handmade save writes them too.
    option.learned = false;
    return option;
}

// Sets up EGLL as an active park airport with four stands, one for each reason to save a stand or
// leave it out. The helpers read back what a save left behind: the status message, the files, and
// the stands and parameters inside them.
class LearnedSave : public parking_test::ParkingTest {
protected:
    LearnedSave()
    {
        for (const auto& folder :
             {paths::learnedStock, paths::learnedSimaddon, paths::learnedThirdparty})
            fs::create_directories(folder);
        parking_test::setParkAirport("EGLL");
        // The publisher decides the folder of the saved file. With "stock" it is
        // paths::learnedStock, where most of the tests look.
        g_parkAirportInfo = {"Heathrow", "stock", 83};
        parkingActive = true;
        parkingParametersChanged = false;
        g_handmade = false;
        // S1: only the airport file's entry. S2: a learned entry, one the last calculation took
        // out of use, and the file's. S3: made by hand, no entries. S4: enlarged.
        loadStands({stand("S1", 51.47, -0.45, 20, {lf_fileEntry(1)}),
                    stand("S2", 51.471, -0.45, 20,
                          {lf_fileEntry(1), entry(0, 2, halfHours({11}), "BAW1"),
                           entry(3, 2, halfHours({12}), "BAW2")}),
                    stand("S3", 51.472, -0.45), stand("S4", 51.473, -0.45)});
        // The flags are set by position, so the order in loadStands matters: index 2 is S3 and
        // index 3 is S4.
        g_parkStands[2].manual = true;
        g_parkStands[3].radiusChanged = true;
    }
    ~LearnedSave() override
    {
        // These flags are global and would otherwise carry over into the next test.
        parkingActive = false;
        parkingParametersChanged = false;
        g_handmade = false;
    }

    static std::string message()
    {
        // The text is copied for the caller while the lock is still held.
        const std::lock_guard lock(windowState.statusMutex);
        return windowState.message;
    }

    // Every file named EGLL.xml under the working folder.
    std::vector<fs::path> savedFiles() const
    {
        // Searches the whole working folder and not just the expected place, so a file that landed
        // elsewhere shows up. The list is complete before it is returned, so a caller can delete
        // the files without disturbing the search.
        std::vector<fs::path> found;
        for (const auto& item : fs::recursive_directory_iterator(folders.work()))
            if (item.path().filename() == "EGLL.xml")
                found.push_back(fs::relative(item.path(), folders.work()));
        return found;
    }

    // The ids of the saved stands with the callsigns of their entries, "S2:BAW1,BAW2".
    static std::vector<std::string> savedStands(const fs::path& path)
    {
        pugi::xml_document document;
        // ASSERT cannot be used in a function that returns a value. After a failed load the
        // document is empty and so is the result.
        EXPECT_TRUE(document.load_file(path.c_str()));
        std::vector<std::string> stands;
        for (const pugi::xml_node parkpos : document.child("parkpositions").children("parkpos")) {
            // A comma follows each callsign, also the last, and a stand without entries gives just
            // "S3:".
            std::string text = std::string(parkpos.attribute("id").value()) + ":";
            for (const pugi::xml_node opt : parkpos.children("opt"))
                text += std::string(opt.attribute("cs").value()) + ",";
            stands.push_back(text);
        }
        return stands;
    }

    static std::string parameter(const fs::path& path, const std::string& name)
    {
        pugi::xml_document document;
        EXPECT_TRUE(document.load_file(path.c_str()));
        for (const pugi::xml_node one : document.child("parameters").children("parameter"))
            if (name == one.attribute("name").value())
                return one.attribute("value").value();
        // Tells a missing parameter from one with an empty value, which the publisher test needs
        // for its empty name.
        return "<none>";
    }
};

TEST_F(LearnedSave, LeavingAfterAChangeSavesWithItsMessageAndClearsTheCounts)
{
    // The wording depends on the counts: "1 update" but "0 updates", and without a changed setting
    // the text ends in a blank.
    const struct {
        const char* label;
        int32_t updates;
        bool changed;
        const char* ending; // of the message, after the path
    } cases[] = {
        {"three updates", 3, false, " saved with 3 updates "},
        {"one update and a setting", 1, true,
         " saved with 1 update and one or more parameter changes"},
        {"a setting alone", 0, true, " saved with 0 updates and one or more parameter changes"},
    };
    const fs::path path = paths::learnedStock / "EGLL.xml";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // With the old file and message gone, what is found after the save comes from this round.
        fs::remove(path);
        gf_clearStatus();
        g_learnedUpdates = c.updates;
        parkingParametersChanged = c.changed;
        gf_saveLearnedFile();
        EXPECT_TRUE(fs::exists(path));
        const std::string expected = "\"" + path.string() + "\"" + c.ending;
        EXPECT_TRUE(message().ends_with(expected)) << message();
        // The 9 is eight characters of time plus one blank. The later tests cut the message with
        // substr(8), which is why their expected texts begin with a blank.
        EXPECT_EQ(message().size(), 9 + expected.size()) << "the time and a blank: " << message();
        // The log is not cleared between rounds; the count is still 1 because the three endings
        // differ.
        EXPECT_EQ(logCount(expected), 1);
        EXPECT_EQ(g_learnedUpdates, 0);
        EXPECT_FALSE(parkingParametersChanged);
    }
}

TEST_F(LearnedSave, TheAirportIsSavedOnlyWhenSomethingChanged)
{
    // Saving needs an active parking and at least one of two things, a learned update or a changed
    // setting. The second row has both changes and is still not saved.
    const struct {
        const char* label;
        int32_t updates;
        bool changed;
        bool active;
        bool saved;
    } cases[] = {
        {"nothing changed", 0, false, true, false},
        {"parking not active", 3, true, false, false},
        {"learned updates", 2, false, true, true},
        {"a setting changed", 0, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove(paths::learnedStock / "EGLL.xml");
        gf_clearStatus();
        // Airport and stands are set again in every round, because gf_removeAllParked, which does
        // the saving here, also empties them.
        parking_test::setParkAirport("EGLL");
        loadStands({stand("S3", 51.472, -0.45)});
        // Stands made by hand are written even without entries, so the file has something to hold.
        g_parkStands[0].manual = true;
        g_learnedUpdates = c.updates;
        parkingParametersChanged = c.changed;
        parkingActive = c.active;
        gf_removeAllParked();
        EXPECT_EQ(fs::exists(paths::learnedStock / "EGLL.xml"), c.saved);
        EXPECT_EQ(message().find("saved with") != std::string::npos, c.saved) << message();
    }
}

TEST_F(LearnedSave, ThePublisherChoosesTheFolderWhichNeverLiesOutsideTheLearnedFolders)
{
    // Slashes, backslashes and colons each become an underscore, so "C:\evil" gives C__evil and
    // "../../x" gives the single folder name .._.._x. The name ".." has nothing to replace but
    // would lead one folder up, so it becomes "_" as a whole. An empty publisher uses the
    // thirdparty folder itself.
    const struct {
        const char* publisher;
        fs::path path;
    } cases[] = {
        {"stock", "airports/learned/stock/EGLL.xml"},
        {"simaddon", "airports/learned/simaddon/EGLL.xml"},
        {"Some Pub", "airports/learned/thirdparty/Some Pub/EGLL.xml"},
        {"", "airports/learned/thirdparty/EGLL.xml"},
        {"../../x", "airports/learned/thirdparty/.._.._x/EGLL.xml"},
        {"C:\\evil", "airports/learned/thirdparty/C__evil/EGLL.xml"},
        {"/tmp", "airports/learned/thirdparty/_tmp/EGLL.xml"},
        {"..", "airports/learned/thirdparty/_/EGLL.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.publisher);
        // The next check compares the complete list of files, so the one from the round before has
        // to go.
        for (const fs::path& earlier : savedFiles())
            fs::remove(folders.work() / earlier);
        g_parkAirportInfo.publisher = c.publisher;
        g_learnedUpdates = 1;
        gf_saveLearnedFile();
        EXPECT_EQ(savedFiles(), std::vector<fs::path>{c.path});
        // The name is changed for the folder alone; the parameter keeps the publisher as it was
        // given.
        EXPECT_EQ(parameter(c.path, "publisher"), c.publisher);
    }
}

TEST_F(LearnedSave, WhatWasLearnedIsSavedWithTheEntriesOutOfUse)
{
    g_learnedUpdates = 1;
    gf_saveLearnedFile();
    const fs::path path = paths::learnedStock / "EGLL.xml";
    // KLM5 is missing from S2 because it came from the airport file. S3 and S4 are listed without
    // entries, for being made by hand and for the changed radius.
    EXPECT_EQ(savedStands(path), (std::vector<std::string>{"S2:BAW1,BAW2,", "S3:", "S4:"}))
        << "S1 had nothing learned; the entry out of use is kept";
    EXPECT_EQ(parameter(path, "handmade"), "<none>");
    EXPECT_EQ(parameter(path, "Qf_real"), "<none>");
    EXPECT_EQ(message().find(" handmade"), std::string::npos);
    // BAW1 has sequence 0 in memory, the mark for out of use, and must keep it: saving may not put
    // it back into use in the loaded stands.
    EXPECT_EQ(g_parkStands[1].options[1].sequence, 0) << "the loaded stands are left alone";

    // The saved file read back gives the learned entries in use.
    std::vector<ParkPos> stands = {stand("S2", 51.471, -0.45, 20, {lf_fileEntry(1)})};
    bool handmade = false;
    // Reads into a fresh list that knows just S2 with its file entry, as if the airport had been
    // loaded anew.
    gf_readLearned(path, g_parkAirportInfo, stands, handmade);
    // The enlarged S4 is in the file but is not added, since the list has no such stand. S3 is
    // added because it was made by hand.
    ASSERT_EQ(stands.size(), 2U) << "S2 and the hand-made S3";
    // The file's own entry stays first and the two learned ones follow, so BAW1 is at index 1.
    ASSERT_EQ(stands[0].options.size(), 3U);
    EXPECT_EQ(stands[0].options[1].callsign, "BAW1");
    EXPECT_NE(stands[0].options[1].sequence, 0);
}

TEST_F(LearnedSave, AHandmadeFileIsSavedWhole)
{
    // With this flag S1 is saved too, and KLM5 appears in both stands that have it. The quality
    // parameters are written as well, which the ordinary save leaves out.
    g_handmade = true;
    g_learnedUpdates = 2;
    gf_saveLearnedFile();
    const fs::path path = paths::learnedStock / "EGLL.xml";
    EXPECT_EQ(savedStands(path),
              (std::vector<std::string>{"S1:KLM5,", "S2:KLM5,BAW1,BAW2,", "S3:", "S4:"}));
    EXPECT_EQ(parameter(path, "handmade"), "true");
    EXPECT_NE(parameter(path, "Qf_real"), "<none>");
    EXPECT_NE(parameter(path, "Qf_soft"), "<none>");
    EXPECT_EQ(message().substr(8), " handmade \"" + path.string() + "\" saved with 2 updates ");
}

TEST_F(LearnedSave, AFileThatCannotBeWrittenIsReportedAndForgotten)
{
    const fs::path path = paths::learnedStock / "EGLL.xml";
    // A folder with something in it now has the name of the file, so the file cannot be opened for
    // writing, and a plain remove of that folder would fail too.
    fs::create_directories(path / "in the way");
    g_learnedUpdates = 4;
    parkingParametersChanged = true;
    gf_saveLearnedFile();
    EXPECT_EQ(message().substr(8), " saving \"" + path.string() + "\" did not succeed");
    // The counts are cleared after a failure as well, so the same updates are not saved again at a
    // later leave.
    EXPECT_EQ(g_learnedUpdates, 0);
    EXPECT_FALSE(parkingParametersChanged);
}

} // namespace
