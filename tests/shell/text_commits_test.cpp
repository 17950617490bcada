// The commits of the window's text fields through the headless backend: the blocked callsign,
// the destination, the object-id query and the install path.

#include "shell/text_commits.h"

#include "foundation/run_control.h"
#include "foundation/status_line.h"
#include "refdata/airport_directory.h"
#include "shell/app_messages.h"
#include "shell/window_requests.h"
#include "tests/shell/window_fixture.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using testing_support::waitFor;
using window_testing::WindowFixture;

// Fills the fields on construction, because the tests here all commit typed text and edit fields
// start out disabled and blank.
class TextCommitsTest : public WindowFixture {
protected:
    TextCommitsTest() { fillFields(); }
};

TEST_F(TextCommitsTest, BlockedCallsignIsCheckedStoredAndUnblocked)
{
    // A refused callsign is quoted as typed, not upper-cased, and the field is emptied. Neither
    // this one nor the nine letters below may reach the main loop through blockChanged.
    ASSERT_TRUE(commit(BLOCK_CALLSIGN.controlId, "abc"));
    EXPECT_EQ(statusMessage(), "callsign \"abc\" is not valid");
    EXPECT_TRUE(logged("callsign \"abc\" is not valid"));
    EXPECT_EQ(fieldText(BLOCK_CALLSIGN.controlId), "");
    ASSERT_TRUE(commit(BLOCK_CALLSIGN.controlId, "abcdefghi"));
    EXPECT_EQ(statusMessage(), "callsign \"abcdefghi\" is not valid");
    EXPECT_FALSE(blockChanged);

    // Upper-cased before it is kept, so the value, the stored text and the field agree.
    ASSERT_TRUE(commit(BLOCK_CALLSIGN.controlId, "klm123"));
    EXPECT_EQ(BLOCK_CALLSIGN.get(), "KLM123");
    EXPECT_EQ(storedValue("BLOCK_CALLSIGN"), "KLM123");
    EXPECT_EQ(fieldText(BLOCK_CALLSIGN.controlId), "KLM123");
    EXPECT_TRUE(enabled(unblockButton.controlId));
    EXPECT_TRUE(logged("live aircraft with callsign \"KLM123\" will be blocked"));
    EXPECT_TRUE(blockChanged.exchange(false));

    // The same callsign again gives a notice and no request, so the main loop has nothing to redo.
    ASSERT_TRUE(commit(BLOCK_CALLSIGN.controlId, "KLM123"));
    EXPECT_EQ(statusMessage(), "callsign \"KLM123\" was already set ...");
    EXPECT_FALSE(blockChanged);

    // An empty text ends the blocking. The message still names the old callsign, so that has to be
    // picked up before the value is cleared.
    ASSERT_TRUE(commit(BLOCK_CALLSIGN.controlId, ""));
    EXPECT_EQ(storedValue("BLOCK_CALLSIGN"), "");
    EXPECT_FALSE(enabled(unblockButton.controlId));
    EXPECT_EQ(statusMessage(), "no more blocking of live aircraft \"KLM123\"");
    EXPECT_TRUE(blockChanged.exchange(false));

    // With nothing blocked any more, an empty commit is silent and raises no request.
    ASSERT_TRUE(commit(BLOCK_CALLSIGN.controlId, ""));
    EXPECT_EQ(statusMessage(), "");
    EXPECT_FALSE(blockChanged);
}

TEST_F(TextCommitsTest, DestinationIsLookedUpAndHandedToTheMainLoop)
{
    // Switched on by hand so that the accepted destination further down can be seen to switch it
    // off.
    ui::gf_setEnabled(rereadButton.controlId, true);
    // "eham" has the form of an airport code but is not in the directory yet, so it is unknown;
    // "EHA" with three letters is not valid at all. Both are quoted in upper case.
    ASSERT_TRUE(commit(DESTINATION.controlId, "eham"));
    EXPECT_EQ(statusMessage(), "destination \"EHAM\" is unknown ...");
    EXPECT_TRUE(logged("destination \"EHAM\" is unknown ..."));
    EXPECT_EQ(fieldText(DESTINATION.controlId), "");
    ASSERT_TRUE(commit(DESTINATION.controlId, "EHA"));
    EXPECT_EQ(statusMessage(), "destination \"EHA\" is not valid");
    EXPECT_FALSE(destinationRequested);

    // Once the directory knows the code, the same text is accepted, and this entry's coordinates
    // travel with the request.
    airportDirectory.airports.push_back({"EHAM", "AMS", 52.308601, 4.76389, -11.0});
    ASSERT_TRUE(commit(DESTINATION.controlId, "eham"));
    EXPECT_EQ(statusMessage(), "New destination: EHAM");
    EXPECT_EQ(storedValue("DESTINATION"), "EHAM");
    EXPECT_EQ(fieldText(DESTINATION.controlId), "EHAM");
    EXPECT_FALSE(enabled(rereadButton.controlId));
    // Taking the request also removes it, so a second call finds nothing.
    const auto request = gf_takeDestinationRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->code, "EHAM");
    EXPECT_DOUBLE_EQ(request->latitude, 52.308601);
    EXPECT_DOUBLE_EQ(request->longitude, 4.76389);
    EXPECT_FALSE(gf_takeDestinationRequest()) << "served once";

    ASSERT_TRUE(commit(DESTINATION.controlId, "EHAM"));
    EXPECT_EQ(statusMessage(), "destination \"EHAM\" was already set ...");
    EXPECT_FALSE(destinationRequested);

    // An empty commit is kept in memory only; the final exit stores it.
    ASSERT_TRUE(commit(DESTINATION.controlId, ""));
    EXPECT_EQ(statusMessage(), "destination set to empty");
    EXPECT_EQ(DESTINATION.get(), "");
    EXPECT_EQ(storedValue("DESTINATION"), "EHAM");
    // Rereading is possible again as soon as no destination is set.
    EXPECT_TRUE(enabled(rereadButton.controlId));
}

