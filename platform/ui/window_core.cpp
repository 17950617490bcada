/*
 * Holds the one shared state of the window layer and carries work between the calling threads, the
 * backend and the handler. A change to a control goes into ControlModel at once and then to the
 * backend as a step, run directly on the window thread or queued from another. gf_runQueued,
 * gf_takeDamage and the gf_deliver functions are the way back: they hand out queued work and
 * pending damage and call the handler under lf_guard. gf_createMainWindow comes first, then
 * gf_runMessageLoop, then gf_destroyMainWindow; without a window, posts, invalidations and new
 * controls are dropped.
 */
#include "platform/ui/window_core.h"

#include "platform/ui/close_signals.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace ui {
namespace detail {
namespace {

using testing::ControlKind;

// The truth about the controls: every read comes from here, on any thread, without waiting for
// the window thread; the widgets only show it.
class ControlModel {
public:
    bool add(ControlId id, const ControlState& state)
    {
        const std::lock_guard lock(mutex_);
        // emplace leaves an existing entry as it is, so a duplicate id gives false and the first
        // control keeps its state.
        return controls_.emplace(id, state).second;
    }
    std::optional<ControlState> get(ControlId id) const
    {
        const std::lock_guard lock(mutex_);
        const auto found = controls_.find(id);
        if (found == controls_.end())
            return std::nullopt;
        // A copy, so the caller can use it without the lock; it does not follow later changes.
        return found->second;
    }
    // Applies the edit; true when the control exists and the edit changed it.
    template <typename Edit>
    bool change(ControlId id, Edit&& edit)
    {
        const std::lock_guard lock(mutex_);
        const auto found = controls_.find(id);
        // The edit runs under the lock, which is not recursive: it must not call back into the
        // model.
        return found != controls_.end() && edit(found->second);
    }
    void clear()
    {
        const std::lock_guard lock(mutex_);
        controls_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::map<ControlId, ControlState> controls_;
};

Rect lf_clientOf(const WindowSpec& windowSpec)
{
    // The default 880 x 516 window gives 880 - 6 = 874 by 516 - 23 - 6 = 487. The lower bound of 1
    // keeps the client area from being empty for a tiny window.
    return {0, 0, std::max(1, windowSpec.width - 2 * frameBorder),
            std::max(1, windowSpec.height - captionHeight - 2 * frameBorder)};
}

Rect lf_intersection(const Rect& a, const Rect& b)
{
    // Rectangles that do not meet give right <= left or bottom <= top, which empty() reports:
    // spans 0 to 10 and 20 to 30 give left 20, right 10. The caller has to check for it.
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

Rect lf_union(const Rect& a, const Rect& b)
{
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

// Outside the range of ControlId (0 to 65535), so it cannot be mistaken for a control; this is why
// the focus is stored as an int.
constexpr int noFocus = -1;

// Each mutex guards the fields listed right after it, and the functions here never hold two of
// them at once, so there is no lock order to keep. The atomics are read without a lock.
struct WindowCore {
    ControlModel model;

    std::mutex queueMutex;
    std::deque<std::function<void()>> queue;

    std::mutex damageMutex;
    std::optional<Rect> damage;

    std::mutex rectMutex;
    std::optional<Rect> windowRect;
    Rect client = lf_clientOf(WindowSpec{});

    std::mutex paintMutex;
    std::optional<testing::PaintRecording> lastPaint;
    unsigned paintCount = 0;

    std::mutex runningMutex;
    std::condition_variable runningChanged;
    bool running = false;

    std::atomic<bool> exists{false};
    std::atomic<bool> quitRequested{false};
    std::atomic<int> quitCode{0};
    std::atomic<bool> topmost{false};
    std::atomic<int> focus{noFocus};
    std::atomic<std::thread::id> windowThread{};
    std::atomic<void (*)()> wake{nullptr};

    // Window thread only.
    WindowHandler* handler = nullptr;
    std::unique_ptr<WindowBackend> backend;
    std::exception_ptr failure;
};

WindowCore& lf_core()
{
    static WindowCore core;
    return core;
}

// After lf_forgetWindow the stored id is the default one, which equals no running thread, so the
// answer is then false everywhere.
bool lf_onWindowThread() { return lf_core().windowThread.load() == std::this_thread::get_id(); }

void lf_wake()
{
    if (const auto wake = lf_core().wake.load())
        wake();
}

void lf_queue(std::function<void()> task)
{
    auto& core = lf_core();
    {
        const std::lock_guard lock(core.queueMutex);
        core.queue.push_back(std::move(task));
    }
    // Woken only after the task is in the queue, or the loop could look, find nothing and sleep
    // again. The lock is released by then, so the woken thread need not wait for it.
    lf_wake();
}

// An exception must not unwind through the backend's event machinery: it is kept, the loop ends
// and runMessageLoop rethrows it on the window thread.
template <typename Event>
void lf_guard(Event&& event)
{
    auto& core = lf_core();
    try {
        event();
    } catch (...) {
        // The first exception wins; one that follows before the loop has ended is dropped.
        if (!core.failure)
            core.failure = std::current_exception();
        core.quitRequested = true;
    }
}

// Runs the backend step on the window thread: at once there, else queued and woken.
template <typename Step>
void lf_onBackend(Step step)
{
    // The backend is looked up when the step runs, not when it is queued, since the window may be
    // gone by then.
    auto run = [step] {
        if (auto* backend = lf_core().backend.get())
            step(*backend);
    };
    if (lf_onWindowThread())
        run();
    else
        lf_queue(run);
}

void lf_showControl(ControlId id)
{
    lf_onBackend([id](WindowBackend& backend) { backend.controlChanged(id); });
}

void lf_createControl(ControlId id, const ControlState& state)
{
    auto& core = lf_core();
    // The model comes first: once add has succeeded, any thread can read the control, even if its
    // widget is still waiting in the queue. A duplicate id stops here and the backend hears
    // nothing.
    if (!core.exists || !core.model.add(id, state))
        return;
    lf_onBackend([id](WindowBackend& backend) { backend.controlCreated(id); });
}

void lf_setRunning(bool running)
{
    auto& core = lf_core();
    {
        // Changed under the lock, so a waiter in gf_waitUntilLoopRuns cannot miss the change
        // between testing the flag and going to sleep.
        const std::lock_guard lock(core.runningMutex);
        core.running = running;
    }
    core.runningChanged.notify_all();
}

void lf_forgetWindow()
{
    auto& core = lf_core();
    // Cleared first, so that new posts, invalidations and controls are turned away while the rest
    // is taken down.
    core.exists = false;
    std::deque<std::function<void()>> dropped;
    {
        const std::lock_guard lock(core.queueMutex);
        // Swapped out instead of cleared, so the tasks and what they captured are destroyed at the
        // end of this function, without the queue lock held.
        dropped.swap(core.queue);
    }
    core.model.clear();
    core.focus = noFocus;
    core.topmost = false;
    {
        const std::lock_guard lock(core.damageMutex);
        core.damage.reset();
    }
    {
        const std::lock_guard lock(core.rectMutex);
        core.windowRect.reset();
    }
    {
        const std::lock_guard lock(core.paintMutex);
        core.lastPaint.reset();
        core.paintCount = 0;
    }
    core.backend.reset();
    core.handler = nullptr;
    // Reset last: while the backend is being destroyed, this thread still counts as the window
    // thread.
    core.windowThread = std::thread::id{};
}

} // namespace

void gf_setWakeFunction(void (*wake)()) { lf_core().wake = wake; }

std::optional<ControlState> gf_controlState(ControlId id) { return lf_core().model.get(id); }

void gf_updateControlText(ControlId id, const std::string& text)
{
    // Unlike gf_setText this sends no controlChanged, so a text reported through here is not sent
    // back to the backend.
    lf_core().model.change(id, [&](ControlState& state) {
        state.text = text;
        return true;
    });
}

void gf_noteFocus(ControlId id) { lf_core().focus = id; }

void gf_noteWindowRect(const Rect& outer)
{
    auto& core = lf_core();
    const std::lock_guard lock(core.rectMutex);
    core.windowRect = outer;
}

void gf_deliverClose()
{
    if (auto* handler = lf_core().handler)
        lf_guard([handler] { handler->onClose(); });
}

void gf_deliverCommand(ControlId id, Command command)
{
    if (auto* handler = lf_core().handler)
        lf_guard([=] { handler->onCommand(id, command); });
}

void gf_deliverPaint(Painter& painter)
{
    if (auto* handler = lf_core().handler)
        lf_guard([&] { handler->onPaint(painter); });
}

void gf_runQueued()
{
    auto& core = lf_core();
    // Tested before each task: if the first of three queued tasks calls gf_quit, the other two
    // stay in the queue.
    while (!core.quitRequested) {
        std::function<void()> task;
        {
            const std::lock_guard lock(core.queueMutex);
            if (core.queue.empty())
                return;
            // Taken out and run without the lock, because a task may queue more work. Such work is
            // handled in this same call, which returns only on an empty queue or a quit.
            task = std::move(core.queue.front());
            core.queue.pop_front();
        }
        lf_guard(task);
    }
}

bool gf_quitRequested() { return lf_core().quitRequested; }

std::optional<Rect> gf_takeDamage()
{
    auto& core = lf_core();
    const std::lock_guard lock(core.damageMutex);
    // Reads and clears in one locked step, so an invalidation that comes during the paint starts a
    // new damage and is not lost.
    return std::exchange(core.damage, std::nullopt);
}

void gf_keepPaint(const testing::PaintRecording& recording)
{
    auto& core = lf_core();
    const std::lock_guard lock(core.paintMutex);
    core.lastPaint = recording;
    ++core.paintCount;
}

bool gf_runAndWait(std::function<void()> function, std::chrono::milliseconds timeout)
{
    auto& core = lf_core();
    if (!core.exists)
        return false;
    // The window thread must not wait for itself: nobody would run the queue, and the wait could
    // only time out.
    if (lf_onWindowThread()) {
        function();
        return true;
    }
    struct Completion {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
    };
    // Shared with the queued task, which may run after the caller has given up. False therefore
    // means not finished in time; the function can still run later.
    const auto completion = std::make_shared<Completion>();
    lf_queue([function = std::move(function), completion] {
        function();
        {
            const std::lock_guard lock(completion->mutex);
            completion->finished = true;
        }
        completion->done.notify_all();
    });
    std::unique_lock lock(completion->mutex);
    // The predicate is tested before sleeping, so a task that finished before the wait began is
    // noticed, and a spurious wake-up does not end the wait.
    return completion->done.wait_for(lock, timeout, [&] { return completion->finished; });
}

WindowBackend* gf_backend() { return lf_core().backend.get(); }

bool gf_waitUntilLoopRuns(std::chrono::milliseconds timeout)
{
    auto& core = lf_core();
    std::unique_lock lock(core.runningMutex);
    return core.runningChanged.wait_for(lock, timeout, [&] { return core.running; });
}

} // namespace detail

using detail::lf_core;

Backend gf_selectedBackend()
{
    const char* const choice = std::getenv("MORVANE_UI");
    const std::string_view chosen = choice ? choice : "";
    if (chosen == "headless")
        return Backend::Headless;
    if (chosen == "fltk")
        return Backend::Fltk;
    // Reached when MORVANE_UI is unset or holds any other value. A DISPLAY that is set but empty
    // counts as no display.
    const char* const display = std::getenv("DISPLAY");
    return display && *display ? Backend::Fltk : Backend::Headless;
}

bool gf_createMainWindow(const WindowSpec& windowSpec, WindowHandler& handler)
{
    auto& core = lf_core();
    if (core.exists)
        return false;
    auto backend = gf_selectedBackend() == Backend::Fltk ? detail::gf_makeFltkBackend()
                                                         : detail::gf_makeHeadlessBackend();
    const Rect client = detail::lf_clientOf(windowSpec);
    // Nothing in the core has been changed so far, so a failed open leaves it as it was and
    // creation can be tried again.
    if (!backend || !backend->open(windowSpec, client))
        return false;
    {
        const std::lock_guard lock(core.rectMutex);
        core.client = client;
        core.windowRect = Rect{windowSpec.x, windowSpec.y, windowSpec.x + windowSpec.width, windowSpec.y + windowSpec.height};
    }
    {
        // Whatever a previous window left queued is not for this one.
        const std::lock_guard lock(core.queueMutex);
        core.queue.clear();
    }
    // These must be in place before onCreate: creating a control needs exists, and with
    // windowThread set its backend step runs at once instead of being queued.
    core.windowThread = std::this_thread::get_id();
    core.handler = &handler;
    core.backend = std::move(backend);
    core.failure = nullptr;
    core.quitRequested = false;
    core.exists = true;
    try {
        handler.onCreate();
    } catch (...) {
        // The half-built window is taken down first, so the caller gets the exception with no
        // window left and may create another.
        detail::lf_forgetWindow();
        throw;
    }
    // Shown only now, when onCreate has made the controls; the invalidation after it asks for the
    // first full paint.
    core.backend->show();
    gf_invalidateAll();
    return true;
}

void gf_catchCloseSignals()
{
    static const detail::CloseSignalCatcher processCatcher;
}

int gf_runMessageLoop()
{
    auto& core = lf_core();
    if (!core.exists || !core.backend)
        return -1;
    core.windowThread = std::this_thread::get_id();
    {
        // In place before running turns true, so whoever returns from gf_waitUntilRunning can rely
        // on close signals being caught.
        const detail::CloseSignalCatcher catcher;
        detail::lf_setRunning(true);
        core.backend->runLoop();
        detail::lf_setRunning(false);
    }
    // Cleared so that the loop can be run again. A kept exception takes precedence over the quit
    // code, and the exchange empties it so that it is thrown only once.
    core.quitRequested = false;
    if (core.failure)
        std::rethrow_exception(std::exchange(core.failure, nullptr));
    return core.quitCode;
}

void gf_quit(int code)
{
    auto& core = lf_core();
    // The code is stored before the flag, so a loop that sees the flag also finds its code. The
    // wake lets an idle loop notice it.
    core.quitCode = code;
    core.quitRequested = true;
    detail::lf_wake();
}

void gf_destroyMainWindow()
{
    if (lf_core().exists)
        detail::lf_forgetWindow();
}

bool gf_mainWindowExists() { return lf_core().exists; }

void gf_post(unsigned message)
{
    if (!lf_core().exists)
        return;
    // Queued even on the window thread, so onAppMessage never runs inside the gf_post call itself.
    // The handler is looked up on delivery.
    detail::lf_queue([message] {
        if (auto* handler = lf_core().handler)
            detail::lf_guard([=] { handler->onAppMessage(message); });
    });
}

void gf_invalidate(const Rect& rect)
{
    auto& core = lf_core();
    if (!core.exists)
        return;
    const Rect clipped = detail::lf_intersection(rect, gf_clientRect());
    if (clipped.empty())
        return;
    {
        const std::lock_guard lock(core.damageMutex);
        // Damage is kept as one bounding box: (0, 0, 10, 10) and (50, 50, 60, 60) become (0, 0,
        // 60, 60), so the area between them is repainted too.
        core.damage = core.damage ? detail::lf_union(*core.damage, clipped) : clipped;
    }
    // Woken even on the window thread: a paint may be waiting for the next turn of the loop.
    detail::lf_wake();
}

void gf_invalidateAll() { gf_invalidate(gf_clientRect()); }

std::optional<Rect> gf_windowRect()
{
    auto& core = lf_core();
    const std::lock_guard lock(core.rectMutex);
    return core.windowRect;
}

Rect gf_clientRect()
{
    auto& core = lf_core();
    const std::lock_guard lock(core.rectMutex);
    return core.client;
}

void gf_setTopmost(bool topmost)
{
    auto& core = lf_core();
    // The exchange sets the value and tells whether it was new, so repeating the same setting does
    // not reach the backend.
    if (!core.exists || core.topmost.exchange(topmost) == topmost)
        return;
    detail::lf_onBackend(
        [](detail::WindowBackend& backend) { backend.topmostChanged(lf_core().topmost); });
}

bool gf_isTopmost() { return lf_core().topmost; }

void gf_createCheckbox(ControlId id, const Rect& rect)
{
    detail::lf_createControl(id, {testing::ControlKind::Checkbox, rect, {}, false, true});
}

void gf_createEdit(ControlId id, const Rect& rect)
{
    detail::lf_createControl(id, {testing::ControlKind::Edit, rect, {}, false, true});
}

void gf_createButton(ControlId id, const Rect& rect, std::string_view caption)
{
    detail::lf_createControl(id,
                             {testing::ControlKind::Button, rect, std::string(caption), false, true});
}

bool gf_controlExists(ControlId id) { return lf_core().model.get(id).has_value(); }

void gf_setChecked(ControlId id, bool checked)
{
    const bool changed = lf_core().model.change(id, [&](detail::ControlState& state) {
        // False for another kind of control or an equal value, and then the backend is not
        // troubled.
        if (state.kind != testing::ControlKind::Checkbox || state.checked == checked)
            return false;
        state.checked = checked;
        return true;
    });
    if (changed)
        detail::lf_showControl(id);
}

bool gf_isChecked(ControlId id)
{
    const auto state = lf_core().model.get(id);
    return state && state->checked;
}

void gf_setText(ControlId id, std::string_view text)
{
    const bool changed = lf_core().model.change(id, [&](detail::ControlState& state) {
        if (state.text == text)
            return false;
        state.text = text;
        return true;
    });
    if (changed)
        detail::lf_showControl(id);
}

std::string gf_text(ControlId id)
{
    const auto state = lf_core().model.get(id);
    return state ? state->text : std::string();
}

void gf_setEnabled(ControlId id, bool enabled)
{
    const bool changed = lf_core().model.change(id, [&](detail::ControlState& state) {
        if (state.enabled == enabled)
            return false;
        state.enabled = enabled;
        return true;
    });
    if (changed)
        detail::lf_showControl(id);
}

bool gf_isEnabled(ControlId id)
{
    const auto state = lf_core().model.get(id);
    return state && state->enabled;
}

void gf_setFocus(ControlId id)
{
    auto& core = lf_core();
    if (!core.model.get(id))
        return;
    // Noted before the backend step, so gf_focusedControl gives the new id at once, even when the
    // step is still queued.
    core.focus = id;
    detail::lf_onBackend([id](detail::WindowBackend& backend) { backend.focusChanged(id); });
}

namespace testing {

std::optional<ControlId> gf_focusedControl()
{
    const int focus = lf_core().focus;
    if (focus == detail::noFocus)
        return std::nullopt;
    // Only control ids and noFocus are ever stored, so the cast loses nothing.
    return static_cast<ControlId>(focus);
}

std::optional<ControlInfo> gf_controlInfo(ControlId id)
{
    const auto state = lf_core().model.get(id);
    if (!state)
        return std::nullopt;
    return ControlInfo{state->kind, state->rect, state->text, state->checked, state->enabled};
}

std::optional<PaintRecording> gf_lastPaint()
{
    auto& core = lf_core();
    const std::lock_guard lock(core.paintMutex);
    return core.lastPaint;
}

unsigned gf_paintCount()
{
    auto& core = lf_core();
    const std::lock_guard lock(core.paintMutex);
    return core.paintCount;
}

} // namespace testing
} // namespace ui
