/*
 * Runs the window on a thread of its own and keeps a record of what it reports, so that a test can
 * wait for events from outside. WindowThread creates the window, runs its loop and destroys it on
 * that one thread, which calls into RecordingHandler. The handler logs under its mutex and wakes
 * waiting tests; the thread's outcome is published the same way once it ends. The handler has to
 * outlive the WindowThread.
 */
#include "tests/platform/window_test_support.h"

#include <algorithm>
#include <exception>

namespace window_testing {

void RecordingHandler::onCreate()
{
    record(EventKind::Create);
    if (create)
        create();
}

void RecordingHandler::onPaint(ui::Painter& painter)
{
    if (paint)
        paint(painter);
}

void RecordingHandler::onClose() { record(EventKind::Close); }

void RecordingHandler::onCommand(ui::ControlId id, ui::Command sent)
{
    record(EventKind::Command, id, sent);
    if (command)
        command(id, sent);
}

// The id 0 and Clicked only fill the entry. Recording comes before the callback, so the message is
// logged even if the callback throws or blocks.
void RecordingHandler::onAppMessage(unsigned message)
{
    record(EventKind::AppMessage, 0, ui::Command::Clicked, message);
    if (appMessage)
        appMessage(message);
}

std::vector<Event> RecordingHandler::events() const
{
    const std::lock_guard lock(mutex_);
    return events_;
}

std::vector<Event> RecordingHandler::eventsOf(EventKind kind) const
{
    std::vector<Event> found;
    for (const auto& event : events())
        if (event.kind == kind)
            found.push_back(event);
    return found;
}

// Counts all events of the kind since the handler was made, not just new ones: after two closes,
// waiting for a third takes 3.
bool RecordingHandler::waitFor(EventKind kind, std::size_t count,
                               std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, timeout, [&] {
        return static_cast<std::size_t>(std::count_if(events_.begin(), events_.end(), [&](const Event& e) {
                   return e.kind == kind;
               })) >= count;
    });
}

// Takes the thread id of the caller, so it must run on the thread that delivers the event.
void RecordingHandler::record(EventKind kind, ui::ControlId id, ui::Command command,
                              unsigned message)
{
    const Event event{kind, id, command, message, std::this_thread::get_id()};
    {
        const std::lock_guard lock(mutex_);
        events_.push_back(event);
    }
    arrived_.notify_all();
}

WindowThread::WindowThread(RecordingHandler& handler, ui::WindowSpec windowSpec)
    : thread_([this, &handler, windowSpec] {
          std::optional<int> code;
          std::string failure;
          const bool created = ui::gf_createMainWindow(windowSpec, handler);
          if (created) {
              try {
                  code = ui::gf_runMessageLoop();
              } catch (const std::exception& error) {
                  failure = error.what();
              }
              // Reached after an exception as well, so the window is gone before finished_ is set.
              ui::gf_destroyMainWindow();
          }
          {
              const std::lock_guard lock(mutex_);
              created_ = created;
              code_ = code;
              failure_ = failure;
              finished_ = true;
          }
          ended_.notify_all();
      })
{
}

WindowThread::~WindowThread()
{
    {
        std::unique_lock lock(mutex_);
        if (!finished_)
            ui::gf_quit(0);
    }
    // Joined with the mutex released: the thread needs it to store its outcome, and holding it
    // here would deadlock.
    thread_.join();
}

std::optional<int> WindowThread::waitForExitCode(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    if (!ended_.wait_for(lock, timeout, [&] { return finished_; }))
        return std::nullopt;
    // Empty as well when creation failed or the loop threw.
    return code_;
}

std::string WindowThread::failure()
{
    const std::lock_guard lock(mutex_);
    return failure_;
}

bool WindowThread::created()
{
    const std::lock_guard lock(mutex_);
    return created_;
}

} // namespace window_testing
