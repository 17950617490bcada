/*
 * Keeps one message and one error in the shared windowState and paints the error when there is
 * one, else the message. statusMutex guards both texts and the two tick counters, so callers and
 * the painting window thread see them in step. A change only marks the band for repainting;
 * gf_paintStatusBand reads the state later.
 */
#include "foundation/status_line.h"

#include "foundation/log.h"
#include "foundation/window_state.h"

#include <algorithm>
#include <mutex>

#include <fmt/format.h>

namespace {

using window_colours::limeGreen;
using window_colours::red;
using window_colours::yellow;

} // namespace

void gf_showStatus(const std::string& text, bool logIt)
{
    const std::lock_guard lock(windowState.statusMutex);
    // While an error stands, a new message is dropped and not logged either.
    if (!windowState.error.empty())
        return;
    windowState.message = text;
    // 0 means no message, so one shown at clock 0 is stamped 1. It then goes at tick 26, as 26 - 1
    // = 25.
    windowState.messageShownAt = text.empty() ? 0 : std::max(windowState.statusClock, 1);
    if (logIt && !text.empty())
        gf_logString(text);
    ui::gf_invalidate(status_line::band);
}

void gf_showError(std::string_view text)
{
    const std::lock_guard lock(windowState.statusMutex);
    windowState.message.clear();
    windowState.messageShownAt = 0;
    windowState.error = text;
    gf_log(fmt::format("Error {}", text));
    ui::gf_invalidate(status_line::band);
}

void gf_clearStatus() { gf_showStatus({}, true); }

void gf_clearError()
{
    {
        const std::lock_guard lock(windowState.statusMutex);
        windowState.error.clear();
    }
    // This runs after the error is emptied and the lock released: with an error still set,
    // gf_showStatus would return before asking for the repaint.
    gf_clearStatus();
}

void gf_ageStatus()
{
    const std::lock_guard lock(windowState.statusMutex);
    ++windowState.statusClock;
    if (windowState.messageShownAt > 0 &&
        windowState.statusClock - windowState.messageShownAt >= status_line::messageLifetimeTicks) {
        windowState.message.clear();
        windowState.messageShownAt = 0;
        ui::gf_invalidate(status_line::band);
    }
}

void gf_resetStatus()
{
    const std::lock_guard lock(windowState.statusMutex);
    windowState.message.clear();
    windowState.error.clear();
    windowState.statusClock = 0;
    windowState.messageShownAt = 0;
    ui::gf_invalidate(status_line::band);
}

void gf_paintStatusBand(ui::Painter& painter)
{
    const std::lock_guard lock(windowState.statusMutex);
    const bool showsError = !windowState.error.empty();
    painter.fillRect(status_line::band, showsError ? red : limeGreen);
    const std::string& text = showsError ? windowState.error : windowState.message;
    if (!text.empty())
        painter.text(status_line::textX, status_line::textY, text, yellow);
}
