#pragma once
// The main window's display record: what the painted panels show. Other threads store values
// here and invalidate a band; only the window thread paints.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

struct WindowState {
    // Guards the status line and the panel texts that other threads replace.
    std::mutex statusMutex;
    std::string message;
    std::string error;
    int32_t statusClock = 0;
    int32_t messageShownAt = 0;
    // The identified simulator, as "MSFS 2020 (1.37.19.0)" or "MSFS 2024"; empty until then.
    std::string simText;
    // The user aircraft's title, or "Unknown (encrypted?) aircraft".
    std::string userAircraftText;
};

extern WindowState windowState;
