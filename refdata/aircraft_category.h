#pragma once
// The category of an aircraft type.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

enum class AircraftCategory : int32_t {
    LIGHT = 0,
    BUZJETS = 1,
    LARGE = 2,
    HEAVY = 3,
    HIGH_PERF = 4,
    ROTORCRAFT = 5
};

inline constexpr std::size_t categoryCount = 6;

// The category's name as the log shows it; std::out_of_range for a value outside the six.
inline std::string_view gf_categoryName(AircraftCategory category)
{
    static constexpr std::array<std::string_view, categoryCount> names{
        "Light", "Buzjets", "Large", "Heavy", "HighPerf", "Rotorcraft"};
    return names.at(static_cast<std::size_t>(category));
}
