// The window layer on its headless backend: events on the window thread, the loop's end, the
// controls' model and the recording painter.

#include "platform/ui/headless_testing.h"
#include "platform/ui/window.h"
#include "tests/platform/window_test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <future>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

namespace {

using namespace window_testing;
using ui::Command;
using ui::Rect;
using ui::Rgb;

constexpr ui::ControlId checkboxId = 32790;
constexpr ui::ControlId editId = 32818;
constexpr ui::ControlId buttonId = 32829;
// No control is ever created with this id; it stands for a lookup that finds nothing.
constexpr ui::ControlId unknownId = 1;

const Rect checkboxRect{5, 121, 17, 133};
const Rect editRect{217, 231, 251, 247};
const Rect buttonRect{323, 257, 393, 277};

// Needs no X server, so nothing is skipped here. A test that wants its own callbacks assigns them
// before start(), because from then on the window thread reads them without a lock.
class HeadlessWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("MORVANE_UI", "headless", 1);
        handler.create = [] {
            ui::gf_createCheckbox(checkboxId, checkboxRect);
            ui::gf_createEdit(editId, editRect);
            ui::gf_createButton(buttonId, buttonRect, "Unblock");
        };
    }

    // Returns once the loop runs, so the controls from the create callback exist by then. A failed
    // assertion leaves only this helper, not the test that called it.
    void start(ui::WindowSpec windowSpec = {"Morvane", 400, 20})
    {
        window = std::make_unique<WindowThread>(handler, windowSpec);
        ASSERT_TRUE(ui::testing::gf_waitUntilRunning());
    }

    RecordingHandler handler;
    // Destroyed before handler, because members go in reverse order; the join in its destructor
    // ends the last use of the handler.
    std::unique_ptr<WindowThread> window;
};

TEST_F(HeadlessWindow, PostedMessagesReachTheHandlerOnTheWindowThreadInOrder)
{
    start();
    ui::gf_post(0x8001);
    // Waiting for the async call keeps the posts in a known order: 0x8001 was queued before the
    // second thread started, so it has to arrive first.
    std::async(std::launch::async, [] { ui::gf_post(0x8002); }).wait();

    ASSERT_TRUE(handler.waitFor(EventKind::AppMessage, 2));
    const auto messages = handler.eventsOf(EventKind::AppMessage);
    EXPECT_EQ(messages[0].message, 0x8001u);
    EXPECT_EQ(messages[1].message, 0x8002u);
    // Goes over all events, so Create is checked too: the window is created on the thread that
    // later runs its loop.
    for (const auto& event : handler.events())
        EXPECT_EQ(event.thread, window->id());
}

TEST_F(HeadlessWindow, EveryCloseRequestIsOnlyTheCloseEvent)
{
    start();
    ASSERT_TRUE(ui::testing::gf_pressClose());
    ASSERT_EQ(std::raise(SIGTERM), 0);
    // Both earlier requests are counted before SIGINT is raised, so the third event can be put
    // down to that signal.
    ASSERT_TRUE(handler.waitFor(EventKind::Close, 2));
    ASSERT_EQ(std::raise(SIGINT), 0);
    ASSERT_TRUE(handler.waitFor(EventKind::Close, 3));

    EXPECT_EQ(handler.eventsOf(EventKind::Close).back().thread, window->id());
    // The window and its loop stay until the program quits.
    EXPECT_TRUE(ui::gf_mainWindowExists());
    // A message that still arrives after three close requests shows that the loop goes on working,
    // not merely that the window exists.
    ui::gf_post(7);
    EXPECT_TRUE(handler.waitFor(EventKind::AppMessage, 1));
    // A timeout of zero only looks at the present state: the thread has not finished, so the
    // result is empty.
    EXPECT_FALSE(window->waitForExitCode(std::chrono::milliseconds(0)).has_value());
}

TEST_F(HeadlessWindow, QuitFromAnotherThreadEndsTheLoopWithItsCode)
{
    start();
    ui::gf_quit(42);
    EXPECT_EQ(window->waitForExitCode(), 42);
    EXPECT_FALSE(ui::gf_mainWindowExists());
}

