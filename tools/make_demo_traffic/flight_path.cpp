/*
 * Lays a smooth way over the ground through a list of waypoints and works out when each point of
 * it is reached. Positions are moved onto a flat plane in metres around an origin, where
 * gf_roundedPath joins straights and circular arcs into pieces. gf_walkPath samples those pieces
 * into points, gf_speedProfile gives each point a speed, and gf_stepTimes turns distances and
 * speeds into times, so the calls follow in that order and the last two index the same points.
 * Courses are radians clockwise from north, and a positive curvature turns right.
 */
#include "tools/make_demo_traffic/flight_path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace demo {

namespace {

constexpr double pi = std::numbers::pi;
// Corners turning less than this are left sharp: the way goes on straight.
constexpr double smallestTurn = 0.1 * pi / 180.0;
// A turn from the start course that cannot be taken at the first waypoint's side.
constexpr double widestStartTurn = 150.0 * pi / 180.0;

// The shorter way round from one course to the other, above -pi and up to pi, positive to the
// right. From 350 to 10 degrees the difference of -340 becomes +20.
double lf_signedTurn(double from, double to)
{
    double turn = std::fmod(to - from, 2.0 * pi);
    if (turn > pi)
        turn -= 2.0 * pi;
    if (turn <= -pi)
        turn += 2.0 * pi;
    return turn;
}

// Point and course after a distance along the piece. The course is not wrapped here, since it may
// run past a full turn; callers that store it wrap it themselves.
PlanePoint lf_pieceEnd(const PathPiece& piece, double distance, double& course)
{
    course = piece.course + piece.curvature * distance;
    // A straight has no radius, so dividing by its curvature must be avoided.
    if (std::abs(piece.curvature) < 1e-12)
        return gf_ahead(piece.start, piece.course, distance);
    const double radius = 1.0 / piece.curvature;
    return {piece.start.east + radius * (std::cos(piece.course) - std::cos(course)),
            piece.start.north + radius * (std::sin(course) - std::sin(piece.course))};
}

// A waypoint ahead of the start from which the way turns toward the first waypoint: the corner
// there is rounded with the radius and begins at the start.
PlanePoint lf_startCorner(const PlanePoint& start, double course, const PlanePoint& target,
                          double radius)
{
    // The turn at the corner depends on where the corner lies, and its distance depends on the
    // turn, so both are approached in a few rounds from a corner at the start itself. The cap
    // keeps the tangent finite: at 150 degrees the reach is about 3.7 radii.
    double reach = 0.0;
    for (int round = 0; round < 4; ++round) {
        const PlanePoint corner = gf_ahead(start, course, reach);
        const double turn = std::abs(lf_signedTurn(course, gf_course(corner, target)));
        reach = radius * std::tan(std::min(turn, widestStartTurn) / 2.0);
    }
    return gf_ahead(start, course, reach);
}

} // namespace

// The east scale is fixed at the origin's latitude, so the plane fits only the surroundings of the
// origin. At 60 degrees a degree of longitude counts half as many metres as one of latitude.
LocalPlane::LocalPlane(const GeoPosition& origin)
    : origin_(origin), eastScale_(std::cos(origin.lat * pi / 180.0) * metresPerDegree)
{
}

PlanePoint LocalPlane::toPlane(const GeoPosition& position) const
{
    return {(position.lon - origin_.lon) * eastScale_,
            (position.lat - origin_.lat) * metresPerDegree};
}

GeoPosition LocalPlane::toGeo(const PlanePoint& point) const
{
    return {origin_.lat + point.north / metresPerDegree, origin_.lon + point.east / eastScale_};
}

PlanePoint gf_ahead(const PlanePoint& from, double course, double metres)
{
    return {from.east + metres * std::sin(course), from.north + metres * std::cos(course)};
}

double gf_course(const PlanePoint& from, const PlanePoint& to)
{
    // East comes first in atan2, which makes north 0 and east a quarter turn.
    return gf_wrapCourse(std::atan2(to.east - from.east, to.north - from.north));
}

double gf_length(const PlanePoint& from, const PlanePoint& to)
{
    return std::hypot(to.east - from.east, to.north - from.north);
}

double gf_wrapCourse(double course)
{
    // fmod keeps the sign of its input, so a negative rest is lifted by a full turn: -90 degrees
    // becomes 270.
    course = std::fmod(course, 2.0 * pi);
    return course < 0.0 ? course + 2.0 * pi : course;
}

