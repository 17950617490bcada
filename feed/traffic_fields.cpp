/*
 * Cuts a comma-separated line into views and turns single views into numbers, keeping no state
 * between calls, so a caller can split once and read fields in any order while the text lives.
 */
#include "feed/traffic_fields.h"

#include <charconv>
#include <cmath>
#include <system_error>

void gf_splitTrafficFields(std::string_view text, std::vector<std::string_view>& fields)
{
    // One pass over the characters: the fields are short, so a search call per field would cost
    // more than it saves.
    fields.clear();
    const char* start = text.data();
    const char* const end = start + text.size();
    for (const char* c = start; c != end; ++c) {
        if (*c != ',')
            continue;
        fields.emplace_back(start, static_cast<std::size_t>(c - start));
        start = c + 1;
    }
    // "a,,b" gives "a", an empty field and "b", while "a," gives only "a".
    if (start != end)
        fields.emplace_back(start, static_cast<std::size_t>(end - start));
}

std::optional<double> gf_readNumberField(std::string_view field)
{
    double value = 0.0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    // from_chars accepts "inf" and "nan" without an error, so only the finite check turns them
    // away.
    if (error != std::errc() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<uint32_t> gf_readHexIdField(std::string_view field)
{
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc())
        return std::nullopt;
    return value;
}
