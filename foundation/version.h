#pragma once
// The three-part version number of the program, of the download server's version files and of
// the versions kept in the settings. 0.0.0 means that no version could be read.

#include <string>
#include <string_view>

struct Version {
    int major = 0;
    int minor = 0;
    int patch = 0;

    // Three decimal numbers separated by any single characters making up the whole text
    // ("10.8.2", also "10-8-2"), or else a JSON object with the whole-number members "major",
    // "minor" and "patch". The reading stops at the first failure (a number too large, text
    // that is not such an object, a missing or non-numeric member): the parts read before keep
    // their values, the others stay 0. An empty text gives 0.0.0. Never throws.
    static Version fromText(std::string_view text);

    // "{major}.{minor}.{patch}".
    std::string toString() const;

    friend bool operator==(const Version&, const Version&) = default;
    friend auto operator<=>(const Version&, const Version&) = default;
};

inline constexpr Version programVersion{10, 8, 2};