TEST_F(HeadlessWindow, QuitInAnEventEndsTheLoopAfterThatEvent)
{
    // Message 0 holds the window thread until all three are queued.
    std::promise<void> release;
    // The callback holds its own shared future, which keeps the lambda copyable; a plain future
    // could only be moved.
    handler.appMessage = [held = release.get_future().share()](unsigned message) {
        if (message == 0)
            held.wait();
        if (message == 1)
            ui::gf_quit(3);
    };
    start();
    ui::gf_post(0);
    ui::gf_post(1);
    ui::gf_post(2);
    // Released only now, so the quit in message 1 happens while message 2 is already waiting in
    // the queue.
    release.set_value();

    EXPECT_EQ(window->waitForExitCode(), 3);
    const auto messages = handler.eventsOf(EventKind::AppMessage);
    // Message 0 is recorded, then held; message 1 is recorded and quits with 3; message 2 is
    // dropped although it was queued before the quit. That leaves two entries.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].message, 1u);
}

TEST_F(HeadlessWindow, AnExceptionInAnEventEndsTheLoopAndIsRethrown)
{
    handler.appMessage = [](unsigned) { throw std::runtime_error("handler failed"); };
    start();
    ui::gf_post(1);
    // An empty result could also mean a timeout. The text checked next tells the two apart, since
    // WindowThread stores it only when the loop has thrown.
    EXPECT_FALSE(window->waitForExitCode().has_value());
    EXPECT_EQ(window->failure(), "handler failed");
}

TEST_F(HeadlessWindow, ControlsAreCreatedEnabledAndEmptyAtTheirPositions)
{
    start();
    const auto checkbox = ui::testing::gf_controlInfo(checkboxId);
    const auto edit = ui::testing::gf_controlInfo(editId);
    const auto button = ui::testing::gf_controlInfo(buttonId);
    // Each lookup may come back empty, so all three are checked before any is dereferenced.
    ASSERT_TRUE(checkbox && edit && button);
    EXPECT_EQ(checkbox->kind, ui::testing::ControlKind::Checkbox);
    EXPECT_EQ(checkbox->rect, checkboxRect);
    EXPECT_FALSE(checkbox->checked);
    EXPECT_EQ(edit->kind, ui::testing::ControlKind::Edit);
    EXPECT_EQ(edit->rect, editRect);
    EXPECT_EQ(edit->text, "");
    EXPECT_EQ(button->kind, ui::testing::ControlKind::Button);
    EXPECT_EQ(button->text, "Unblock");
    for (const auto id : {checkboxId, editId, buttonId})
        EXPECT_TRUE(ui::gf_isEnabled(id)) << id;

    // An id in use keeps its first control; an unknown id reads as empty.
    ui::gf_createButton(checkboxId, buttonRect, "Other");
    EXPECT_EQ(ui::testing::gf_controlInfo(checkboxId)->kind, ui::testing::ControlKind::Checkbox);
    EXPECT_FALSE(ui::gf_controlExists(unknownId));
    // Setting text on an unknown id must not create a control, so the text read back stays empty.
    ui::gf_setText(unknownId, "x");
    EXPECT_EQ(ui::gf_text(unknownId), "");
    EXPECT_FALSE(ui::gf_isEnabled(unknownId));
}

TEST_F(HeadlessWindow, AClickOnlySendsClickedAndNeverToggles)
{
    start();
    EXPECT_TRUE(ui::testing::gf_click(checkboxId));
    EXPECT_TRUE(ui::testing::gf_click(buttonId));
    EXPECT_FALSE(ui::gf_isChecked(checkboxId));

    // The second click starts from the checked state: together with the first it rules out
    // toggling in either direction.
    ui::gf_setChecked(checkboxId, true);
    EXPECT_TRUE(ui::testing::gf_click(checkboxId));
    EXPECT_TRUE(ui::gf_isChecked(checkboxId));

    // A disabled control and an edit field take no click.
    ui::gf_setEnabled(buttonId, false);
    EXPECT_FALSE(ui::testing::gf_click(buttonId));
    EXPECT_FALSE(ui::testing::gf_click(editId));
    EXPECT_FALSE(ui::testing::gf_click(unknownId));

    // waitFor would return at the third command and could miss a surplus one. Syncing with the
    // window thread first makes the exact count below meaningful.
    ASSERT_TRUE(ui::testing::gf_sync());
    const auto commands = handler.eventsOf(EventKind::Command);
    // Five clicks were tried on known controls and one on an unknown id; only the three accepted
    // ones, checkbox, button, checkbox, leave a command.
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].id, checkboxId);
    EXPECT_EQ(commands[1].id, buttonId);
    EXPECT_EQ(commands[2].id, checkboxId);
    for (const auto& event : commands) {
        EXPECT_EQ(event.command, Command::Clicked);
        EXPECT_EQ(event.thread, window->id());
    }
}

