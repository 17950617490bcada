/*
 * Converts in two passes through one template: the first call to the platform function yields the
 * result's length, the second fills a string of that size. The two public functions differ only in
 * the string types, the platform function and the set of error texts they pass in. A failure in
 * either pass leaves as an exception, so no partial result is returned.
 */
#include "foundation/text_conversion.h"

#include "foundation/errors.h"
#include "platform/system/utf_conversion.h"

#include <cstdint>
#include <limits>
#include <stdexcept>

namespace {

struct DirectionTexts {
    int32_t direction;
    const char* invalidInput;
    const char* lengthFailed;
    const char* conversionFailed;
};

constexpr DirectionTexts toWide{
    win32::UTF8_TO_UTF16,
    "Invalid UTF-8 sequence found in input string.",
    "Cannot get result string length when converting from UTF-8 to UTF-16 "
    "(MultiByteToWideChar failed).",
    "Cannot convert from UTF-8 to UTF-16 (MultiByteToWideChar failed).",
};

constexpr DirectionTexts toUtf8{
    win32::UTF16_TO_UTF8,
    "Invalid UTF-16 sequence found in input string.",
    "Cannot get result string length when converting from UTF-16 to UTF-8 "
    "(WideCharToMultiByte failed).",
    "Cannot convert from UTF-16 to UTF-8 (WideCharToMultiByte failed).",
};

// The std::overflow_error is a std::runtime_error, so a handler for that type receives it too.
void lf_checkLength(std::size_t size)
{
    if (size > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
        throw std::overflow_error("Input string too long: size_t-length doesn't fit into int.");
}

[[noreturn]] void lf_fail(const DirectionTexts& texts, uint32_t errorCode, const char* stepText)
{
    // Invalid input gets its own text whichever pass finds it; other codes name the pass that
    // failed.
    const char* text = errorCode == ERROR_NO_UNICODE_TRANSLATION ? texts.invalidInput : stepText;
    throw win32::Utf8ConversionException(text, errorCode, texts.direction);
}

// Asks for the result's length, then converts into a result of that size.
template <typename Result, typename Input, typename Convert>
Result lf_convert(Input input, const DirectionTexts& texts, Convert convert)
{
    // Empty input must leave here, because a length of 0 counts as failure below.
    if (input.empty())
        return {};
    lf_checkLength(input.size());
    const UtfConversionResult counted = convert(input, {});
    if (counted.length == 0)
        lf_fail(texts, counted.errorCode, texts.lengthFailed);
    // The UTF-8 bytes C3 A9, for example, are counted as one UTF-16 unit, so the result holds one
    // element.
    Result result(static_cast<std::size_t>(counted.length), {});
    const UtfConversionResult converted = convert(input, result);
    if (converted.length == 0)
        lf_fail(texts, converted.errorCode, texts.conversionFailed);
    return result;
}

} // namespace

std::u16string gf_utf8ToWide(std::string_view utf8)
{
    return lf_convert<std::u16string>(utf8, toWide, gf_platformUtf8ToUtf16);
}

std::string gf_wideToUtf8(std::u16string_view wide)
{
    return lf_convert<std::string>(wide, toUtf8, gf_platformUtf16ToUtf8);
}
