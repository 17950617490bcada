#pragma once
// The window's one-line status line: a message that ages away after 25 second ticks, or an
// error that stays until gf_clearError. Any thread may call these; none waits for the window.

#include <string>
#include <string_view>

#include "foundation/window_state.h"
#include "platform/ui/window.h"

namespace status_line {
inline constexpr ui::Rect band = window_bands::statusBand;
inline constexpr int textX = 3;
inline constexpr int textY = 455;
inline constexpr int messageLifetimeTicks = 25;
} // namespace status_line

// Shows a message unless an error is shown; logs it when logIt is set and it is not empty.
void gf_showStatus(const std::string& text, bool logIt);
// Shows an error, replacing any message or earlier error, and logs "Error {text}".
void gf_showError(std::string_view text);
// Removes the message (not an error).
void gf_clearStatus();
// Removes the error and then the message.
void gf_clearError();
// One step of the status clock, at each second tick of the main loop.
void gf_ageStatus();
// Empties both texts and sets both counters to 0 (a restart).
void gf_resetStatus();
// Paints the status band (window thread).
void gf_paintStatusBand(ui::Painter& painter);
