// The FLTK backend: the real window. Only the window thread calls FLTK; the other threads queue
// their requests in the layer's core and wake the window thread with Fl::awake(), which FLTK
// allows without its lock once the window thread has called Fl::lock().

#include "platform/ui/close_signals.h"
#include "platform/ui/window_core.h"

#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Widget.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <atomic>
#include <map>

namespace ui::detail {
namespace {

using testing::ControlKind;

constexpr Rgb black{0, 0, 0};
constexpr Rgb white{255, 255, 255};
constexpr Rgb grey{160, 160, 160};
constexpr Rgb lightBlue{153, 204, 255};
constexpr int controlTextSize = 12;

// Turns true in open() after Fl::lock(), whose first call makes the pipe Fl::awake() writes to.
std::atomic<bool> lf_awakeReady{false};
// One wake in FLTK's pipe at a time is enough, and a pipe that never fills never blocks a writer.
std::atomic<bool> lf_wakePending{false};

// Runs on whichever thread queued a request. The exchange lets one caller through until runLoop
// clears the flag, so ten requests during one wait send a single wake.
void lf_wakeFltk()
{
    if (lf_awakeReady && !lf_wakePending.exchange(true))
        Fl::awake();
}

Fl_Color lf_colour(Rgb colour) { return fl_rgb_color(colour.red, colour.green, colour.blue); }

class FltkPainter : public Painter {
public:
    void fillRect(const Rect& rect, Rgb colour) override
    {
        if (rect.empty())
            return;
        fl_rectf(rect.left, rect.top, rect.width(), rect.height(), lf_colour(colour));
    }

    void line(int x1, int y1, int x2, int y2, Rgb colour) override
    {
        fl_color(lf_colour(colour));
        // The line style is global FLTK state; without the reset below, the controls drawn
        // afterwards would inherit it.
        fl_line_style(FL_SOLID, 1);
        fl_line(x1, y1, x2, y2);
        fl_line_style(0);
    }

    void text(int x, int y, std::string_view text, Rgb colour,
              std::optional<Rgb> background) override
    {
        if (text.empty())
            return;
        fl_font(FL_HELVETICA, FL_NORMAL_SIZE);
        const int length = static_cast<int>(text.size());
        if (background) {
            // The measured width is fractional; adding 0.5 before the cast rounds it, so 41.6
            // gives 42 pixels and 41.4 gives 41.
            const int width = static_cast<int>(fl_width(text.data(), length) + 0.5);
            fl_rectf(x, y, width, fl_height(), lf_colour(*background));
        }
        fl_color(lf_colour(colour));
        // FLTK places text on its baseline; the program gives the top-left corner.
        fl_draw(text.data(), length, x, y + fl_height() - fl_descent());
    }
};

// The widgets keep their ControlId as the callback argument, so argument() names the control.
void lf_noteFocusOf(Fl_Widget& widget) { gf_noteFocus(static_cast<ControlId>(widget.argument())); }

void lf_clicked(Fl_Widget*, long id) { gf_deliverCommand(static_cast<ControlId>(id), Command::Clicked); }

// A plain checkbox that never changes its own check: a click only reports itself.
class CheckboxWidget : public Fl_Widget {
public:
    CheckboxWidget(ControlId id, const Rect& rect)
        : Fl_Widget(rect.left, rect.top, rect.width(), rect.height())
    {
        callback(lf_clicked, id);
    }

    void setChecked(bool checked)
    {
        if (checked == checked_)
            return;
        checked_ = checked;
        redraw();
    }

