/*
 * Checks conversion between UTF-8 and UTF-16 on two levels. The text functions return whole
 * strings and throw on bad input, while the platform functions fill a caller's buffer and report a
 * length and an error code. Valid samples are converted in both directions from one table; invalid
 * ones go through expectInvalid, which compares the code, direction and message of the exception.
 * Input too long for a 32-bit length is a separate kind of error with its own type.
 */
#include "foundation/errors.h"
#include "foundation/text_conversion.h"
#include "platform/system/utf_conversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

// Both sides are string objects, not pointers, so that a sample can hold a NUL in the middle.
struct ValidCase {
    std::string utf8;
    std::u16string utf16;
};

TEST(TextConversion, ValidTextsConvertBothWays)
{
    // The samples sit on the edges where the encoded length changes: U+0080 and U+07FF take two
    // bytes, U+0800 and U+FFFF three, U+10000 and U+10FFFF four. U+D7FF and U+E000 enclose the
    // surrogate range. U+1D11E also appears as its two units: less 0x10000 it is 0xD11E, whose
    // upper ten bits 0x34 give D834 and lower ten 0x11E give DD1E.
    const ValidCase cases[] = {
        {"", u""},
        {"plain ascii", u"plain ascii"},
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"\xC2\x80", u"\u0080"},
        {"\xDF\xBF", u"\u07FF"},
        {"\xE0\xA0\x80", u"\u0800"},
        {"caf\xC3\xA9 \xE2\x82\xAC", u"caf\u00E9 \u20AC"},
        {"\xED\x9F\xBF", u"\uD7FF"},
        {"\xEE\x80\x80", u"\uE000"},
        {"\xEF\xBF\xBF", u"\uFFFF"},
        {"\xF0\x90\x80\x80", u"\U00010000"},
        {"clef \xF0\x9D\x84\x9E!", u"clef \U0001D11E!"},
        {"\xF0\x9D\x84\x9E", {char16_t(0xD834), char16_t(0xDD1E)}},
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gf_utf8ToWide(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(gf_wideToUtf8(c.utf16), c.utf8) << c.utf8;
    }
}

// Works for either direction, as the converter and its input type are template parameters. An
// exception of another type is not caught here, and the test framework reports it as a failure.
template <typename Convert, typename Input>
void expectInvalid(Convert convert, const Input& input, int32_t direction, const char* text,
                   const std::string& label)
{
    try {
        convert(input);
        ADD_FAILURE() << "no exception for " << label;
    } catch (const win32::Utf8ConversionException& error) {
        EXPECT_EQ(error.errorCode, ERROR_NO_UNICODE_TRANSLATION) << label;
        EXPECT_EQ(error.direction, direction) << label;
        EXPECT_STREQ(error.what(), text) << label;
    }
}

TEST(TextConversion, InvalidUtf8IsRejected)
{
    // Invalid input must raise an error and not be patched with replacement characters. None of
    // the samples contains a zero byte, so plain pointers carry them in full.
    const char* const cases[] = {
        "\xC0\x80",             // overlong NUL
        "\xC1\xBF",             // overlong two bytes
        "\xE0\x80\x80",         // overlong three bytes
        "\xE0\x9F\xBF",         // overlong U+07FF
        "\xF0\x8F\xBF\xBF",     // overlong U+FFFF
        "\xED\xA0\x80",         // encoded high surrogate
        "\xED\xBF\xBF",         // encoded low surrogate
        "\xED\xA0\xBD\xED\xB8\x80", // an encoded surrogate pair (CESU-8)
        "\xF4\x90\x80\x80",     // above U+10FFFF
        "\xF5\x80\x80\x80",     // invalid lead byte
        "\xFF",                 // invalid byte
        "\x80",                 // lone continuation byte
        "ok\xC3",               // truncated two-byte sequence at the end
        "\xE2\x82",             // truncated three-byte sequence
        "\xF0\x9D\x84",         // truncated four-byte sequence
        "\xC3\x41",             // lead byte without its continuation
        "\xE2\x82\x41",         // three-byte sequence broken in the middle
    };
    for (const char* input : cases)
        expectInvalid(gf_utf8ToWide, std::string(input), win32::UTF8_TO_UTF16,
                      "Invalid UTF-8 sequence found in input string.", input);
}

