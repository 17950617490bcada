#pragma once
// Turns a described flight into its trajectory: the true state of the aircraft every metre or so
// of its way, with the times of the leg starts and the moments worth telling (lift-off,
// touchdown, arrival at the stand).
//
// Threads: none of its own.

#include <map>
#include <string>
#include <vector>

#include "foundation/geometry.h"
#include "tools/make_demo_traffic/scene_description.h"

namespace demo {

// Where a stand lies and its heading in degrees.
struct Stand {
    GeoPosition position;
    double heading = 0.0;
};

// The aircraft as it is: true altitude, the direction it moves (track) and the one its nose
// points to (heading), both in degrees; the bank is positive with the right wing down.
struct FlightState {
    double t = 0.0; // seconds from the start of the recording
    GeoPosition position;
    double altitudeFt = 0.0;
    double speedKt = 0.0;
    double trackDeg = 0.0;
    double headingDeg = 0.0;
    double verticalFpm = 0.0;
    double turnDegPerSecond = 0.0;
    double bankDeg = 0.0;
    double trueAirspeedKt = 0.0; // 0 on the ground
    bool onGround = true;
};

struct FlightEvent {
    double t = 0.0;
    std::string text;
};

struct Trajectory {
    std::vector<FlightState> states; // in time order
    std::vector<FlightEvent> events; // in time order
};

// The trajectory of the flight until the recording's end (or its last leg's end). Throws
// std::runtime_error for a stand that the airport does not have or legs that do not follow
// each other (a flight must begin where it stands or flies).
Trajectory gf_buildTrajectory(const Scene& scene, const std::map<std::string, Stand>& stands,
                              const Flight& flight);

// The wind at an altitude: where it blows from (degrees) and its speed.
struct Wind {
    double fromDeg = 0.0;
    double kt = 0.0;
};
Wind gf_windAt(const Scene& scene, double altitudeFt);

// How far the barometric altitude (pressure altitude, against 1013.25 hPa) lies below the true
// altitude at the scene's QNH, in feet.
double gf_pressureOffsetFt(const Scene& scene);

// The state at a moment within the trajectory, between its neighbouring states.
FlightState gf_stateAt(const Trajectory& trajectory, double t);

} // namespace demo
