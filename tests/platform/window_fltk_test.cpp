// The real window (FLTK) on a private X server: position, painting, controls, close requests.

#include "platform/ui/headless_testing.h"
#include "platform/ui/window.h"
#include "tests/platform/window_test_support.h"
#include "tests/support/test_support.h"
#include "tests/support/xvfb_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <future>
#include <memory>

namespace {

using namespace window_testing;
using testing_support::waitFor;
using ui::Command;
using ui::Rect;
using ui::Rgb;

constexpr Rgb red{255, 0, 0};
constexpr Rgb limeGreen{50, 205, 50};
constexpr Rgb lightBlue{153, 204, 255};
constexpr Rgb white{255, 255, 255};
constexpr Rgb black{0, 0, 0};

// The ids and rectangles are handed over in the create callback; afterwards the tests address a
// control by its id alone and use its rectangle only to pick pixels.
constexpr ui::ControlId checkboxId = 32790;
constexpr ui::ControlId editId = 32818;
constexpr ui::ControlId buttonId = 32829;
const Rect checkboxRect{5, 121, 17, 133};
const Rect editRect{217, 231, 251, 247};
const Rect buttonRect{323, 257, 393, 277};
// Painted where no control lies, so its pixels show what the paint callback drew: the topmost
// control, the checkbox, starts at y 121, below the lamp's bottom edge at 50.
const Rect lamp{0, 0, 100, 50};

constexpr std::chrono::seconds shortTimeout{1};

// Each test gets its own handler and window on the shared server. SetUp fills the handler before
// start() creates the thread that calls it, so no callback is replaced while that thread may be
// reading it.
class FltkWindow : public ::testing::Test {
protected:
    // One server for the suite: FLTK keeps its display connection for the life of the process.
    static void SetUpTestSuite()
    {
        if (XvfbServer::installed())
            server = std::make_unique<XvfbServer>();
    }
    // Runs after the last test's fixture is destroyed, so the window thread has been joined before
    // its server goes away. Without Xvfb the pointer is still null and reset does nothing.
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override
    {
        // The skip leaves SetUp and keeps the test body from running; without it the assertion
        // below would fail on a machine that merely lacks Xvfb.
        if (!XvfbServer::installed())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(server && server->running());
        setenv("DISPLAY", server->display().c_str(), 1);
        setenv("MORVANE_UI", "fltk", 1);
        handler.create = [] {
            ui::gf_createCheckbox(checkboxId, checkboxRect);
            ui::gf_createEdit(editId, editRect);
            ui::gf_createButton(buttonId, buttonRect, "Unblock");
        };
        // Runs on the window thread, which is why lampLit is atomic. The first fill covers the
        // whole client area, so the lamp, the line and the text have to come after it.
        handler.paint = [this](ui::Painter& painter) {
            painter.fillRect(ui::gf_clientRect(), lightBlue);
            painter.fillRect(lamp, lampLit ? limeGreen : red);
            painter.line(0, 308, 880, 308, black);
            painter.text(25, 119, "Install path:", black, lightBlue);
        };
    }

    // Opens the window at (120, 80) and waits until the X server shows it there.
    void start()
    {
        window = std::make_unique<WindowThread>(handler, ui::WindowSpec{"Morvane", 120, 80});
        ASSERT_TRUE(ui::testing::gf_waitUntilRunning());
        const Rect client = ui::gf_clientRect();
        // Only the size is taken from the window; the origin is the requested position, which the
        // client area itself must reach on the server.
        const Rect expected{120, 80, 120 + client.width(), 80 + client.height()};
        ASSERT_TRUE(waitFor([&] { return ui::testing::gf_shownClientRect(shortTimeout) == expected; }));
    }

    // The window thread repaints in its own time, so the pixel is read again until it has the
    // colour; a single read could still see the old one.
    static bool pixelBecomes(int x, int y, Rgb colour)
    {
        return waitFor([&] { return ui::testing::gf_readPixel(x, y, shortTimeout) == colour; });
    }