    int handle(int event) override
    {
        // Accepting FL_PUSH makes FLTK send the matching release here even after the pointer has
        // left, so FL_RELEASE tests the position: letting go outside cancels the click. Accepting
        // FL_FOCUS is what lets take_focus() succeed.
        switch (event) {
        case FL_PUSH:
            if (Fl::visible_focus())
                take_focus();
            return 1;
        case FL_RELEASE:
            if (Fl::event_inside(this))
                do_callback();
            return 1;
        case FL_KEYBOARD:
            if (Fl::focus() != this || Fl::event_key() != ' ')
                return 0;
            do_callback();
            return 1;
        case FL_FOCUS:
            lf_noteFocusOf(*this);
            redraw();
            return 1;
        case FL_UNFOCUS:
            redraw();
            return 1;
        default:
            return Fl_Widget::handle(event);
        }
    }

protected:
    void draw() override
    {
        const Fl_Color ink = lf_colour(active_r() ? black : grey);
        fl_rectf(x(), y(), w(), h(), lf_colour(white));
        fl_rect(x(), y(), w(), h(), ink);
        if (!checked_)
            return;
        fl_color(ink);
        fl_line_style(FL_SOLID, 2);
        // The tick is two joined strokes scaled to the box: a 13 by 13 box at 0, 0 gives the
        // points 3, 6 then 5, 9 then 10, 3.
        fl_line(x() + 3, y() + h() / 2, x() + w() / 2 - 1, y() + h() - 4, x() + w() - 3, y() + 3);
        fl_line_style(0);
    }

private:
    bool checked_ = false;
};

// A one-line edit field: Enter reports itself instead of reaching the field; typing goes into the
// control model at once.
class EditWidget : public Fl_Input {
public:
    EditWidget(ControlId id, const Rect& rect)
        : Fl_Input(rect.left, rect.top, rect.width(), rect.height())
    {
        box(FL_BORDER_BOX);
        color(lf_colour(lightBlue));
        textsize(controlTextSize);
        // The callback runs at each edit by the user. Setting value() from controlChanged does not
        // run it, so the model's own text is not reported back to it.
        when(FL_WHEN_CHANGED);
        callback(changed, id);
    }

    int handle(int event) override
    {
        if (event == FL_KEYBOARD &&
            (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) {
            gf_deliverCommand(static_cast<ControlId>(argument()), Command::EnterPressed);
            return 1;
        }
        // The focus is only noted here; Fl_Input still has to get the event to accept the focus
        // and show its cursor.
        if (event == FL_FOCUS)
            lf_noteFocusOf(*this);
        return Fl_Input::handle(event);
    }

private:
    static void changed(Fl_Widget* widget, long id)
    {
        gf_updateControlText(static_cast<ControlId>(id), static_cast<Fl_Input*>(widget)->value());
    }
};

class ButtonWidget : public Fl_Button {
public:
    ButtonWidget(ControlId id, const Rect& rect)
        : Fl_Button(rect.left, rect.top, rect.width(), rect.height())
    {
        labelsize(controlTextSize);
        callback(lf_clicked, id);
    }

    int handle(int event) override
    {
        if (event == FL_FOCUS)
            lf_noteFocusOf(*this);
        return Fl_Button::handle(event);
    }
};

void lf_closeRequested(Fl_Widget*, void*)
{
    // FLTK closes a window on Escape; the program's window closes only through its close button.
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape)
        return;
    gf_deliverClose();
}

// The main window: the handler paints it, then FLTK draws the controls over the painting.
class MainWindow : public Fl_Double_Window {
public:
    // FLTK sizes a window by its client area, while the spec gives the outer size; the outer size
    // is kept for the rectangle that resize() reports.
    MainWindow(const WindowSpec& windowSpec, const Rect& client)
        : Fl_Double_Window(windowSpec.x, windowSpec.y, client.width(), client.height()),
          outerWidth_(windowSpec.width), outerHeight_(windowSpec.height)
    {
        // A new FLTK group collects the widgets constructed after it. Ending that here means a
        // control joins the window only through add() in controlCreated.
        end();
        copy_label(windowSpec.title.c_str());
        color(FL_BLACK);
        // Equal minimum and maximum sizes keep the user from resizing the window.
        size_range(client.width(), client.height(), client.width(), client.height());
        force_position(1);
        callback(lf_closeRequested);
    }

