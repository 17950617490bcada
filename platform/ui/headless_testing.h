#pragma once
// Test operations of the window layer: the user's actions (close, click, typing, Enter) and a
// paint into a recording. Each action runs as an event on the window thread, exactly where the
// real one would arrive, and the call waits (with a timeout) until it has been handled; only
// tests wait like this. The actions work with both backends; with FLTK they go through the
// widgets' own paths.

#include "platform/ui/window.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ui::testing {

inline constexpr std::chrono::milliseconds defaultTimeout{10000};

struct FillRecord {
    Rect rect;
    Rgb colour;
    friend bool operator==(const FillRecord&, const FillRecord&) = default;
};

struct LineRecord {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    Rgb colour;
    friend bool operator==(const LineRecord&, const LineRecord&) = default;
};

struct TextRecord {
    int x = 0;
    int y = 0;
    std::string text;
    Rgb colour;
    std::optional<Rgb> background;
    friend bool operator==(const TextRecord&, const TextRecord&) = default;
};

using PaintRecord = std::variant<FillRecord, LineRecord, TextRecord>;

// What one paint drew, in order, and the part of the client area it was asked to repaint.
struct PaintRecording {
    Rect damaged;
    std::vector<PaintRecord> records;

    std::vector<FillRecord> fills() const;
    std::vector<LineRecord> lines() const;
    std::vector<TextRecord> texts() const;
    // The first text drawn with exactly this content.
    std::optional<TextRecord> findText(std::string_view text) const;
};

// A painter that records; usable on its own to test paint code without a window.
class RecordingPainter : public Painter {
public:
    explicit RecordingPainter(PaintRecording& recording) : recording_(recording) {}
    void fillRect(const Rect& rect, Rgb colour) override;
    void line(int x1, int y1, int x2, int y2, Rgb colour) override;
    void text(int x, int y, std::string_view text, Rgb colour,
              std::optional<Rgb> background = std::nullopt) override;

private:
    PaintRecording& recording_;
};

enum class ControlKind { Checkbox, Edit, Button };

// A control as the layer's model holds it.
struct ControlInfo {
    ControlKind kind = ControlKind::Edit;
    Rect rect;
    std::string text;
    bool checked = false;
    bool enabled = true;
};

// How typing meets the field's text: the user first selects all of it, or types at its end.
enum class Typing { Replace, Append };

// True once the window exists and its message loop runs (close signals are then caught).
bool gf_waitUntilRunning(std::chrono::milliseconds timeout = defaultTimeout);
// True once everything queued to the window thread before this call has been handled and the
// window repainted what was invalidated.
bool gf_sync(std::chrono::milliseconds timeout = defaultTimeout);

// The close button. True when the close reached the window thread.
bool gf_pressClose(std::chrono::milliseconds timeout = defaultTimeout);
// A mouse click on a checkbox or button. True when the control took it (it exists, is enabled
// and is not an edit field) and the handler's Clicked ran.
bool gf_click(ControlId id, std::chrono::milliseconds timeout = defaultTimeout);
// Typing into an edit field, which gets the focus. True when the field took the text (it exists,
// is an edit field and is enabled).
bool gf_typeText(ControlId id, std::string_view text, Typing how = Typing::Replace,
                 std::chrono::milliseconds timeout = defaultTimeout);
// Enter in an edit field. True when the field took it and the handler's EnterPressed ran.
bool gf_pressEnter(ControlId id, std::chrono::milliseconds timeout = defaultTimeout);

// Paints the whole client area now, into a recording; none on timeout.
std::optional<PaintRecording> gf_paintNow(std::chrono::milliseconds timeout = defaultTimeout);
// The headless backend paints the invalidated part after the queued events, like the platform's
// paint message: the last such paint and how many there were.
std::optional<PaintRecording> gf_lastPaint();
unsigned gf_paintCount();

std::optional<ControlInfo> gf_controlInfo(ControlId id);
std::optional<ControlId> gf_focusedControl();

// The client area as it is actually shown on the screen (FLTK: the mapped window as the display
// server reports it); none while the window is not shown.
std::optional<Rect> gf_shownClientRect(std::chrono::milliseconds timeout = defaultTimeout);
// The colour of one client pixel as shown (FLTK only; none with the headless backend).
std::optional<Rgb> gf_readPixel(int x, int y, std::chrono::milliseconds timeout = defaultTimeout);

} // namespace ui::testing
