#include "feed/traffic_fields.h"

#include <charconv>
#include <cmath>
#include <system_error>

void gf_splitTrafficFields(std::string_view text, std::vector<std::string_view>& fields)
{
    fields.clear();
    std::size_t start = 0;
    for (std::size_t comma = text.find(','); comma != std::string_view::npos;
         comma = text.find(',', start)) {
        fields.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    if (start < text.size())
        fields.push_back(text.substr(start));
}

std::optional<double> gf_readNumberField(std::string_view field)
{
    double value = 0.0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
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
