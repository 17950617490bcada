#pragma once
// The main window's display record: what the painted panels show. Other threads store values
// here and invalidate a band; only the window thread paints.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "feed/feed_lamps.h"
#include "platform/ui/window.h"

// The bands of the main window that other threads ask to repaint.
namespace window_bands {
inline constexpr ui::Rect statusPanel{0, 28, 880, 112};
} // namespace window_bands

struct WindowState {
    // Guards the status line and the panel texts that other threads replace.
    std::mutex statusMutex;
    std::string message;
    std::string error;
    int32_t statusClock = 0;
    int32_t messageShownAt = 0;

    // The feed's values in the status panel (feed/feed_lamps.h, feed/qnh_reader.h).
    std::atomic<int32_t> qnhShown{0};
    std::atomic<bool> rtLampOn{false};
    // The RealTraffic lamp is drawn black (no traffic run has reached RealTraffic yet).
    std::atomic<bool> rtLampDark{true};
    // RealTraffic's edition and version, as "RT prof edition: 9.1"; replaced under statusMutex.
    std::string rtEditionText;
    std::atomic<FeedLamp> trafficLamp{FeedLamp::Stopped};
    std::atomic<FeedLamp> weatherLamp{FeedLamp::Stopped};
};

extern WindowState windowState;
