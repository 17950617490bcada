// The re-creation of a live aircraft whose callsign or route changed: its object is removed and
// made anew, and the new object starts at the present pose (a parked aircraft stays on its stand
// and drops what it had queued).
//
// Threads: the main-loop thread.

#include "engine/aircraft_records.h"

#include "engine/movement_support.h"
#include "foundation/clock.h"
#include "foundation/log.h"
#include "parking/park_services.h"
#include "parking/stand_lookup.h"
#include "simlink/flight_plans.h"

#include <filesystem>

#include <fmt/format.h>

void LiveAircraft::recreate()
{
    PositionSample start = stream.empty() ? PositionSample{} : stream.front();
    if (phase == MovementPhase::PARKED) {
        if (stream.size() > 1) {
            gf_log(fmt::format("{:8}: {} {} livery change stream.size: {} !",
                               gf_standIdText(standId), callsign, gf_utcClockText(),
                               stream.size()));
            stream.resize(1);
        }
        if (!stream.empty()) {
            stream.front().stationary = true;
            stream.front().heading = pose.heading * movement::degreesPerRadian;
        }
        start.stationary = true;
    } else {
        start.lat = pose.latitude;
        start.lon = pose.longitude;
        start.roll = pose.bank;
        start.hasRoll = true;
        start.altitude = pose.altitude;
        if (!stream.empty())
            stream.front().stationary = gf_samePosition(stream.front(), pose);
    }
    start.dueTick = g_trafficTick.load() + 1;
    stream.push_front(start);
    simState = SimObjectState::RECREATE;
}

void LiveAircraft::recreatedObjectRemoved()
{
    // The next object gets a file of its own id: the old one would be left behind for good.
    if (planWritten)
        std::filesystem::remove(flightPlanFolder / gf_flightPlanFileName(objectId));
    planWritten = false;
    simState = SimObjectState::NONE;
    recreated = true;
    throttleIndex = noThrottleSent;
    flapsIndex = noFlapsSent;
    objectId = 0;
}