    // FLTK calls this for moves as well as size changes. The noted rectangle joins the new
    // position to the fixed outer size: an outer size of 300 by 200 moved to 50, 40 is noted as
    // 50, 40, 350, 240.
    void resize(int x, int y, int width, int height) override
    {
        Fl_Double_Window::resize(x, y, width, height);
        gf_noteWindowRect({x, y, x + outerWidth_, y + outerHeight_});
    }

protected:
    void draw() override
    {
        // FL_DAMAGE_CHILD alone means that just a control changed; the handler's painting is then
        // left as it stands and FLTK redraws only the controls that need it. Any other bit
        // repaints the background, and the controls must follow because the painting covers them.
        if (damage() & ~FL_DAMAGE_CHILD) {
            fl_rectf(0, 0, w(), h(), FL_BLACK);
            FltkPainter painter;
            gf_deliverPaint(painter);
        }
        draw_children();
    }

private:
    int outerWidth_;
    int outerHeight_;
};

bool lf_openDisplay()
{
    if (fl_display)
        return true;
    // Opened here, not by FLTK, which ends the process when it cannot open the display.
    Display* const display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    // FLTK uses this connection from here on. It stays open when the backend goes, so a later
    // open() finds fl_display set and reuses it.
    fl_open_display(display);
    return true;
}

// Window-manager hints: a caption with the close button only, no minimise or maximise.
void lf_setFrameHints(const Fl_Window& window)
{
    // For format 32 Xlib reads property data as an array of long, even where a long has 64 bits,
    // so the fields must not become 32-bit integers. The 5 passed to XChangeProperty counts these
    // fields.
    struct MotifHints {
        unsigned long flags, functions, decorations;
        long inputMode;
        unsigned long status;
    };
    constexpr unsigned long functionsAndDecorations = 1 | 2;
    constexpr unsigned long moveAndClose = 4 | 32;
    constexpr unsigned long borderTitleAndMenu = 2 | 8 | 16;
    MotifHints hints{functionsAndDecorations, moveAndClose, borderTitleAndMenu, 0, 0};
    const Atom property = XInternAtom(fl_display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(fl_display, fl_xid(&window), property, property, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&hints), 5);
}

// Once a window is mapped, its state belongs to the window manager, so the change is requested by
// a message to the root window: 1 adds the state, 0 removes it. The window must have been shown,
// since fl_xid needs its X window.
void lf_sendAbove(const Fl_Window& window, bool above)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = fl_xid(&window);
    event.xclient.message_type = XInternAtom(fl_display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = above ? 1 : 0;
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(fl_display, "_NET_WM_STATE_ABOVE", False));
    event.xclient.data.l[3] = 1;
    XSendEvent(fl_display, RootWindow(fl_display, fl_screen), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    // Xlib buffers requests; without this the message could wait until something else flushes the
    // connection.
    XFlush(fl_display);
}

void lf_onCloseSignalPipe(int, void*)
{
    // Taking the signals empties the pipe. Left unread, it would stay readable and Fl::wait()
    // would keep returning at once. Several signals taken together give one close event.
    if (gf_takeCloseSignals())
        gf_deliverClose();
}

class FltkBackend : public WindowBackend {
public:
    // After a failed open() there is no window and the lock was not taken, so nothing is undone.
    // Otherwise the map is emptied before the window deletes the widgets it points to, Fl::flush()
    // sends the hiding to the display, and the unlock pairs with the lock in open().
    ~FltkBackend() override
    {
        if (!window_)
            return;
        window_->hide();
        widgets_.clear();
        window_.reset();
        Fl::flush();
        Fl::unlock();
    }

    bool open(const WindowSpec& windowSpec, const Rect& client) override
    {
        if (!lf_openDisplay())
            return false;
        // The window thread holds FLTK's lock while the window lives (FLTK releases it while it
        // waits for events); its first use also makes the pipe behind Fl::awake().
        Fl::lock();
        // Set before the wake function is installed, so that the first request from another thread
        // already gets its wake through.
        lf_awakeReady = true;
        gf_setWakeFunction(lf_wakeFltk);
        window_ = std::make_unique<MainWindow>(windowSpec, client);
        return true;
    }

