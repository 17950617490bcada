#pragma once
// The program's own version.

struct Version {
    int major = 0;
    int minor = 0;
    int patch = 0;

    friend bool operator==(const Version&, const Version&) = default;
    friend auto operator<=>(const Version&, const Version&) = default;
};

inline constexpr Version programVersion{10, 8, 2};
