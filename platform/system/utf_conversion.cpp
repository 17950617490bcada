#include "platform/system/utf_conversion.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace {

constexpr char32_t invalidCodePoint = 0xFFFFFFFF;

UtfConversionResult lf_failure(uint32_t errorCode) { return {0, errorCode}; }

bool lf_isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes the code point starting at position; advances position past it. Gives
// invalidCodePoint for a sequence that is not the shortest form of a scalar value.
char32_t lf_decodeUtf8(std::string_view input, std::size_t& position)
{
    const auto lead = static_cast<unsigned char>(input[position++]);
    if (lead < 0x80)
        return lead;
    int continuationCount = 0;
    char32_t codePoint = 0;
    // The allowed range of the second byte rules out overlong forms, encoded surrogates
    // (ED A0..BF) and code points above 0x10FFFF (F4 90..BF) in one test.
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuationCount = 1;
        codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        continuationCount = 2;
        codePoint = lead & 0x0F;
        if (lead == 0xE0)
            secondLow = 0xA0;
        if (lead == 0xED)
            secondHigh = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        continuationCount = 3;
        codePoint = lead & 0x07;
        if (lead == 0xF0)
            secondLow = 0x90;
        if (lead == 0xF4)
            secondHigh = 0x8F;
    } else {
        return invalidCodePoint;
    }
    for (int index = 0; index < continuationCount; ++index) {
        if (position >= input.size())
            return invalidCodePoint;
        const auto byte = static_cast<unsigned char>(input[position]);
        if (!lf_isContinuation(byte))
            return invalidCodePoint;
        if (index == 0 && (byte < secondLow || byte > secondHigh))
            return invalidCodePoint;
        codePoint = (codePoint << 6) | (byte & 0x3F);
        ++position;
    }
    return codePoint;
}

bool lf_isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool lf_isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Decodes the code point starting at position; advances position past it. Gives
// invalidCodePoint for a surrogate that is not part of a high-low pair.
char32_t lf_decodeUtf16(std::u16string_view input, std::size_t& position)
{
    const char16_t unit = input[position++];
    if (lf_isLowSurrogate(unit))
        return invalidCodePoint;
    if (!lf_isHighSurrogate(unit))
        return unit;
    if (position >= input.size() || !lf_isLowSurrogate(input[position]))
        return invalidCodePoint;
    const char16_t low = input[position++];
    return 0x10000 + ((static_cast<char32_t>(unit - 0xD800) << 10) | (low - 0xDC00));
}

// Writes the units of codePoint into units (room for 4); gives their number.
int lf_encode(char32_t codePoint, char16_t* units)
{
    if (codePoint < 0x10000) {
        units[0] = static_cast<char16_t>(codePoint);
        return 1;
    }
    const char32_t offset = codePoint - 0x10000;
    units[0] = static_cast<char16_t>(0xD800 + (offset >> 10));
    units[1] = static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
    return 2;
}

int lf_encode(char32_t codePoint, char* units)
{
    const auto unit = [](char32_t value) { return static_cast<char>(value); };
    if (codePoint < 0x80) {
        units[0] = unit(codePoint);
        return 1;
    }
    if (codePoint < 0x800) {
        units[0] = unit(0xC0 | (codePoint >> 6));
        units[1] = unit(0x80 | (codePoint & 0x3F));
        return 2;
    }
    if (codePoint < 0x10000) {
        units[0] = unit(0xE0 | (codePoint >> 12));
        units[1] = unit(0x80 | ((codePoint >> 6) & 0x3F));
        units[2] = unit(0x80 | (codePoint & 0x3F));
        return 3;
    }
    units[0] = unit(0xF0 | (codePoint >> 18));
    units[1] = unit(0x80 | ((codePoint >> 12) & 0x3F));
    units[2] = unit(0x80 | ((codePoint >> 6) & 0x3F));
    units[3] = unit(0x80 | (codePoint & 0x3F));
    return 4;
}

template <typename Input, typename Unit, typename Decode>
UtfConversionResult lf_convert(Input input, std::span<Unit> output, Decode decode)
{
    constexpr auto maxLength = static_cast<std::size_t>(std::numeric_limits<int32_t>::max());
    if (input.empty() || input.size() > maxLength)
        return lf_failure(ERROR_INVALID_PARAMETER);
    std::size_t length = 0;
    std::size_t position = 0;
    while (position < input.size()) {
        const char32_t codePoint = decode(input, position);
        if (codePoint == invalidCodePoint)
            return lf_failure(ERROR_NO_UNICODE_TRANSLATION);
        Unit units[4];
        const auto count = static_cast<std::size_t>(lf_encode(codePoint, units));
        if (!output.empty()) {
            if (length + count > output.size())
                return lf_failure(ERROR_INSUFFICIENT_BUFFER);
            std::copy_n(units, count, output.begin() + static_cast<std::ptrdiff_t>(length));
        }
        length += count;
    }
    // A valid input of up to 2^31 - 1 units can still give a longer UTF-8 result.
    if (length > maxLength)
        return lf_failure(ERROR_INVALID_PARAMETER);
    return {static_cast<int32_t>(length), 0};
}

} // namespace

UtfConversionResult gf_platformUtf8ToUtf16(std::string_view input, std::span<char16_t> output)
{
    return lf_convert(input, output, lf_decodeUtf8);
}

UtfConversionResult gf_platformUtf16ToUtf8(std::u16string_view input, std::span<char> output)
{
    return lf_convert(input, output, lf_decodeUtf16);
}