    void show() override
    {
        // The X window exists only after this call, and both the frame hints and the topmost
        // message need it. A topmost change made earlier was skipped by topmostChanged, so the
        // current state is sent here.
        window_->show();
        lf_setFrameHints(*window_);
        if (gf_isTopmost())
            lf_sendAbove(*window_, true);
        Fl::flush();
    }

    void runLoop() override
    {
        const int signalFd = gf_closeSignalFd();
        if (signalFd >= 0)
            Fl::add_fd(signalFd, FL_READ, lf_onCloseSignalPipe);
        while (true) {
            // Cleared before the queue runs: a request queued during gf_runQueued() then sends a
            // new wake, and Fl::wait() returns for it. Cleared afterwards, that wake could be
            // suppressed and the request would lie there until some other event came.
            lf_wakePending = false;
            gf_runQueued();
            if (gf_quitRequested())
                break;
            applyDamage();
            Fl::wait();
            // Fl::wait() dispatches events whose handlers may ask to quit; testing again here
            // leaves before more queued requests run.
            if (gf_quitRequested())
                break;
        }
        if (signalFd >= 0)
            Fl::remove_fd(signalFd);
    }

    void controlCreated(ControlId id) override
    {
        const auto state = gf_controlState(id);
        // A repeated notice for the same id must not make a second widget, which would replace the
        // first in the map while both stayed in the window.
        if (!state || widgets_.contains(id))
            return;
        Fl_Widget* const widget = makeWidget(id, *state);
        window_->add(widget);
        widgets_[id] = widget;
        // The constructors take only the id and the rectangle; this call brings in the text, the
        // check and the enabled state.
        controlChanged(id);
        widget->redraw();
    }

    void controlChanged(ControlId id) override
    {
        const auto state = gf_controlState(id);
        Fl_Widget* const widget = find(id);
        if (!state || !widget)
            return;
        if (state->enabled != (widget->active() != 0)) {
            if (state->enabled)
                widget->activate();
            else
                widget->deactivate();
        }
        switch (state->kind) {
        case ControlKind::Checkbox:
            static_cast<CheckboxWidget*>(widget)->setChecked(state->checked);
            break;
        case ControlKind::Edit:
            // Text the user just typed is already in the model through changed(). Writing it back
            // would move the cursor, so value() is set only when the texts differ.
            if (auto* edit = static_cast<EditWidget*>(widget); state->text != edit->value())
                edit->value(state->text.c_str());
            break;
        case ControlKind::Button:
            // A new button has no label, and a string must not be compared with a null pointer, so
            // that is tested first. FLTK gets its own copy of the text because state ends with
            // this method.
            if (!widget->label() || state->text != widget->label()) {
                widget->copy_label(state->text.c_str());
                widget->redraw();
            }
            break;
        }
    }

    void focusChanged(ControlId id) override
    {
        // take_focus() sends FL_FOCUS to the widget, whose handler reports the focus to the core
        // through gf_noteFocus. An inactive widget refuses it.
        if (Fl_Widget* const widget = find(id))
            widget->take_focus();
    }

    void topmostChanged(bool topmost) override
    {
        if (window_->shown())
            lf_sendAbove(*window_, topmost);
    }

    void flush() override
    {
        applyDamage();
        Fl::flush();
    }

    void pressClose() override { window_->do_callback(); }

    void click(ControlId id) override
    {
        // Runs the callback directly, with no press or release event, so the focus stays where it
        // is.
        if (Fl_Widget* const widget = find(id))
            widget->do_callback();
    }

    void type(ControlId id, const std::string& text, testing::Typing how) override
    {
        // The cast gives null for an unknown id and for a checkbox or button, so typing into those
        // does nothing.
        auto* const edit = dynamic_cast<EditWidget*>(find(id));
        if (!edit || !edit->take_focus())
            return;
        // With the mark at 0 and the cursor at the end, the whole text is selected and the
        // insertion replaces it: "abc" gets position(3, 0). One argument puts both at the end, so
        // the text is appended.
        if (how == testing::Typing::Replace)
            edit->position(edit->size(), 0);
        else
            edit->position(edit->size());
        // Typed text without its own key: FLTK inserts the event's text, as from an input method.
        sendKey(' ', text);
    }