TEST_F(TextCommitsTest, ObjectIdQueryIsUpperCasedAndNeverStored)
{
    ASSERT_TRUE(commit(CALLSIGN_2_OBJECTID.controlId, "dlh4ab"));
    EXPECT_EQ(CALLSIGN_2_OBJECTID.get(), "DLH4AB");
    EXPECT_EQ(fieldText(CALLSIGN_2_OBJECTID.controlId), "DLH4AB");
    EXPECT_TRUE(objectIdChanged.exchange(false));
    EXPECT_FALSE(stored("CALLSIGN_2_OBJECTID"));

    // Clearing the query is not a question to answer, so the flag stays down.
    ASSERT_TRUE(commit(CALLSIGN_2_OBJECTID.controlId, ""));
    EXPECT_EQ(CALLSIGN_2_OBJECTID.get(), "");
    EXPECT_FALSE(objectIdChanged);
}

struct PathCase {
    std::string typed;  // relative to the test's root folder, "" for an empty text
    std::string stored; // MSFS_INSTALL_PATH afterwards, relative to the root
    std::string status;
};

TEST_F(TextCommitsTest, InstallPathIsTheFolderHoldingCommunity)
{
    const fs::path root = folders_.root();
    // Three kinds of parent folder: pkg holds Community alone, old just a Community.old, and pkg3
    // both of them.
    for (const char* folder : {"pkg/Community", "plain", "old/Community.old", "pkg3/Community",
                               "pkg3/Community.old"})
        fs::create_directories(root / folder);
    const std::string found = "Community path found, Morvane will restart ...";
    const std::string notCommunity = "This path exists but is not a path to Community ...";
    const auto full = [&](const std::string& relative) {
        // An empty text must stay empty; joined to the root it would become the root folder
        // itself.
        return relative.empty() ? std::string() : (root / relative).string();
    };

    // Each commit must clear an error that stands, even the empty one that comes first. While it
    // stood, the status messages would be refused.
    gf_showError("an earlier error");
    // The value kept is the folder that holds Community, whether that folder or Community itself
    // is typed. Community.old is accepted where a real Community stands beside it, as in pkg3, and
    // refused in old. With a trailing separator the last part of the path is empty, so
    // "pkg/Community/" is not recognised. The last case clears the path that was found.
    const std::vector<PathCase> cases{
        {"", "", ""},
        {"missing", "", "This install path does not exist: " + full("missing")},
        {"plain", "", notCommunity},
        {"pkg/Community/", "", notCommunity},
        {"old/Community.old", "", "This install path cannot be used: " + full("old/Community.old")},
        {"pkg", "pkg", found},
        {"pkg3/Community.old", "pkg3", found},
        {"pkg/Community", "pkg", found},
        {"", "", ""},
    };
    for (const PathCase& c : cases) {
        ASSERT_TRUE(commit(ALL_INSTALL_PATH.controlId, full(c.typed))) << c.typed;
        EXPECT_EQ(MSFS_INSTALL_PATH.get(), full(c.stored)) << c.typed;
        EXPECT_EQ(statusMessage(), c.status) << c.typed;
        {
            const std::lock_guard lock(windowState.statusMutex);
            EXPECT_EQ(windowState.error, "") << c.typed;
        }
    }
    EXPECT_EQ(storedValue("MSFS_INSTALL_PATH"), "");
    EXPECT_TRUE(logged("===> lf_newSimPath exception lf_newSimPath, h=" +
                       full("old/Community.old") + " "));
    EXPECT_TRUE(logged(found));
    EXPECT_EQ(exitReason, ExitReason::RESTART_IPP);
    // The restart runs apart from the commit, so its message is waited for.
    EXPECT_TRUE(waitFor([&] {
        const auto messages = window_.messages();
        return std::find(messages.begin(), messages.end(), app_messages::startUp) !=
               messages.end();
    })) << "the restart starts the start-up again";
}

TEST_F(TextCommitsTest, InstallPathOfTheOtherFamily)
{
    fs::create_directories(folders_.root() / "pkg/Community");
    // Set directly instead of by a click, which would start the family switch and its restart.
    MSFS_2020.current = false;
    ASSERT_TRUE(commit(ALL_INSTALL_PATH.controlId, (folders_.root() / "pkg").string()));
    // The same edit field serves both families: MSFS_2020 decides which of the two paths a commit
    // writes, and the other one stays empty.
    EXPECT_EQ(storedValue("MSFS_2024_INSTALL_PATH"), (folders_.root() / "pkg").string());
    EXPECT_EQ(MSFS_INSTALL_PATH.get(), "");
}

} // namespace