TEST(TextConversion, UnpairedUtf16SurrogatesAreRejected)
{
    // High and low units without a partner, at the end, alone or before a letter, then a pair in
    // the wrong order. In the last sample the second and third units form a valid pair, but the
    // extra high unit in front still makes the text invalid.
    const std::u16string cases[] = {
        {char16_t(0xD800)},
        {char16_t(0xDC00)},
        {u'a', char16_t(0xDBFF)},
        {char16_t(0xD800), u'a'},
        {char16_t(0xDC00), char16_t(0xD800)},
        {char16_t(0xD800), char16_t(0xD800), char16_t(0xDC00)},
    };
    // The samples are labelled by number, since broken UTF-16 cannot be turned into a readable
    // label.
    int index = 0;
    for (const auto& input : cases)
        expectInvalid(gf_wideToUtf8, input, win32::UTF16_TO_UTF8,
                      "Invalid UTF-16 sequence found in input string.",
                      "case " + std::to_string(index++));
}

TEST(TextConversion, TooLongInputIsAnOverflow)
{
    // The length is refused before any unit is read, so a view over a small buffer serves.
    const std::size_t tooLong = static_cast<std::size_t>(std::numeric_limits<int32_t>::max()) + 1;
    const char bytes[1] = {'a'};
    const char16_t units[1] = {u'a'};
    // The length is 2147483648, one more than int32_t can hold. Both directions refuse it with the
    // same text and with std::overflow_error, so a handler for conversion errors alone would not
    // catch it.
    const char* const text = "Input string too long: size_t-length doesn't fit into int.";
    try {
        gf_utf8ToWide(std::string_view(bytes, tooLong));
        ADD_FAILURE() << "no overflow";
    } catch (const std::overflow_error& error) {
        EXPECT_STREQ(error.what(), text);
    }
    try {
        gf_wideToUtf8(std::u16string_view(units, tooLong));
        ADD_FAILURE() << "no overflow";
    } catch (const std::overflow_error& error) {
        EXPECT_STREQ(error.what(), text);
    }
}

TEST(PlatformUtfConversion, CountsConvertsAndReportsItsErrors)
{
    // Two characters: the first takes three bytes and one unit, the second four bytes and two
    // units. That makes 7 bytes against 3 units, the lengths expected below.
    const std::string euro = "\xE2\x82\xAC\xF0\x9D\x84\x9E";
    // An empty output buffer asks for the length needed, without writing anything.
    EXPECT_EQ(gf_platformUtf8ToUtf16(euro, {}).length, 3);
    // One unit short of the three needed. The call reports length 0 with an error, not the part
    // that would have fitted.
    char16_t small[2];
    const auto noRoom = gf_platformUtf8ToUtf16(euro, small);
    EXPECT_EQ(noRoom.length, 0);
    EXPECT_EQ(noRoom.errorCode, ERROR_INSUFFICIENT_BUFFER);
    // Empty input is an error on this level, whereas the text functions turn an empty string into
    // an empty string.
    const auto empty = gf_platformUtf16ToUtf8({}, {});
    EXPECT_EQ(empty.length, 0);
    EXPECT_EQ(empty.errorCode, ERROR_INVALID_PARAMETER);
    // Exactly the seven bytes needed: no terminator is counted, so the string below is built with
    // an explicit length.
    char bytes[7];
    const auto converted = gf_platformUtf16ToUtf8(u"\u20AC\U0001D11E", bytes);
    EXPECT_EQ(converted.length, 7);
    EXPECT_EQ(std::string(bytes, 7), euro);
}

} // namespace
