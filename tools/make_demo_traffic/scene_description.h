#pragma once
// The readable description of a demo traffic scene (tools/demo/demo_flights.txt): the airport
// with its runways and taxi points, the weather, and the flights, each a list of legs. One
// statement a line, words separated by blanks, "#" starts a comment; the file itself explains
// the statements. Units: degrees, feet above sea level, knots, metres on the ground, nautical
// miles in the air, seconds from the start of the recording.
//
// Threads: none of its own.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "foundation/geometry.h"

namespace demo {

// Where a flight stands first: a stand of the airport file.
struct StandLeg {
    std::string stand;
};
// Where a flight stands first: a taxi point, with the heading in degrees.
struct AtLeg {
    std::string point;
    double heading = 0.0;
};
// Standing still; without seconds until the end of the recording.
struct WaitLeg {
    std::optional<double> seconds;
};
// Pushed back straight for the metres, then (swing -1 left, +1 right) the nose turned by a
// quarter turn while the tail swings.
struct PushLeg {
    double metres = 0.0;
    int swing = 0;
};
// Taxiing via the points; ends stopped at the last point, on a stand, or lined up on a runway.
struct TaxiLeg {
    std::vector<std::string> via;
    std::string stand;
    std::string runway;
    double speedKt = 16.0;
};
// Take-off from where the flight stands (lined up), climbing to the altitude; with a turn
// heading, the turn begins the distance past the runway's threshold.
struct TakeOffLeg {
    std::string runway;
    std::optional<double> turnHeading;
    double turnAtNm = 0.0;
    double climbFt = 3000.0;
};
// An approach on the 3 degree glide slope from the altitude, the landing, the roll-out and the
// taxi via the points to a stand.
struct LandLeg {
    std::string runway;
    double fromFt = 0.0;
    std::vector<std::string> via;
    std::string stand;
    double speedKt = 140.0;
    double taxiKt = 16.0;
};
// An approach on the glide slope from the altitude down to 200 ft above the runway, then a
// climb straight ahead to the altitude of the climb.
struct GoAroundLeg {
    std::string runway;
    double fromFt = 0.0;
    double climbFt = 2000.0;
};
// A straight pass at a flight level, over the point at the given second of the recording.
struct OverflyLeg {
    GeoPosition point;
    double track = 0.0;
    double level = 0.0;
    double speedKt = 0.0;
    double at = 0.0;
};

using Leg = std::variant<StandLeg, AtLeg, WaitLeg, PushLeg, TaxiLeg, TakeOffLeg, LandLeg,
                         GoAroundLeg, OverflyLeg>;

struct Flight {
    std::string callsign;
    unsigned hexid = 0; // the 24-bit address
    std::string type, registration, origin, destination, category;
    std::optional<double> shortFrom; // where the short recording's window begins in this flight
    std::vector<Leg> legs;
};

struct RunwayEnd {
    GeoPosition threshold;
    std::string opposite;
};

struct Scene {
    double lengthSeconds = 240.0;
    double shortSeconds = 90.0;
    std::string icao;
    double elevationFt = 0.0;
    GeoPosition reference; // the airport's reference point, the centre of the local plane
    double qnh = 1013.0;
    double surfaceWindFrom = 0.0, surfaceWindKt = 0.0; // below 2,000 ft
    double aloftWindFrom = 0.0, aloftWindKt = 0.0;     // above 25,000 ft
    std::map<std::string, RunwayEnd> runways;
    std::map<std::string, GeoPosition> points;
    std::vector<Flight> flights;
};

// Reads the description; std::runtime_error naming the file and line on a statement it cannot
// read, an unknown runway or point, or a flight without legs.
Scene gf_readScene(const std::filesystem::path& file);

} // namespace demo
