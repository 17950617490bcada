#pragma once
// The program's own version.

#include <string>

#include <fmt/format.h>

struct Version {
    int major = 0;
    int minor = 0;
    int patch = 0;

    // "major.minor.patch" in decimal, as 10.8.2.
    std::string toString() const { return fmt::format("{}.{}.{}", major, minor, patch); }

    friend bool operator==(const Version&, const Version&) = default;
    friend auto operator<=>(const Version&, const Version&) = default;
};

inline constexpr Version programVersion{10, 8, 2};
