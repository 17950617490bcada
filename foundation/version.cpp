/*
 * Reads a version from text in one of two forms and writes it back in dotted form.
 * Version::fromText tries the three-number pattern first and turns to JSON only when the whole
 * text does not match. Both readers fill the parts in the order major, minor, patch and stop at
 * the first one that fails.
 */
#include "foundation/version.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace {

// The member as a 32-bit whole number, a fraction cut off; nothing when it is missing, not a
// number or out of range.
std::optional<int> lf_wholeNumber(const nlohmann::json& object, const char* name)
{
    const auto member = object.find(name);
    if (member == object.end() || !member->is_number())
        return std::nullopt;
    constexpr auto lowest = std::numeric_limits<int>::min();
    constexpr auto highest = std::numeric_limits<int>::max();
    // The unsigned test must come first, since the library's is_number_integer is true for
    // unsigned values too. Reading a huge unsigned value as int64 could turn it negative.
    if (member->is_number_unsigned()) {
        const auto value = member->get<std::uint64_t>();
        return value <= static_cast<std::uint64_t>(highest) ? std::optional<int>(static_cast<int>(value))
                                                            : std::nullopt;
    }
    if (member->is_number_integer()) {
        const auto value = member->get<std::int64_t>();
        return value >= lowest && value <= highest ? std::optional<int>(static_cast<int>(value))
                                                   : std::nullopt;
    }
    // Cut off before the range test, so 2147483647.9 still passes as 2147483647.
    const double value = std::trunc(member->get<double>());
    if (!std::isfinite(value) || value < lowest || value > highest)
        return std::nullopt;
    return static_cast<int>(value);
}

// Each part is stored before the next is read: "1.99999999999.3" leaves major at 1 and the other
// two at 0.
void lf_readNumbers(Version& version, const std::smatch& match)
{
    try {
        version.major = std::stoi(match[1].str());
        version.minor = std::stoi(match[2].str());
        version.patch = std::stoi(match[3].str());
    } catch (const std::out_of_range&) {
    }
}

struct VersionPart {
    const char* name;
    int Version::*member;
};

// The order of the entries sets the reading order, and so which parts survive a failure.
constexpr VersionPart versionParts[]{
    {"major", &Version::major}, {"minor", &Version::minor}, {"patch", &Version::patch}};

void lf_readJson(Version& version, std::string_view text)
{
    // With exceptions switched off, invalid JSON yields a discarded value, which is not an object.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object())
        return;
    for (const auto& [name, member] : versionParts) {
        const auto value = lf_wholeNumber(json, name);
        if (!value)
            return;
        version.*member = *value;
    }
}

} // namespace

Version Version::fromText(std::string_view text)
{
    Version version;
    if (text.empty())
        return version;
    // Static, so the expression is built once, on the first non-empty text.
    static const std::regex pattern(R"((\d+).(\d+).(\d+))");
    // The match holds iterators into this string, so it must outlive lf_readNumbers.
    const std::string whole(text);
    if (std::smatch match; std::regex_match(whole, match, pattern)) {
        lf_readNumbers(version, match);
        return version;
    }
    lf_readJson(version, text);
    return version;
}

std::string Version::toString() const { return fmt::format("{}.{}.{}", major, minor, patch); }
