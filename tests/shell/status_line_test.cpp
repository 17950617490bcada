/*
 * Checks the life of the status line: how a message ages away, how an error holds the line against
 * messages, and how the band is painted. Messages and errors live in the global windowState, which
 * the fixture resets before each test and reads under statusMutex. Time passes just by calls of
 * gf_ageStatus, so the tests count ticks and never wait.
 */
#include "foundation/status_line.h"

#include "foundation/log.h"
#include "foundation/window_state.h"
#include "platform/ui/headless_testing.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace {

using testing_support::ProgramFolders;
using testing_support::readLines;

class StatusLine : public ::testing::Test {
protected:
    void SetUp() override
    {
        gf_resetStatus();
        gf_openLog();
    }
    void TearDown() override { gf_closeLog(); }

    static std::string message()
    {
        // The returned copy is made before the lock is released.
        const std::lock_guard lock(windowState.statusMutex);
        return windowState.message;
    }
    static std::string error()
    {
        const std::lock_guard lock(windowState.statusMutex);
        return windowState.error;
    }
    // The log's lines after its first one.
    static std::vector<std::string> logged()
    {
        // Reads the file while the log is still open, so lines must reach the disk as they are
        // written.
        auto lines = readLines("Log.txt");
        lines.erase(lines.begin());
        return lines;
    }
    static void age(int ticks)
    {
        for (int i = 0; i < ticks; ++i)
            gf_ageStatus();
    }

    ProgramFolders folders;
};

TEST_F(StatusLine, MessageAgesAwayAfterTwentyFiveTicks)
{
    // The second argument decides whether the message also goes to the log.
    gf_showStatus("shown at clock 0", true);
    age(25);
    EXPECT_EQ(message(), "shown at clock 0") << "a message shown at 0 counts from 1";
    age(1);
    EXPECT_EQ(message(), "");

    age(4);
    // Shown at tick 30, with "second" following at 40. Had "second" kept the first start it would
    // vanish at 55; it lasts through 64 and goes at 65.
    gf_showStatus("first", false);
    age(10);
    gf_showStatus("second", false);
    age(24);
    EXPECT_EQ(message(), "second") << "the second message counts its own ticks";
    age(1);
    EXPECT_EQ(message(), "");
    EXPECT_EQ(logged(), std::vector<std::string>{"shown at clock 0"});
}

TEST_F(StatusLine, ErrorRefusesMessagesUntilCleared)
{
    gf_showStatus("progress", false);
    gf_showError("41: wrong folder");
    EXPECT_EQ(message(), "");
    // A refused message is not logged either, although it asks for it.
    gf_showStatus("refused", true);
    gf_clearStatus();
    age(100);
    EXPECT_EQ(error(), "41: wrong folder");
    EXPECT_EQ(message(), "");

    gf_showError("second error");
    EXPECT_EQ(error(), "second error");
    gf_clearError();
    EXPECT_EQ(error(), "");
    gf_showStatus("accepted", true);
    // An empty text empties the line and adds nothing to the log.
    gf_showStatus("", true);
    EXPECT_EQ(message(), "");
    EXPECT_EQ(logged(), (std::vector<std::string>{"Error 41: wrong folder", "Error second error",
                                                 "accepted"}));
}

TEST_F(StatusLine, BandShowsTheErrorInYellowOnRedElseTheMessageOnGreen)
{
    const ui::Rgb red{255, 0, 0}, lime{50, 205, 50}, yellow{255, 255, 0};
    struct Case {
        const char* message;
        const char* error;
        ui::Rgb background;
        const char* text;
    };
    const Case cases[] = {
        {"", "", lime, nullptr},
        {"a message", "", lime, "a message"},
        {"", "an error", red, "an error"},
    };
    for (const auto& c : cases) {
        // Comes first, since an error left from the case before would refuse the message.
        gf_clearError();
        gf_showStatus(c.message, false);
        if (*c.error)
            gf_showError(c.error);
        ui::testing::PaintRecording recording;
        ui::testing::RecordingPainter painter(recording);
        gf_paintStatusBand(painter);
        const auto fills = recording.fills();
        ASSERT_EQ(fills.size(), 1u);
        EXPECT_EQ(fills[0].rect, (ui::Rect{0, 448, 880, 476}));
        EXPECT_EQ(fills[0].colour, c.background);
        const auto texts = recording.texts();
        if (!c.text) {
            EXPECT_TRUE(texts.empty());
            continue;
        }
        ASSERT_EQ(texts.size(), 1u);
        // The text starts 3 from the left edge and 7 below the band's top at 448.
        EXPECT_EQ(texts[0], (ui::testing::TextRecord{3, 455, c.text, yellow, std::nullopt}));
    }
}

} // namespace
