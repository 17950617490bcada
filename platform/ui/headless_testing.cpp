/*
 * Lets a test act as the window's user and look at what the window shows or draws. An operation on
 * the window packs its work in a closure that detail::gf_runAndWait carries to the window thread;
 * lf_ask adds a way back for an answer, and lf_act, built on it, first checks that the control can
 * take the action. Painting needs no screen: RecordingPainter turns the handler's drawing calls
 * into records, which PaintRecording picks out by type or by text.
 */
#include "platform/ui/headless_testing.h"

#include "platform/ui/window_core.h"

#include <memory>
#include <utility>

namespace ui::testing {
namespace {

// get_if gives null for a record of another type, so a drawing of fill, text, fill yields two
// fills, still in drawing order.
template <typename Record>
std::vector<Record> lf_recordsOf(const std::vector<PaintRecord>& records)
{
    std::vector<Record> found;
    for (const auto& record : records)
        if (const auto* wanted = std::get_if<Record>(&record))
            found.push_back(*wanted);
    return found;
}

// Runs the question on the window thread and hands its answer back; none on timeout.
template <typename Answer, typename Question>
std::optional<Answer> lf_ask(Question question, std::chrono::milliseconds timeout)
{
    // Shared by the caller and the closure: after a timeout the caller is gone while the closure
    // may still be queued, and its late write needs a live target.
    const auto answer = std::make_shared<std::optional<Answer>>();
    if (!detail::gf_runAndWait([answer, question] { *answer = question(); }, timeout))
        return std::nullopt;
    return *answer;
}

// Runs a user's action on a control on the window thread; true when the control took it.
template <typename Action>
bool lf_act(ControlId id, std::chrono::milliseconds timeout, Action action)
{
    // A timeout reads as false too, so false does not prove that the action will never happen.
    return lf_ask<bool>(
               [id, action]() -> bool {
                   auto* backend = detail::gf_backend();
                   // Looked up in the same window-thread step as the action, not when the test
                   // made the call, so changes made in between count.
                   const auto state = detail::gf_controlState(id);
                   if (!backend || !state || !state->enabled)
                       return false;
                   return action(*backend, *state);
               },
               timeout)
        .value_or(false);
}

} // namespace

std::vector<FillRecord> PaintRecording::fills() const { return lf_recordsOf<FillRecord>(records); }
std::vector<LineRecord> PaintRecording::lines() const { return lf_recordsOf<LineRecord>(records); }
std::vector<TextRecord> PaintRecording::texts() const { return lf_recordsOf<TextRecord>(records); }

std::optional<TextRecord> PaintRecording::findText(std::string_view text) const
{
    // The whole text must match: "Stop" does not find a drawn "Stop now".
    for (const auto& record : records)
        if (const auto* drawn = std::get_if<TextRecord>(&record); drawn && drawn->text == text)
            return *drawn;
    return std::nullopt;
}

void RecordingPainter::fillRect(const Rect& rect, Rgb colour)
{
    recording_.records.emplace_back(FillRecord{rect, colour});
}

void RecordingPainter::line(int x1, int y1, int x2, int y2, Rgb colour)
{
    recording_.records.emplace_back(LineRecord{x1, y1, x2, y2, colour});
}

void RecordingPainter::text(int x, int y, std::string_view text, Rgb colour,
                            std::optional<Rgb> background)
{
    // The view need not outlive this call but the record does, hence the copy.
    recording_.records.emplace_back(TextRecord{x, y, std::string(text), colour, background});
}

bool gf_waitUntilRunning(std::chrono::milliseconds timeout)
{
    return detail::gf_waitUntilLoopRuns(timeout);
}

bool gf_sync(std::chrono::milliseconds timeout)
{
    return detail::gf_runAndWait(
        [] {
            if (auto* backend = detail::gf_backend())
                backend->flush();
        },
        timeout);
}

bool gf_pressClose(std::chrono::milliseconds timeout)
{
    return detail::gf_runAndWait(
        [] {
            if (auto* backend = detail::gf_backend())
                backend->pressClose();
        },
        timeout);
}

bool gf_click(ControlId id, std::chrono::milliseconds timeout)
{
    return lf_act(id, timeout, [id](detail::WindowBackend& backend, const detail::ControlState& state) {
        if (state.kind == ControlKind::Edit)
            return false;
        backend.click(id);
        return true;
    });
}

bool gf_typeText(ControlId id, std::string_view text, Typing how, std::chrono::milliseconds timeout)
{
    // The closure owns a copy of the text, because it can run after the caller has timed out and
    // released the characters.
    return lf_act(id, timeout,
                  [id, typed = std::string(text), how](detail::WindowBackend& backend,
                                                       const detail::ControlState& state) {
                      if (state.kind != ControlKind::Edit)
                          return false;
                      backend.type(id, typed, how);
                      return true;
                  });
}

bool gf_pressEnter(ControlId id, std::chrono::milliseconds timeout)
{
    return lf_act(id, timeout, [id](detail::WindowBackend& backend, const detail::ControlState& state) {
        if (state.kind != ControlKind::Edit)
            return false;
        backend.pressEnter(id);
        return true;
    });
}

std::optional<PaintRecording> gf_paintNow(std::chrono::milliseconds timeout)
{
    return lf_ask<PaintRecording>(
        [] {
            // The recording must outlive the painter, which holds a reference to it. gf_keepPaint
            // is not called here, so this paint changes neither gf_lastPaint nor gf_paintCount.
            PaintRecording recording{gf_clientRect(), {}};
            RecordingPainter painter(recording);
            detail::gf_deliverPaint(painter);
            return recording;
        },
        timeout);
}

std::optional<Rect> gf_shownClientRect(std::chrono::milliseconds timeout)
{
    // Two levels of optional: the outer is empty on timeout, the inner when there is no backend or
    // it has no rectangle to give. value_or merges them into one none.
    return lf_ask<std::optional<Rect>>(
               []() -> std::optional<Rect> {
                   auto* backend = detail::gf_backend();
                   return backend ? backend->shownClientRect() : std::nullopt;
               },
               timeout)
        .value_or(std::nullopt);
}

std::optional<Rgb> gf_readPixel(int x, int y, std::chrono::milliseconds timeout)
{
    return lf_ask<std::optional<Rgb>>(
               [x, y]() -> std::optional<Rgb> {
                   auto* backend = detail::gf_backend();
                   return backend ? backend->readPixel(x, y) : std::nullopt;
               },
               timeout)
        .value_or(std::nullopt);
}

} // namespace ui::testing