    static inline std::unique_ptr<XvfbServer> server;
    RecordingHandler handler;
    std::atomic<bool> lampLit{false};
    // Declared last so that it is destroyed first: its destructor joins the window thread, which
    // may use handler and lampLit until then.
    std::unique_ptr<WindowThread> window;
};

TEST_F(FltkWindow, OpensAtItsPositionPaintsAndShowsTheControlsOverThePainting)
{
    start();
    // The outer size is 880 by 516: 120 + 880 = 1000 and 80 + 516 = 596.
    EXPECT_EQ(ui::gf_windowRect(), (Rect{120, 80, 1000, 596}));
    EXPECT_TRUE(pixelBecomes(10, 10, red));
    EXPECT_TRUE(pixelBecomes(600, 200, lightBlue));
    EXPECT_TRUE(pixelBecomes(600, 308, black));
    // The pixel (7, 123) lies inside the checkbox, where the callback painted light blue; white
    // shows that the control is drawn on top.
    EXPECT_TRUE(pixelBecomes(checkboxRect.left + 2, checkboxRect.top + 2, white));

    // Another thread changes what is shown and invalidates it: the window repaints.
    lampLit = true;
    // The flag is already set here, so the repaint that follows reads the new value.
    std::async(std::launch::async, [] { ui::gf_invalidate(lamp); }).wait();
    EXPECT_TRUE(pixelBecomes(10, 10, limeGreen));
}

TEST_F(FltkWindow, ControlsReportThroughTheWidgetsAndShowTheModel)
{
    start();
    ASSERT_TRUE(ui::testing::gf_typeText(editId, "1000"));
    EXPECT_EQ(std::async(std::launch::async, [] { return ui::gf_text(editId); }).get(), "1000");
    ASSERT_TRUE(ui::testing::gf_typeText(editId, "5", ui::testing::Typing::Append));
    EXPECT_EQ(ui::gf_text(editId), "10005");
    ASSERT_TRUE(ui::testing::gf_pressEnter(editId));
    ASSERT_TRUE(ui::testing::gf_click(checkboxId));
    // Typing sends no command, so Enter is entry 0 and the click entry 1.
    ASSERT_TRUE(handler.waitFor(EventKind::Command, 2));
    const auto commands = handler.eventsOf(EventKind::Command);
    EXPECT_EQ(commands[0].id, editId);
    EXPECT_EQ(commands[0].command, Command::EnterPressed);
    EXPECT_EQ(commands[1].id, checkboxId);
    EXPECT_EQ(commands[1].command, Command::Clicked);
    EXPECT_EQ(commands[1].thread, window->id());
    EXPECT_FALSE(ui::gf_isChecked(checkboxId));

    std::async(std::launch::async, [] {
        ui::gf_setChecked(checkboxId, true);
        ui::gf_setText(editId, "40");
        ui::gf_setEnabled(buttonId, false);
    }).wait();
    EXPECT_TRUE(ui::gf_isChecked(checkboxId));
    EXPECT_EQ(ui::gf_text(editId), "40");
    EXPECT_FALSE(ui::testing::gf_click(buttonId));
    // The check mark's lowest point.
    EXPECT_TRUE(pixelBecomes(checkboxRect.left + 5, checkboxRect.top + 7, black));
}

TEST_F(FltkWindow, CloseRequestsReachTheHandlerAndOnlyQuitEndsTheLoop)
{
    start();
    ASSERT_TRUE(ui::testing::gf_pressClose());
    // raise() delivers the signal to the calling thread, here the test's, yet the event has to
    // arrive on the window thread.
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_TRUE(handler.waitFor(EventKind::Close, 2));
    for (const auto& close : handler.eventsOf(EventKind::Close))
        EXPECT_EQ(close.thread, window->id());
    EXPECT_TRUE(ui::testing::gf_shownClientRect().has_value());

    std::async(std::launch::async, [] { ui::gf_quit(5); }).wait();
    // WindowThread destroys the window before it publishes the code, so the check after this one
    // cannot come too early.
    EXPECT_EQ(window->waitForExitCode(), 5);
    EXPECT_FALSE(ui::gf_mainWindowExists());
}

// FLTK keeps the display connection a window opened for the life of the process, and an earlier
// test's server is gone by now: the refusal is checked in a process of its own, where no display
// was ever opened.
TEST(FltkWindowWithoutServerDeathTest, IsRefusedInsteadOfEndingTheProcess)
{
    // This style starts the test binary anew and runs only this test up to the statement, where
    // the other style would fork the process as it is.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto createWithoutServer = [] {
        // A display number whose socket does not exist: no server listens there.
        int number = 900;
        while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(number)))
            ++number;
        setenv("DISPLAY", (":" + std::to_string(number)).c_str(), 1);
        setenv("MORVANE_UI", "fltk", 1);
        RecordingHandler handler;
        const bool created = ui::gf_createMainWindow({"Morvane", 120, 80}, handler);
        // A refusal leaves nothing behind: no window, and not even a Create event in the handler.
        const bool refused = !created && !ui::gf_mainWindowExists() && handler.events().empty();
        std::fprintf(stderr, refused ? "refused\n" : "created\n");
        // The statement has to end the process, since a death test whose statement returns counts
        // as failed.
        std::exit(refused ? 0 : 1);
    };
    EXPECT_EXIT(createWithoutServer(), testing::ExitedWithCode(0), "refused");
}

} // namespace
