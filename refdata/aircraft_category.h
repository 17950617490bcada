#pragma once
// The category of an aircraft type.

#include <cstddef>
#include <cstdint>

enum class AircraftCategory : int32_t {
    LIGHT = 0,
    BUZJETS = 1,
    LARGE = 2,
    HEAVY = 3,
    HIGH_PERF = 4,
    ROTORCRAFT = 5
};

inline constexpr std::size_t categoryCount = 6;
