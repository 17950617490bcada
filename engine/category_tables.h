#pragma once
// The per-category constants of the movement: durations and pitches of the take-off and the
// landing, the turn rate and the largest climb per tick, the speed into a stand, and the lift-off
// speed, bank and pitch limits of the flight. Read-only tables, any thread.

#include <array>
#include <cstddef>
#include <cstdint>

#include "refdata/aircraft_category.h"

// Durations in traffic ticks (10 ms); pitches in degrees, negative is nose up.
extern const std::array<int32_t, categoryCount> categoryFlareTicks;
extern const std::array<int32_t, categoryCount> categoryTouchdownTicks;
extern const std::array<int32_t, categoryCount> categoryRotationTicks;
extern const std::array<int32_t, categoryCount> categoryClimbPitchTicks;
extern const std::array<double, categoryCount> categoryRotationPitch;
extern const std::array<double, categoryCount> categoryClimbPitch;
// Degrees per tick on the ground.
extern const std::array<double, categoryCount> categoryGroundTurnRate;
// Feet per tick.
extern const std::array<double, categoryCount> categoryMaxClimbPerTick;
// Knots.
extern const std::array<double, categoryCount> categoryStandEntrySpeed;
// The flight: knots; degrees; degrees per tick.
extern const std::array<double, categoryCount> categoryLiftOffSpeed;
extern const std::array<double, categoryCount> categoryMaxBank;
extern const std::array<double, categoryCount> categoryMaxBankRate;
extern const std::array<double, categoryCount> categoryMaxPitchRate;

// The category's entry of a per-category table; std::out_of_range outside 0..5.
template <typename T>
T gf_categoryValue(const std::array<T, categoryCount>& table, AircraftCategory category)
{
    return table.at(static_cast<std::size_t>(category));
}
