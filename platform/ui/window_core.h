#pragma once
// Inside the window layer: the state both backends share (the control model, the queue of events
// for the window thread, the pending repaint) and the seam between it and the two backends.

#include "platform/ui/headless_testing.h"
#include "platform/ui/window.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui::detail {

struct ControlState {
    testing::ControlKind kind = testing::ControlKind::Edit;
    Rect rect;
    std::string text;
    bool checked = false;
    bool enabled = true;
};

// What differs between the real window and the headless one. Every call but the wake function
// is made on the window thread.
class WindowBackend {
public:
    virtual ~WindowBackend() = default;
    // Makes the window, not yet shown; the client size is given. False when it cannot be made.
    virtual bool open(const WindowSpec& windowSpec, const Rect& client) = 0;
    virtual void show() = 0;
    // Runs events until a quit is requested.
    virtual void runLoop() = 0;
    virtual void controlCreated(ControlId id) = 0;
    // The model of the control changed: show its state.
    virtual void controlChanged(ControlId id) = 0;
    virtual void focusChanged(ControlId id) = 0;
    virtual void topmostChanged(bool topmost) = 0;
    // Carries out the pending repaint now.
    virtual void flush() = 0;

    // The user's actions, for the test operations, through the backend's own paths.
    virtual void pressClose() = 0;
    virtual void click(ControlId id) = 0;
    virtual void type(ControlId id, const std::string& text, testing::Typing how) = 0;
    virtual void pressEnter(ControlId id) = 0;
    virtual std::optional<Rect> shownClientRect() = 0;
    virtual std::optional<Rgb> readPixel(int x, int y) = 0;
};

std::unique_ptr<WindowBackend> gf_makeHeadlessBackend();
// None when this build has no FLTK backend.
std::unique_ptr<WindowBackend> gf_makeFltkBackend();

// The backend's way of waking the window thread from any thread; set when a backend opens.
void gf_setWakeFunction(void (*wake)());

// The model, any thread.
std::optional<ControlState> gf_controlState(ControlId id);
// Changes a control's model without showing it (the backend has shown it already: the user typed).
void gf_updateControlText(ControlId id, const std::string& text);
void gf_noteFocus(ControlId id);
void gf_noteWindowRect(const Rect& outer);

// The handler's events (window thread). An exception is kept and ends the loop.
void gf_deliverClose();
void gf_deliverCommand(ControlId id, Command command);
void gf_deliverPaint(Painter& painter);

// Loop steps for the backends (window thread).
void gf_runQueued();
bool gf_quitRequested();
// The part invalidated since the last call, if any.
std::optional<Rect> gf_takeDamage();
// The headless backend's paint of the invalidated part, kept for the tests.
void gf_keepPaint(const testing::PaintRecording& recording);

// Runs the function on the window thread and waits until it has run, up to the timeout (tests
// only); runs it at once on the window thread itself. False on timeout or when no window exists.
// After a timeout the function may still run later, so it must own what it touches.
bool gf_runAndWait(std::function<void()> function, std::chrono::milliseconds timeout);
// The open backend, for test operations on the window thread; null while no window exists.
WindowBackend* gf_backend();
// True once the window exists and its loop runs, waiting up to the timeout.
bool gf_waitUntilLoopRuns(std::chrono::milliseconds timeout);

} // namespace ui::detail
