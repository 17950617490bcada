#pragma once
// The application messages by which other threads drive the window thread.

namespace app_messages {
inline constexpr unsigned wmApp = 0x8000;
inline constexpr unsigned startUp = wmApp + 1;   // start (or restart) the start-up worker
inline constexpr unsigned finalExit = wmApp + 2; // save the position, close the log, quit
} // namespace app_messages