std::vector<PathPiece> gf_roundedPath(const PlanePoint& start, double startCourse,
                                      const std::vector<PlanePoint>& waypoints, double radius,
                                      double finalStraight)
{
    std::vector<PlanePoint> corners{start};
    if (!waypoints.empty()
        && std::abs(lf_signedTurn(startCourse, gf_course(start, waypoints.front()))) > smallestTurn)
        corners.push_back(lf_startCorner(start, startCourse, waypoints.front(), radius));
    corners.insert(corners.end(), waypoints.begin(), waypoints.end());

    std::vector<PathPiece> pieces;
    PlanePoint position = start;
    const std::size_t last = corners.size() - 1;
    for (std::size_t i = 1; i < last; ++i) {
        const double courseIn = gf_course(corners[i - 1], corners[i]);
        const double courseOut = gf_course(corners[i], corners[i + 1]);
        const double turn = lf_signedTurn(courseIn, courseOut);
        if (std::abs(turn) < smallestTurn)
            continue;
        // The pieces beside a corner are shared with the neighbouring corners, except the first
        // (the start is no corner) and the last (only the final straight is kept).
        const double lengthIn = gf_length(corners[i - 1], corners[i]);
        const double lengthOut = gf_length(corners[i], corners[i + 1]);
        // Neighbouring corners may each use half of the leg between them, so their arcs cannot
        // overlap.
        const double roomIn = i == 1 ? gf_length(position, corners[i]) : lengthIn / 2.0;
        const double roomOut
            = i + 1 == last ? std::max(0.0, lengthOut - finalStraight) : lengthOut / 2.0;
        // A gentle corner is rounded as widely as a quarter turn would be.
        const double tangent
            = std::min({radius * std::max(1.0, std::tan(std::abs(turn) / 2.0)), roomIn, roomOut});
        // The arc touches both legs at the tangent distance from the corner. With radius 100, a 30
        // degree turn gets a tangent of 100 and an arc radius of about 373, while a 120 degree
        // turn gets a tangent of about 173 and keeps radius 100. Short legs shrink both.
        const double cornerRadius = tangent / std::tan(std::abs(turn) / 2.0);
        const PlanePoint arcStart = gf_ahead(corners[i], courseIn + pi, tangent);
        if (const double straight = gf_length(position, arcStart); straight > 1e-6)
            pieces.push_back({position, gf_course(position, arcStart), straight, 0.0});
        pieces.push_back({arcStart, courseIn, cornerRadius * std::abs(turn),
                          (turn > 0.0 ? 1.0 : -1.0) / cornerRadius});
        double course = 0.0;
        // The next piece begins where the arc really ends, which keeps the path without gaps.
        position = lf_pieceEnd(pieces.back(), pieces.back().length, course);
    }
    if (const double straight = gf_length(position, corners[last]); straight > 1e-6)
        pieces.push_back({position, gf_course(position, corners[last]), straight, 0.0});
    return pieces;
}

std::vector<PathPoint> gf_walkPath(const std::vector<PathPiece>& pieces, double step)
{
    std::vector<PathPoint> steps;
    double travelled = 0.0;
    for (const PathPiece& piece : pieces) {
        // Rounded up so that no interval exceeds the step: 10.5 m at a step of 1 m gives 11
        // intervals.
        const int count = std::max(1, static_cast<int>(std::ceil(piece.length / step)));
        // A later piece skips its first point, which the piece before has already delivered; a
        // joint thus carries the curvature of the earlier piece.
        for (int k = steps.empty() ? 0 : 1; k <= count; ++k) {
            const double along = piece.length * k / count;
            PathPoint point;
            point.distance = travelled + along;
            point.point = lf_pieceEnd(piece, along, point.course);
            point.course = gf_wrapCourse(point.course);
            point.curvature = piece.curvature;
            steps.push_back(point);
        }
        travelled += piece.length;
    }
    return steps;
}

// Needs at least one step and one zone, with the zones ordered by their start. Each point first
// gets its own limit, then a forward pass limits the acceleration and a backward pass the braking.
std::vector<double> gf_speedProfile(const std::vector<PathPoint>& steps,
                                    const std::vector<SpeedZone>& zones, double startSpeed,
                                    double endSpeed)
{
    const auto zoneAt = [&](double distance) -> const SpeedZone& {
        std::size_t found = 0;
        while (found + 1 < zones.size() && zones[found + 1].from <= distance)
            ++found;
        return zones[found];
    };
    const std::size_t count = steps.size();
    std::vector<double> speeds(count);
    for (std::size_t i = 0; i < count; ++i) {
        const SpeedZone& zone = zoneAt(steps[i].distance);
        const double curvature = std::abs(steps[i].curvature);
        // On an arc the sideways acceleration is speed squared times curvature: 2 m/s² on a 50 m
        // radius allows 10 m/s.
        speeds[i] = curvature > 0.0 ? std::min(zone.maxSpeed, std::sqrt(zone.lateral / curvature))
                                    : zone.maxSpeed;
    }
    speeds.front() = startSpeed;
    for (std::size_t i = 1; i < count; ++i) {
        const double run = steps[i].distance - steps[i - 1].distance;
        const double accel = zoneAt(steps[i - 1].distance).accel;
        speeds[i]
            = std::min(speeds[i], std::sqrt(speeds[i - 1] * speeds[i - 1] + 2.0 * accel * run));
    }
    speeds.back() = std::min(speeds.back(), endSpeed);
    // Runs from the last but one point down to index 1, so the start speed stays as given even
    // where braking would ask for less.
    for (std::size_t i = count - 1; i-- > 1;) {
        const double run = steps[i + 1].distance - steps[i].distance;
        const double decel = zoneAt(steps[i].distance).decel;
        speeds[i]
            = std::min(speeds[i], std::sqrt(speeds[i + 1] * speeds[i + 1] + 2.0 * decel * run));
    }
    return speeds;
}

std::vector<double> gf_stepTimes(const std::vector<PathPoint>& steps,
                                 const std::vector<double>& speeds, double startTime)
{
    std::vector<double> times(steps.size(), startTime);
    for (std::size_t i = 1; i < steps.size(); ++i) {
        const double run = steps[i].distance - steps[i - 1].distance;
        const double mean = (speeds[i - 1] + speeds[i]) / 2.0;
        // The mean speed gives the exact time under constant acceleration: 1 m from rest to 2 m/s
        // takes 1 s. Where both speeds are zero the time stands still instead of dividing by zero.
        times[i] = times[i - 1] + (mean > 0.0 ? run / mean : 0.0);
    }
    return times;
}

} // namespace demo
