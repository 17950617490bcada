#pragma once
// A window handler that records its events, and a window thread that creates the window, runs its
// loop and destroys it, for the window-layer tests.

#include "platform/ui/window.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace window_testing {

enum class EventKind { Create, Close, Command, AppMessage };

struct Event {
    EventKind kind = EventKind::Create;
    ui::ControlId id = 0;
    ui::Command command = ui::Command::Clicked;
    unsigned message = 0;
    std::thread::id thread;
};

class RecordingHandler : public ui::WindowHandler {
public:
    // Optional reactions, run on the window thread inside the event.
    std::function<void()> create;
    std::function<void(ui::Painter&)> paint;
    std::function<void(ui::ControlId, ui::Command)> command;
    std::function<void(unsigned)> appMessage;

    void onCreate() override;
    void onPaint(ui::Painter& painter) override;
    void onClose() override;
    void onCommand(ui::ControlId id, ui::Command command) override;
    void onAppMessage(unsigned message) override;

    std::vector<Event> events() const;
    std::vector<Event> eventsOf(EventKind kind) const;
    // True once at least count events of the kind arrived.
    bool waitFor(EventKind kind, std::size_t count,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
    void record(EventKind kind, ui::ControlId id = 0, ui::Command command = ui::Command::Clicked,
                unsigned message = 0);

    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<Event> events_;
};

// Creates the window on its own thread and runs the loop there; the window is destroyed on that
// thread when the loop ends. The destructor ends a loop still running and joins.
class WindowThread {
public:
    WindowThread(RecordingHandler& handler, ui::WindowSpec windowSpec);
    ~WindowThread();
    WindowThread(const WindowThread&) = delete;
    WindowThread& operator=(const WindowThread&) = delete;

    std::thread::id id() const { return thread_.get_id(); }
    // The loop's result once it ended: the quit code, or the text of what it threw.
    std::optional<int> waitForExitCode(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    std::string failure();
    bool created();

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool finished_ = false;
    bool created_ = false;
    std::optional<int> code_;
    std::string failure_;
    std::thread thread_;
};

} // namespace window_testing
