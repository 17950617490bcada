#pragma once
// What a receiver hears of a demo flight: reports every 2 to 5 seconds (jittered, as a real
// ADS-B feed gives them), each a traffic line of the traffic program's 44 fields, and the
// weather texts of the weather port.
//
// Threads: none of its own.

#include <random>
#include <string>
#include <vector>

#include "tools/make_demo_traffic/flight_builder.h"
#include "tools/make_demo_traffic/scene_description.h"

namespace demo {

struct Report {
    double timestamp = 0.0; // seconds since 1970
    std::string line;
};

// Where in a flight's trajectory the recording listens, and when that is in the recording.
struct ListeningWindow {
    double from = 0.0;       // seconds of the trajectory
    double until = 0.0;      // seconds of the trajectory
    double startEpoch = 0.0; // the recording's time at `from`
};

// The flight's reports within the window; the random source jitters their times and the
// receiver's own values.
std::vector<Report> gf_flightReports(const Scene& scene, const Flight& flight,
                                     const Trajectory& trajectory, const ListeningWindow& window,
                                     std::mt19937& random);

// One traffic line of the flight in its state at the time.
std::string gf_trafficLine(const Scene& scene, const Flight& flight, const FlightState& state,
                           double timestamp, std::mt19937& random);

inline constexpr double weatherIntervalSeconds = 5.0;

// The weather texts (JSON with the QNH, as the weather port takes them), one for every
// weatherIntervalSeconds of the recording.
std::vector<std::string> gf_weatherLines(const Scene& scene, double startEpoch, double seconds);

} // namespace demo
