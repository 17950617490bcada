#pragma once
// The window layer: what the program expects of the Win32 user interface, on two backends.
//   fltk      a real window (FLTK 1.3)
//   headless  no display: its own window thread, a recording painter and test operations
// MORVANE_UI=headless, or no DISPLAY, selects the headless backend.
//
// Threads: createMainWindow, runMessageLoop, quit and the handler's events belong to the window
// thread (the thread that runs the loop). post, invalidate and every control operation may be
// called from any thread: reads come from the layer's control model, changes are applied to the
// model at once and shown by the window thread later. No call from another thread waits for the
// window thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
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

// The window's events, all delivered on the window thread.
class WindowHandler {
public:
    virtual ~WindowHandler() = default;
    virtual void onCreate() {}
    virtual void onPaint(Painter&) {}
    // The close button (or the platform's close request: SIGTERM, SIGINT). The window stays.
    virtual void onClose() {}
    virtual void onCommand(ControlId, Command) {}
    // An application message posted with post().
    virtual void onAppMessage(unsigned) {}
};

struct WindowSpec {
    std::string title;
    int x = 0;
    int y = 0;
    int width = 880;  // outer size, caption included
    int height = 516;
};

enum class Backend { Fltk, Headless };

// The backend chosen by MORVANE_UI and DISPLAY.
Backend gf_selectedBackend();

// Creates and shows the one main window; onCreate runs before it returns. False on failure.
bool gf_createMainWindow(const WindowSpec& spec, WindowHandler& handler);
// Runs the message loop on this thread until quit(); returns the quit code.
int gf_runMessageLoop();
// Ends the message loop after the current event (window thread).
void gf_quit(int code);
// Destroys the main window and its controls (window thread, after the loop ended).
void gf_destroyMainWindow();
bool gf_mainWindowExists();

// Any thread.
void gf_post(unsigned message);
void gf_invalidate(const Rect& rect);
void gf_invalidateAll();
// The window's outer rectangle on the screen.
std::optional<Rect> gf_windowRect();
// The client area's size in pixels.
Rect gf_clientRect();

// Controls: child windows at pixel positions of the client area.
void gf_createCheckbox(ControlId id, const Rect& rect);  // never toggles by itself
void gf_createEdit(ControlId id, const Rect& rect);      // Enter gives Command::EnterPressed
void gf_createButton(ControlId id, const Rect& rect, std::string_view caption);
bool gf_controlExists(ControlId id);
void gf_setChecked(ControlId id, bool checked);
bool gf_isChecked(ControlId id);
void gf_setText(ControlId id, std::string_view text);
std::string gf_text(ControlId id);
void gf_setEnabled(ControlId id, bool enabled);
bool gf_isEnabled(ControlId id);
void gf_setFocus(ControlId id);

} // namespace ui
