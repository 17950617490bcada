/*
 * Checks the texts and fields that exceptions carry to the code catching them. One test compares
 * what() with a table of exact texts for user and system errors; the other throws a conversion
 * error, catches it through its base class and copies it.
 */
#include "foundation/errors.h"

#include <gtest/gtest.h>

namespace {

struct ErrorCase {
    bool user;
    int code;
    const char* message;
    const char* text;
};

TEST(ErrorTypes, TextsCarryTheirCodes)
{
    // Code 99 drops its number for user errors alone; as a system error it keeps the prefix.
    const ErrorCase cases[] = {
        {true, 150, "No install path", "150: No install path"},
        {true, 99, "Install the new version", "Install the new version"},
        {true, 0, "zero", "0: zero"},
        {true, -5, "negative", "-5: negative"},
        {true, 41, "", "41: "},
        {false, 40, "Failed to write file Log.txt", "sys error 40: Failed to write file Log.txt"},
        {false, 99, "not special", "sys error 99: not special"},
        {false, -1, "", "sys error -1: "},
    };
    for (const auto& c : cases) {
        // Copied into a std::string at once, because what() points into a temporary that dies with
        // this statement.
        const std::string text = c.user ? vtm::UserErrorException(c.code, c.message).what()
                                        : vtm::SysErrorException(c.code, c.message).what();
        EXPECT_EQ(text, c.text) << c.code << " " << c.message;
    }
}

TEST(ErrorTypes, ConversionErrorKeepsItsFieldsWhenCopied)
{
    try {
        throw win32::Utf8ConversionException("Invalid UTF-8 sequence found in input string.", 1113,
                                             win32::UTF8_TO_UTF16);
    } catch (const std::runtime_error& error) {
        const auto copy = dynamic_cast<const win32::Utf8ConversionException&>(error);
        EXPECT_STREQ(copy.what(), "Invalid UTF-8 sequence found in input string.");
        EXPECT_EQ(copy.errorCode, 1113u);
        EXPECT_EQ(copy.direction, 0);
    }
}

} // namespace
