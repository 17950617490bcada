#pragma once
// The main window's display record: what the painted panels show. Other threads store values
// here and invalidate a band; only the window thread paints (shell/window_paint.h).
//
// Numbers and flags are atomics, stored and read whole by any thread. The texts are replaced
// under statusMutex, held only for the assignment, and the paint copies them under it.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/ui/window.h"

// State of a reader lamp. The status panel draws Receiving in lime green, Silent in yellow and
// no lamp for Stopped.
enum class FeedLamp : int32_t {
    Receiving = 1,
    Silent = 2, // no new datagram since the last check
    Stopped = 3
};

// The five horizontal bands of the main window's client area, top to bottom.
namespace window_bands {
inline constexpr ui::Rect header{0, 0, 880, 28};
inline constexpr ui::Rect statusPanel{0, 28, 880, 112};
inline constexpr ui::Rect settingsArea{0, 112, 880, 392};
inline constexpr ui::Rect statisticsPanel{0, 392, 880, 448};
inline constexpr ui::Rect statusBand{0, 448, 880, 476};
} // namespace window_bands

// The colours of the painted window (the brushes and pens of the record).
namespace window_colours {
inline constexpr ui::Rgb black{0, 0, 0};
inline constexpr ui::Rgb white{255, 255, 255};
inline constexpr ui::Rgb red{255, 0, 0};
inline constexpr ui::Rgb limeGreen{50, 205, 50};
inline constexpr ui::Rgb yellow{255, 255, 0};
inline constexpr ui::Rgb lightBlue{153, 204, 255};
inline constexpr ui::Rgb grey{160, 160, 160};
} // namespace window_colours

// The window's position items are MAIN_WINDOW_X and MAIN_WINDOW_Y (settings/settings_keys.h).
struct WindowState {
    // Top of the first statistics line.
    static constexpr int32_t statisticsRow = 399;

    // Guards the status line and the panel texts below that other threads replace.
    std::mutex statusMutex;
    std::string message;
    std::string error;

    // Panel texts, UTF-8, replaced and read under statusMutex.
    std::string userAircraftText;     // second line beside the simulator lamp
    std::string parkAirportName;      // the loaded park airport's name
    std::string parkAirportPublisher; // its publisher
    std::string qualityText;          // its quality factor
    std::string simText;              // the simulator as identified
    std::string rtEditionText;        // the RealTraffic edition line
    std::string userStandText;        // the park airport's stand the user aircraft stands on
    std::string objectIdAnswer;       // the answer to CALLSIGN_2_OBJECTID
    std::string handedOverFolder;     // the folder the add-on airport scan handed airports to

    // Average parked hours; -1 after a new calculation.
    std::atomic<float> averageStaticHours{-1.0F};
    std::atomic<float> averageLiveHours{-1.0F};
    // Liveries scanned or read; -1 until known.
    std::atomic<int64_t> liveriesCount{-1};

    // The status line's counters, under statusMutex.
    int32_t statusClock = 0;
    int32_t messageShownAt = 0;

    std::atomic<int32_t> updatesCount{0};      // occupancy updates learned at the park airport
    std::atomic<int32_t> liveCountShown{0};    // live aircraft in the simulator and not parked
    std::atomic<int32_t> simaddonFileCount{0}; // files in airports/my_simaddon
    std::atomic<int32_t> thirdpartyFileCount{0}; // files in airports/my_thirdparty
    std::atomic<int32_t> maxPark{0};           // the wanted number of parked aircraft
    std::atomic<int32_t> maxParkPercentage{0}; // the percentage it was computed from
    std::atomic<int32_t> liveParkedShown{0};
    std::atomic<int32_t> staticParkedShown{0};
    std::atomic<int32_t> qnhShown{0}; // hPa, with currentQnh (feed/qnh_reader.h)
    std::atomic<int32_t> standsCount{0};      // stands of the loaded airport file
    std::atomic<int32_t> minutesToRenewal{0}; // to the next static renewal
    std::atomic<int32_t> rtTrafficWeek{0};    // the loaded airport file's RealTraffic week
    std::atomic<int32_t> handedOverAirports{0}; // airports the add-on airport scan handed over

    std::atomic<bool> handMade{false};  // the loaded airport file is a hand-made one
    std::atomic<bool> rtLampDark{true}; // the RealTraffic lamp is drawn black
    std::atomic<bool> rtLampOn{false};
    std::atomic<bool> parkAirportShown{false}; // the park airport's file was read without error
    std::atomic<bool> simConnected{false};
    std::atomic<bool> simStateShown{false};
    std::atomic<bool> userSpanKnown{true};
    std::atomic<bool> softPlan{false}; // the last stand search was a soft pass that found stands
    std::atomic<bool> reservedStandFound{false}; // the reserved stand exists among the stands

    // The feed lamps, set through feed/feed_lamps.h.
    std::atomic<FeedLamp> trafficLamp{FeedLamp::Stopped};
    std::atomic<FeedLamp> weatherLamp{FeedLamp::Stopped};

    // Declared last, so it is set when every member above is initialised.
    std::atomic<bool> windowStateReady{true};
};

extern WindowState windowState;

// A restart's reset of the panels: texts empty, no park airport shown, lamps and counters back
// to their start values (the status line is reset on its own, the liveries and file counts stay).
void gf_resetWindowPanels();