    void pressEnter(ControlId id) override
    {
        // Sent as a key press so that the command comes from EditWidget::handle, as it does for a
        // real key.
        if (Fl_Widget* const edit = find(id); edit && edit->take_focus())
            sendKey(FL_Enter, "\r");
    }

    std::optional<Rect> shownClientRect() override
    {
        if (!window_->shown())
            return std::nullopt;
        // shown() tells only that FLTK made the X window; the server is asked whether it is really
        // mapped, which the window manager may delay.
        XWindowAttributes attributes = {};
        const Window xid = fl_xid(window_.get());
        if (!XGetWindowAttributes(fl_display, xid, &attributes) ||
            attributes.map_state != IsViewable)
            return std::nullopt;
        int rootX = 0;
        int rootY = 0;
        Window child = 0;
        // The window manager may have put the window inside a frame, which makes its own position
        // relative to that frame. Translating the client corner 0, 0 to the root window gives
        // screen coordinates.
        XTranslateCoordinates(fl_display, xid, RootWindow(fl_display, fl_screen), 0, 0, &rootX,
                              &rootY, &child);
        return Rect{rootX, rootY, rootX + attributes.width, rootY + attributes.height};
    }

    std::optional<Rgb> readPixel(int x, int y) override
    {
        if (!window_->shown() || x < 0 || y < 0 || x >= window_->w() || y >= window_->h())
            return std::nullopt;
        // Pending damage is drawn first, so the pixel shows the current state; make_current() then
        // selects the window that fl_read_image reads from.
        flush();
        window_->make_current();
        uchar pixel[3] = {};
        if (!fl_read_image(pixel, x, y, 1, 1))
            return std::nullopt;
        return Rgb{pixel[0], pixel[1], pixel[2]};
    }

private:
    static Fl_Widget* makeWidget(ControlId id, const ControlState& state)
    {
        switch (state.kind) {
        case ControlKind::Checkbox:
            return new CheckboxWidget(id, state.rect);
        case ControlKind::Edit:
            return new EditWidget(id, state.rect);
        case ControlKind::Button:
            break;
        }
        return new ButtonWidget(id, state.rect);
    }

    Fl_Widget* find(ControlId id) const
    {
        const auto found = widgets_.find(id);
        return found == widgets_.end() ? nullptr : found->second;
    }

    // A key press as the display server would deliver it to the focused widget. FLTK's event
    // state is put back afterwards, so nothing later reads the text of this call.
    void sendKey(int key, std::string text)
    {
        const int savedKey = Fl::e_keysym;
        const int savedState = Fl::e_state;
        char* const savedText = Fl::e_text;
        const int savedLength = Fl::e_length;
        Fl::e_keysym = key;
        Fl::e_state = 0;
        // FLTK wants a writable buffer here. The by-value parameter supplies one that lives
        // through Fl::handle(), and the old pointer is back before it ends.
        Fl::e_text = text.data();
        Fl::e_length = static_cast<int>(text.size());
        Fl::handle(FL_KEYBOARD, window_.get());
        Fl::e_keysym = savedKey;
        Fl::e_state = savedState;
        Fl::e_text = savedText;
        Fl::e_length = savedLength;
    }

    void applyDamage()
    {
        // Hands the core's invalidated area to FLTK. FL_DAMAGE_ALL makes MainWindow::draw() run
        // the handler's painting as well; the drawing itself waits for Fl::flush() or Fl::wait().
        if (const auto damaged = gf_takeDamage())
            window_->damage(FL_DAMAGE_ALL, damaged->left, damaged->top, damaged->width(),
                            damaged->height());
    }

    // Null until open() succeeds.
    std::unique_ptr<MainWindow> window_;
    // The widgets belong to the window, which deletes them with itself.
    std::map<ControlId, Fl_Widget*> widgets_;
};

} // namespace

std::unique_ptr<WindowBackend> gf_makeFltkBackend() { return std::make_unique<FltkBackend>(); }

} // namespace ui::detail
