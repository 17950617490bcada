#pragma once
// The feed lamps of the status panel (RealTraffic, Weather, Traffic) and the feed reset. The
// lamp states themselves live in windowState (foundation/window_state.h).

#include <cstdint>

#include "foundation/window_state.h"

// Sets a lamp and asks the window to repaint the status panel.
void gf_setTrafficLamp(FeedLamp state);
void gf_setWeatherLamp(FeedLamp state);

// The lamp check of the main loop: a reader lamp turns Silent when no datagram arrived since the
// previous check and Receiving again when one did. Does nothing while the RealTraffic lamp is off.
// Main-loop thread.
void gf_updateFeedLamps();

// Puts the feed back before RealTraffic is (re)connected and before a restart: the traffic
// reader's last timestamp and callsigns seen, the readers' stop requests (only of readers whose
// thread has ended: a reader being stopped still stops), the weather reader's counters, the lamp
// memories and the last QNH. currentQnh keeps its value.
void gf_resetFeedState();