TEST_F(HeadlessWindow, TypedTextIsReadFromAnyThreadAndEnterSendsEnterPressed)
{
    std::string textSeenOnEnter;
    // Reads the text from inside the event, so gf_text is also exercised on the window thread
    // while it is handling a command.
    handler.command = [&](ui::ControlId id, Command command) {
        if (command == Command::EnterPressed)
            textSeenOnEnter = ui::gf_text(id);
    };
    start();
    ui::gf_setText(editId, "40");
    // Plain typing replaces what is there: "40" becomes "1000". With Append the "5" goes behind it
    // and gives "10005".
    ASSERT_TRUE(ui::testing::gf_typeText(editId, "1000"));
    EXPECT_EQ(std::async(std::launch::async, [] { return ui::gf_text(editId); }).get(), "1000");
    EXPECT_EQ(ui::testing::gf_focusedControl(), editId);
    ASSERT_TRUE(ui::testing::gf_typeText(editId, "5", ui::testing::Typing::Append));
    EXPECT_EQ(ui::gf_text(editId), "10005");

    ASSERT_TRUE(ui::testing::gf_pressEnter(editId));
    ASSERT_TRUE(handler.waitFor(EventKind::Command, 1));
    const auto enter = handler.eventsOf(EventKind::Command).front();
    EXPECT_EQ(enter.id, editId);
    EXPECT_EQ(enter.command, Command::EnterPressed);
    EXPECT_EQ(textSeenOnEnter, "10005");

    // A disabled field takes neither typing nor Enter; a checkbox is no edit field.
    ui::gf_setEnabled(editId, false);
    EXPECT_FALSE(ui::testing::gf_typeText(editId, "7"));
    EXPECT_FALSE(ui::testing::gf_pressEnter(editId));
    EXPECT_FALSE(ui::testing::gf_typeText(checkboxId, "7"));
    // The refused "7" left no trace in the field.
    EXPECT_EQ(ui::gf_text(editId), "10005");
}

