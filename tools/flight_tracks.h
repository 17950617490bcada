#pragma once
// Our own realistic tracks of one aircraft, as a real aircraft would fly them, for the replay
// tests and the track-error benchmark: an approach on a 3 degree glide path, a take-off with its
// climb-out and a turn, and a level turn. Each is a dense list of points (every 0.05 s) that can
// be read at any time and turned into the traffic lines RealTraffic sends.
//
// Threads: pure functions, any thread.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "foundation/geometry.h"

namespace flight_tracks {

inline constexpr double step = 0.05; // s between two points of a track
inline constexpr double feetPerNm = 6076.11549;
inline constexpr double degree = std::numbers::pi / 180.0;

// Where the aircraft is at a time of its track. Altitude in feet above sea level, speeds in
// knots, the track and heading in degrees, the vertical rate in feet per minute.
struct TrackPoint {
    double t = 0;
    GeoPosition position;
    double altitude = 0;
    double groundSpeed = 0;
    double track = 0;
    double verticalRate = 0;
    bool airborne = true;
};

using Track = std::vector<TrackPoint>;

// The aircraft's state while a track is flown.
struct Flight {
    TrackPoint now;
    Track points;

    // Flies for the seconds with the speed changing by `acceleration` kt/s, the track by `turn`
    // degrees per second and the altitude by `climb` ft/min.
    void fly(double seconds, double acceleration, double turn, double climb)
    {
        const int steps = static_cast<int>(std::lround(seconds / step));
        for (int i = 0; i < steps; ++i) {
            const double speed = now.groundSpeed + acceleration * step / 2;
            // Standing still, a receiver reports the very same position again.
            if (speed > 0)
                now.position = gf_destinationPoint(now.position, now.track * degree,
                                                   speed * step / 3600 * feetPerNm);
            now.groundSpeed += acceleration * step;
            now.track = std::fmod(now.track + turn * step + 360.0, 360.0);
            now.altitude += climb * step / 60;
            now.verticalRate = climb;
            now.t += step;
            points.push_back(now);
        }
    }
};

// From 3,000 ft down a 3 degree glide path to 50 ft above the runway threshold, slowing from 180
// to 140 kt, flying `course` (degrees). The last point is over the threshold.
inline Track gf_approach(const GeoPosition& threshold, double course, double elevation)
{
    const double glideFeetPerNm = std::tan(3.0 * degree) * feetPerNm;
    const double overThreshold = elevation + 50;
    const double length = (3000 - overThreshold) / glideFeetPerNm; // NM
    // With the speed falling evenly, the time is the length at the mean speed.
    const double seconds = length / 160.0 * 3600;
    Flight flight;
    flight.now.position =
        gf_destinationPoint(threshold, (course + 180) * degree, length * feetPerNm);
    flight.now.altitude = 3000;
    flight.now.groundSpeed = 180;
    flight.now.track = course;
    flight.points.push_back(flight.now);
    flight.fly(seconds, -40.0 / seconds, 0, -(3000 - overThreshold) / seconds * 60);
    return flight.points;
}

// A take-off from the runway start heading `course`: 20 s lined up, the roll to 150 kt, the
// lift-off, a climb at 2,000 ft/min accelerating to 200 kt with a turn of 60 degrees to the right
// between 1,500 and 2,500 ft, up to 5,000 ft.
inline Track gf_climbOut(const GeoPosition& runwayStart, double course, double elevation)
{
    Flight flight;
    flight.now.position = runwayStart;
    flight.now.altitude = elevation;
    flight.now.track = course;
    flight.now.airborne = false;
    flight.points.push_back(flight.now);
    flight.fly(20, 0, 0, 0);
    flight.fly(37.5, 4, 0, 0);
    flight.now.airborne = true;
    const double toTurn = (1500 - 0) / 2000.0 * 60; // s from the lift-off to 1,500 ft above
    flight.fly(toTurn, 0.5, 0, 2000);
    flight.fly(30, 0.5, 2, 2000);
    const double rest = (5000 - elevation - 2500) / 2000.0 * 60;
    flight.fly(rest, 0.3, 0, 2000);
    return flight.points;
}

// Level at 8,000 ft and 250 kt: 20 s straight on `course`, a turn of 180 degrees to the left at
// 2 degrees a second, 20 s straight back.
inline Track gf_levelTurn(const GeoPosition& start, double course)
{
    Flight flight;
    flight.now.position = start;
    flight.now.altitude = 8000;
    flight.now.groundSpeed = 250;
    flight.now.track = course;
    flight.points.push_back(flight.now);
    flight.fly(20, 0, 0, 0);
    flight.fly(90, 0, -2, 0);
    flight.fly(20, 0, 0, 0);
    return flight.points;
}

// The point of the track at time t, between its two nearest points; the first or last point
// outside the track's time.
inline TrackPoint gf_pointAt(const Track& track, double t)
{
    if (t <= track.front().t)
        return track.front();
    if (t >= track.back().t)
        return track.back();
    const auto after = std::ranges::upper_bound(track, t, {}, &TrackPoint::t);
    const TrackPoint& b = *after;
    const TrackPoint& a = *(after - 1);
    const double f = (t - a.t) / (b.t - a.t);
    TrackPoint point = f < 0.5 ? a : b;
    point.t = t;
    point.position = {a.position.lat + f * (b.position.lat - a.position.lat),
                      a.position.lon + f * gf_longitudeDiff(a.position.lon, b.position.lon)};
    point.altitude = a.altitude + f * (b.altitude - a.altitude);
    point.groundSpeed = a.groundSpeed + f * (b.groundSpeed - a.groundSpeed);
    return point;
}

// The RealTraffic line of the point, reported at the time (seconds since 1970): an A320 of
// Lufthansa from Frankfurt to London, position from an ADS-B receiver without true heading.
inline std::string gf_trafficLine(const TrackPoint& point, double reportTime,
                                  const std::string& callsign = "DLH4AB")
{
    return fmt::format("qa,4840226,{:.6f},{:.6f},{:.0f},{:.0f},1000,{:.1f},{:.1f},{},A320,D-AIPA,"
                       "FRA,LHR,{:.2f},X,0,adsb,{:.0f},0,{:.1f},0.78,0,0,0,-1,0,0,A3,0,0,0,0,0,0,"
                       "0,0,0,0,0,0,0,0,0",
                       point.position.lat, point.position.lon, point.airborne ? point.altitude : 0,
                       point.verticalRate, point.track, point.groundSpeed, callsign, reportTime,
                       point.altitude, point.groundSpeed);
}

// The distance in metres between two positions.
inline double gf_metres(const GeoPosition& a, const GeoPosition& b)
{
    return gf_distanceNm(a, b) * metresPerNm;
}

// The point of the track nearest to the position within `window` seconds of the time: how far
// the position lies off the track's path (its shape without its timing), and the time of that
// point.
struct PathPoint {
    double metres = 0;
    double t = 0;
};

inline PathPoint gf_nearestOnPath(const Track& track, double t, const GeoPosition& position,
                                  double window = 15)
{
    PathPoint nearest{1e12, t};
    for (const TrackPoint& point : track) {
        if (point.t < t - window || point.t > t + window)
            continue;
        const double metres = gf_metres(position, point.position);
        if (metres < nearest.metres)
            nearest = {metres, point.t};
    }
    return nearest;
}

// The median and the largest of the values (0 for none).
struct Spread {
    double median = 0;
    double largest = 0;
};

inline Spread gf_spread(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::ranges::sort(values);
    return {values[values.size() / 2], values.back()};
}

} // namespace flight_tracks
