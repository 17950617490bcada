#pragma once
// The geometry and timing of a demo flight's way: a local plane around the airport, ways made of
// straight pieces and circular arcs through waypoints with rounded corners, walked in small steps,
// and the speed along such a way within speed limits, accelerations and a limit of the sideways
// acceleration in turns.
//
// Threads: none of its own.

#include <limits>
#include <vector>

#include "foundation/geometry.h"

namespace demo {

inline constexpr double metresPerDegree = 111120.0; // 60 NM of 1,852 m
inline constexpr double metresPerSecondPerKnot = 1852.0 / 3600.0;
inline constexpr double feetPerMetre = 1.0 / 0.3048;

// Metres east and north of the plane's origin.
struct PlanePoint {
    double east = 0.0;
    double north = 0.0;
};

// An equirectangular plane around an origin: good to a few metres within tens of miles.
class LocalPlane {
public:
    explicit LocalPlane(const GeoPosition& origin);
    PlanePoint toPlane(const GeoPosition& position) const;
    GeoPosition toGeo(const PlanePoint& point) const;

private:
    GeoPosition origin_;
    double eastScale_;
};

// Courses are radians clockwise from north.
PlanePoint gf_ahead(const PlanePoint& from, double course, double metres);
double gf_course(const PlanePoint& from, const PlanePoint& to);
double gf_length(const PlanePoint& from, const PlanePoint& to);
// The course folded into 0..2pi.
double gf_wrapCourse(double course);

// A straight piece (curvature 0) or an arc of a way; positive curvature turns right.
struct PathPiece {
    PlanePoint start;
    double course = 0.0;
    double length = 0.0;    // metres
    double curvature = 0.0; // 1 / metres
};

// A way from the start through the waypoints to the last one. Every corner is rounded with the
// radius (a corner of less than a quarter turn as widely as a quarter turn, beginning the radius
// before it), or a smaller one where the pieces beside it are too short; the last corner leaves at
// least finalStraight metres straight before the end. When the start course does not point at
// the first waypoint the way begins with a turn from it.
std::vector<PathPiece> gf_roundedPath(const PlanePoint& start, double startCourse,
                                      const std::vector<PlanePoint>& waypoints, double radius,
                                      double finalStraight = 0.0);

// One step along a way: the distance from its start, the point, the course and the curvature.
struct PathPoint {
    double distance = 0.0;
    PlanePoint point;
    double course = 0.0;
    double curvature = 0.0;
};

// The way in steps of at most the step length, its start and end included.
std::vector<PathPoint> gf_walkPath(const std::vector<PathPiece>& pieces, double step);

// From its distance on, up to the next zone: the highest speed (m/s), the accelerations (m/s²)
// and the sideways acceleration allowed in turns (m/s², or none).
struct SpeedZone {
    double from = 0.0;
    double maxSpeed = 0.0;
    double accel = 0.0;
    double decel = 0.0;
    double lateral = std::numeric_limits<double>::infinity();
};

// The speed (m/s) at every step: as fast as the zones and turns allow, from the start speed to
// the end speed. Zones are in order of their distances; the first begins at 0.
std::vector<double> gf_speedProfile(const std::vector<PathPoint>& steps,
                                    const std::vector<SpeedZone>& zones, double startSpeed,
                                    double endSpeed);

// The seconds at every step from the speeds, starting at the start time.
std::vector<double> gf_stepTimes(const std::vector<PathPoint>& steps,
                                 const std::vector<double>& speeds, double startTime);

} // namespace demo