TEST_F(HeadlessWindow, ChangesFromAnotherThreadReadBackAtOnceWhileTheWindowThreadIsBusy)
{
    std::promise<void> entered;
    std::promise<void> release;
    // Only message 1 blocks. Message 2 has to pass straight through, since a second set_value on
    // the same promise would throw.
    handler.appMessage = [&, held = release.get_future().share()](unsigned message) {
        if (message != 1)
            return;
        entered.set_value();
        held.wait();
    };
    start();
    ui::gf_post(1);
    // Without this wait the changes could run before the window thread is held, and the test would
    // prove nothing about a busy one.
    entered.get_future().wait();

    // None of these may wait for the window thread, which is held inside the event.
    auto changes = std::async(std::launch::async, [] {
        // Every setter is called before the values are read back on the same thread, so the result
        // shows that they reached the model without help from the loop.
        ui::gf_setText(editId, "EHAM");
        ui::gf_setChecked(checkboxId, true);
        ui::gf_setEnabled(buttonId, false);
        ui::gf_setFocus(editId);
        ui::gf_invalidate({0, 112, 880, 392});
        ui::gf_post(2);
        return ui::gf_text(editId) == "EHAM" && ui::gf_isChecked(checkboxId) &&
               !ui::gf_isEnabled(buttonId);
    });
    // The time limit turns a call that waits for the held thread into a failure here. Only a
    // finished result may be fetched, because get() would block.
    ASSERT_EQ(changes.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(changes.get());
    EXPECT_EQ(ui::testing::gf_focusedControl(), editId);
    // A checkbox's check is the only check there is.
    ui::gf_setChecked(editId, true);
    EXPECT_FALSE(ui::gf_isChecked(editId));

    release.set_value();
    // The post made during the hold was queued, not lost: it is delivered as the second message
    // once the first returns.
    EXPECT_TRUE(handler.waitFor(EventKind::AppMessage, 2));
}

TEST_F(HeadlessWindow, PaintsAreRecorded)
{
    handler.paint = [](ui::Painter& painter) {
        painter.fillRect({0, 0, 880, 28}, Rgb{0, 0, 0});
        painter.line(0, 28, 880, 28, Rgb{255, 255, 255});
        painter.text(3, 7, "Version 10.8.2", Rgb{50, 205, 50});
        // The optional last colour is the text's background; the line above leaves it out, and its
        // record must then have none.
        painter.text(25, 119, "Install path:", Rgb{0, 0, 0}, Rgb{153, 204, 255});
    };
    start();

    const auto recording = ui::testing::gf_paintNow();
    ASSERT_TRUE(recording);
    EXPECT_EQ(recording->damaged, ui::gf_clientRect());
    // One fill, although the second text has a background: that colour is kept with the text and
    // not counted as a fill.
    ASSERT_EQ(recording->fills().size(), 1u);
    EXPECT_EQ(recording->fills()[0], (ui::testing::FillRecord{{0, 0, 880, 28}, Rgb{0, 0, 0}}));
    ASSERT_EQ(recording->lines().size(), 1u);
    EXPECT_EQ(recording->lines()[0].colour, (Rgb{255, 255, 255}));
    const auto version = recording->findText("Version 10.8.2");
    ASSERT_TRUE(version);
    EXPECT_EQ(version->x, 3);
    EXPECT_EQ(version->y, 7);
    EXPECT_EQ(version->colour, (Rgb{50, 205, 50}));
    EXPECT_FALSE(version->background);
    EXPECT_EQ(recording->findText("Install path:")->background, (Rgb{153, 204, 255}));

    // An invalidation is painted by the loop, clipped to the client area.
    ASSERT_TRUE(ui::testing::gf_sync());
    const unsigned paintsBefore = ui::testing::gf_paintCount();
    std::async(std::launch::async, [] { ui::gf_invalidate({0, 448, 2000, 476}); }).wait();
    ASSERT_TRUE(ui::testing::gf_sync());
    EXPECT_EQ(ui::testing::gf_paintCount(), paintsBefore + 1);
    // The right edge of 2000 is cut to that of the client area, while 448 and 476 lie within its
    // height and stay.
    EXPECT_EQ(ui::testing::gf_lastPaint()->damaged, (Rect{0, 448, ui::gf_clientRect().right, 476}));
}

TEST_F(HeadlessWindow, TheWindowRectIsTheOuterRectAtTheGivenPosition)
{
    start({"Morvane", 120, 80});
    // The spec gives only the position; the outer size is 880 by 516, so the far corner is (120 +
    // 880, 80 + 516) = (1000, 596).
    EXPECT_EQ(ui::gf_windowRect(), (Rect{120, 80, 1000, 596}));
    // The client rect starts at its own origin, not at the screen position. Both borders come off
    // the width, both borders and the caption off the height.
    EXPECT_EQ(ui::gf_clientRect(), (Rect{0, 0, 880 - 2 * ui::frameBorder,
                                         516 - ui::captionHeight - 2 * ui::frameBorder}));
    ui::gf_setTopmost(true);
    EXPECT_TRUE(ui::gf_isTopmost());

    // The one window: a second one is refused.
    RecordingHandler other;
    // Tried while the first window is still open, which is what makes the refusal certain.
    EXPECT_FALSE(ui::gf_createMainWindow({"Other", 0, 0}, other));
    ui::gf_quit(0);
    ASSERT_EQ(window->waitForExitCode(), 0);
    EXPECT_FALSE(ui::gf_windowRect());
}

// One row of the selection table. A null ui or display means that the variable is unset, which is
// a different case from an empty string.
struct SelectionCase {
    const char* name;
    const char* ui;
    const char* display;
    ui::Backend expected;
};

// GoogleTest finds this through the namespace of the type and prints the case's name in messages
// instead of the struct's raw bytes.
void PrintTo(const SelectionCase& c, std::ostream* out) { *out << c.name; }

class BackendSelection : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(BackendSelection, FollowsTheVariables)
{
    const auto& given = GetParam();
    // Null has to go through unsetenv, since setenv needs a string. It also clears what an earlier
    // test in this process left in the environment.
    const auto set = [](const char* name, const char* value) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    };
    set("MORVANE_UI", given.ui);
    set("DISPLAY", given.display);
    EXPECT_EQ(ui::gf_selectedBackend(), given.expected);
}

// An explicit choice beats DISPLAY: "headless" wins over ":5", and "fltk" holds without any
// display. With no choice made, a display that is not empty selects FLTK and an empty one counts
// as none. The names become test name suffixes, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Window, BackendSelection,
    ::testing::Values(SelectionCase{"NothingSet", nullptr, nullptr, ui::Backend::Headless},
                      SelectionCase{"EmptyDisplay", nullptr, "", ui::Backend::Headless},
                      SelectionCase{"Display", nullptr, ":5", ui::Backend::Fltk},
                      SelectionCase{"HeadlessWithDisplay", "headless", ":5", ui::Backend::Headless},
                      SelectionCase{"FltkWithoutDisplay", "fltk", nullptr, ui::Backend::Fltk},
                      SelectionCase{"UnknownChoice", "other", nullptr, ui::Backend::Headless}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) { return std::string(info.param.name); });

} // namespace
