#pragma once
// The window layer: what the program expects of the Win32 user interface, on two backends.
//   fltk      a real window (FLTK 1.3)
//   headless  no display: the loop runs on the thread that calls runMessageLoop, a recording
//             painter and test operations (platform/ui/headless_testing.h)
// MORVANE_UI=headless, or no DISPLAY, selects the headless backend; MORVANE_UI=fltk forces FLTK.
//
// Threads: createMainWindow, runMessageLoop, destroyMainWindow and the handler's events belong to
// the window thread (the thread that creates the window and runs the loop). post, invalidate,
// quit and every control operation may be called from any thread: reads come from the layer's
// control model, changes are applied to the model at once and shown by the window thread later.
// No call from another thread waits for the window thread.
//
// SIGTERM, SIGINT and SIGHUP arrive, while the loop runs, as the close event (onClose), exactly
// like a click on the window's close button; from gf_catchCloseSignals on, one that arrives
// before the loop runs is kept and delivered when it runs. Closing never destroys the window.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ui {

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Rgb {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

using ControlId = uint16_t;

// Painting inside onPaint, in client pixels.
class Painter {
public:
    virtual ~Painter() = default;
    virtual void fillRect(const Rect& rect, Rgb colour) = 0;
    // A solid line of width 1 from (x1, y1) to (x2, y2).
    virtual void line(int x1, int y1, int x2, int y2, Rgb colour) = 0;
    // Text in the default font, its top-left corner at (x, y); with a background the text's own
    // box is filled with it first (an opaque text), else only the glyphs are drawn.
    virtual void text(int x, int y, std::string_view text, Rgb colour,
                      std::optional<Rgb> background = std::nullopt) = 0;
};

enum class Command {
    Clicked,      // a push button or a checkbox was clicked
    EnterPressed, // Enter was pressed in an edit field
};

// The window's events, all delivered on the window thread. An exception that leaves an event
// ends the message loop and is rethrown by runMessageLoop.
class WindowHandler {
public:
    virtual ~WindowHandler() = default;
    // While the window is being created, before it is shown: the place to create the controls.
    virtual void onCreate() {}
    // The whole window is painted; the area outside the invalidated part is clipped away. The
    // background (black) is erased before.
    virtual void onPaint(Painter&) {}
    // The close button (or the platform's close request: SIGTERM, SIGINT). The window stays.
    virtual void onClose() {}
    virtual void onCommand(ControlId, Command) {}
    // An application message posted with post().
    virtual void onAppMessage(unsigned) {}
};

// The frame the window's outer size includes: a caption and a fixed border on every side, as on
// the program's original platform. The client area is what remains.
inline constexpr int frameBorder = 3;
inline constexpr int captionHeight = 23;

struct WindowSpec {
    std::string title;
    int x = 0;         // outer top-left corner on the screen
    int y = 0;
    int width = 880;   // outer size, caption included
    int height = 516;
};

enum class Backend { Fltk, Headless };

// Catches the close signals from now until the process ends (the first thing a process does, so
// that no early signal ends it unasked). Any thread; later calls do nothing.
void gf_catchCloseSignals();

// The backend chosen by MORVANE_UI and DISPLAY.
Backend gf_selectedBackend();

// Creates and shows the one main window; onCreate runs before it returns. False on failure (a
// window exists already, or the display cannot be opened).
bool gf_createMainWindow(const WindowSpec& windowSpec, WindowHandler& handler);
// Runs the message loop on this thread until quit(); returns the quit code, -1 when no window
// exists. Events that arrived before the loop runs are delivered once it runs.
int gf_runMessageLoop();
// Ends the message loop after the current event. Any thread.
void gf_quit(int code);
// Destroys the main window and its controls (window thread, after the loop ended). Messages still
// queued are dropped.
void gf_destroyMainWindow();
bool gf_mainWindowExists();

// Any thread. A message posted while no window exists is dropped.
void gf_post(unsigned message);
void gf_invalidate(const Rect& rect);
void gf_invalidateAll();
// The window's outer rectangle on the screen; none while no window exists.
std::optional<Rect> gf_windowRect();
// The client area: (0, 0) to the outer size less the frame.
Rect gf_clientRect();
// Keeps the window above other windows (on) or not (off), without moving or resizing it.
void gf_setTopmost(bool topmost);
bool gf_isTopmost();

// Controls: child windows at pixel positions of the client area. Created visible and enabled,
// unchecked and empty (a button shows its caption). An id already in use, or a call while no
// window exists, creates nothing; operations on an unknown id do nothing and read as empty.
void gf_createCheckbox(ControlId id, const Rect& rect);  // never toggles by itself
void gf_createEdit(ControlId id, const Rect& rect);      // Enter gives Command::EnterPressed
void gf_createButton(ControlId id, const Rect& rect, std::string_view caption);
bool gf_controlExists(ControlId id);
void gf_setChecked(ControlId id, bool checked);          // checkboxes only
bool gf_isChecked(ControlId id);
// The text of an edit field, or the caption of a button.
void gf_setText(ControlId id, std::string_view text);
std::string gf_text(ControlId id);
void gf_setEnabled(ControlId id, bool enabled);
bool gf_isEnabled(ControlId id);
void gf_setFocus(ControlId id);

} // namespace ui
