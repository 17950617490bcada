/*
 * Holds the one shared display record and puts its values of a run back to their start state. The
 * texts are cleared under the mutex, the atomics are stored one by one after it is released, and
 * the invalidation comes last so that the paint it leads to finds the reset values.
 */
#include "foundation/window_state.h"

WindowState windowState;

void gf_resetWindowPanels()
{
    {
        // objectIdAnswer and handedOverFolder are not in the list and keep their texts.
        const std::lock_guard lock(windowState.statusMutex);
        for (auto* text : {&windowState.userAircraftText, &windowState.parkAirportName,
                           &windowState.parkAirportPublisher, &windowState.qualityText,
                           &windowState.simText, &windowState.rtEditionText,
                           &windowState.userStandText})
            text->clear();
    }
    // The park airport was left with the run: none is shown.
    windowState.parkAirportShown = false;
    windowState.handMade = false;
    windowState.rtLampDark = true;
    windowState.rtLampOn = false;
    windowState.simConnected = false;
    windowState.simStateShown = false;
    windowState.userSpanKnown = true;
    for (auto* counter : {&windowState.liveCountShown, &windowState.liveParkedShown,
                          &windowState.staticParkedShown, &windowState.minutesToRenewal})
        *counter = 0;
    windowState.averageStaticHours = -1.0F;
    windowState.averageLiveHours = -1.0F;
    windowState.trafficLamp = FeedLamp::Stopped;
    windowState.weatherLamp = FeedLamp::Stopped;
    ui::gf_invalidateAll();
}
