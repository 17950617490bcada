#pragma once
// Units and small helpers shared by the movement of live aircraft (the sample stream, the ground
// and air segments, the end of the data, the landing and the collision tests): conversions
// between knots, ticks and distances, the positions of samples and poses, and the flight
// constants of a category in radians.
//
// Threads: pure functions and constants, any thread; the records they read belong to the
// main-loop thread.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "engine/aircraft_records.h"
#include "engine/category_tables.h"
#include "foundation/clock.h"
#include "foundation/geometry.h"

namespace movement {

inline constexpr double ticksPerHour = 360000.0;
inline constexpr int32_t ticksPerSecond = 100;
inline constexpr int32_t ticksPerMinute = 6000;
inline constexpr double feetPerNm = 6076.11549;
inline constexpr double radiansPerDegree = std::numbers::pi / 180.0;
inline constexpr double degreesPerRadian = 180.0 / std::numbers::pi;
inline constexpr double pi = std::numbers::pi;
// No segment is flown in fewer ticks.
inline constexpr int32_t shortestSegment = 25;
// A speed that is not positive is taken as this when a time is made of a distance.
inline constexpr double slowestSpeed = 1.0; // kt

} // namespace movement

// The engine clock now.
inline int32_t gf_tickNow() { return g_trafficTick.load(); }

inline GeoPosition gf_positionOf(const PositionSample& sample) { return {sample.lat, sample.lon}; }
inline GeoPosition gf_positionOf(const PoseBlock& pose) { return {pose.latitude, pose.longitude}; }

// Both latitude and longitude exactly equal.
inline bool gf_samePosition(const PositionSample& a, const PositionSample& b)
{
    return a.lat == b.lat && a.lon == b.lon;
}
inline bool gf_samePosition(const PositionSample& a, const PoseBlock& b)
{
    return a.lat == b.latitude && a.lon == b.longitude;
}

inline double gf_sampleDistanceNm(const PositionSample& a, const PositionSample& b)
{
    return gf_distanceNm(gf_positionOf(a), gf_positionOf(b));
}

// The ticks to cover a distance at a speed, rounded; a speed of zero or below counts as 1 kt.
inline int32_t gf_ticksToCover(double distanceNm, double speedKt)
{
    return static_cast<int32_t>(std::lround(distanceNm * movement::ticksPerHour /
                                            std::max(speedKt, movement::slowestSpeed)));
}

// The absolute angle between two directions, in degrees within 0..180.
inline double gf_angleBetweenDegrees(double a, double b)
{
    return std::abs(gf_foldAngle(a - b)) * movement::degreesPerRadian;
}

// The sample's reported heading in radians.
inline double gf_sampleHeading(const PositionSample& sample)
{
    return gf_wrapTwoPi(sample.heading * movement::radiansPerDegree);
}

// The flight constants of the aircraft's category, in knots and radians (per tick).
inline double gf_liftOffSpeed(const FlightInfo& aircraft)
{
    return gf_categoryValue(categoryLiftOffSpeed, aircraft.category);
}
inline double gf_maxBank(const FlightInfo& aircraft)
{
    return gf_categoryValue(categoryMaxBank, aircraft.category) * movement::radiansPerDegree;
}
inline double gf_maxBankRate(const FlightInfo& aircraft)
{
    return gf_categoryValue(categoryMaxBankRate, aircraft.category) * movement::radiansPerDegree;
}
inline double gf_maxPitchRate(const FlightInfo& aircraft)
{
    return gf_categoryValue(categoryMaxPitchRate, aircraft.category) * movement::radiansPerDegree;
}

inline bool gf_isRotorcraft(const FlightInfo& aircraft)
{
    return aircraft.category == AircraftCategory::ROTORCRAFT;
}
