/*
 * Checks the text helpers with inputs and the exact outputs expected of them, from trimming and
 * splitting to number formatting and banners. Most tests loop over a table and print the failing
 * input, so a new case is one more row. The tests share no state and need no order. Many rows sit
 * at the edges, such as empty text, a lone separator or a text too long for its banner.
 */
#include "foundation/text_utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <list>
#include <string>
#include <vector>

namespace {

using Fields = std::vector<std::string>;

TEST(TextUtils, TrimRemovesOnlyTheFourBlanks)
{
    // Vertical tab and form feed do not count as blanks, and blanks inside the text stay.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {" \t\r\n", ""},
        {"  a b  ", "a b"},
        {"\r\n\tx\t\r\n", "x"},
        {"\va\f", "\va\f"},
        {"x", "x"},
    };
    for (const auto& [text, trimmed] : cases)
        EXPECT_EQ(gf_trim(text), trimmed) << text;
}

TEST(TextUtils, SplittingTakesFieldsAsALineReaderTakesLines)
{
    // A separator ends a field rather than starting one, so "a;;b;" gives three fields, not four.
    // Trimming comes after the cut: " " is still one field, now empty, while "" has none.
    const std::pair<std::string, Fields> semicolonCases[] = {
        {"", {}},
        {"a;;b;", {"a", "", "b"}},
        {";", {""}},
        {" a ; b\t;\r\nc ", {"a", "b", "c"}},
        {"only", {"only"}},
        {" ", {""}},
    };
    for (const auto& [text, fields] : semicolonCases)
        EXPECT_EQ(gf_splitSemicolon(text), fields) << text;

    const std::pair<std::string, Fields> commaCases[] = {
        {"", {}},
        {"A320 , B738,  E190 ", {"A320", "B738", "E190"}},
        {"a,,b,", {"a", "", "b"}},
        {"a;b", {"a;b"}},
    };
    for (const auto& [text, fields] : commaCases)
        EXPECT_EQ(gf_splitComma(text), fields) << text;
}

TEST(TextUtils, UniqueCommaSplitIsSortedWithoutRepeats)
{
    EXPECT_EQ(gf_splitCommaUnique("b, a ,b"), (std::list<std::string>{"a", "b"}));
    // The order is by byte value: the empty field comes first, then "B" (66) before "a" (97). Case
    // also counts when repeats are dropped.
    EXPECT_EQ(gf_splitCommaUnique("b,a,,B"), (std::list<std::string>{"", "B", "a", "b"}));
    EXPECT_TRUE(gf_splitCommaUnique("").empty());
}

TEST(TextUtils, NormalizingACommaListRemovesBlanksAndATrailingComma)
{
    const std::pair<std::string, std::string> cases[] = {
        {"a,b,,c,", "a,b,,c,"},     // no blank: unchanged, trailing comma too
        {"a, b,", "a,b"},
        {" a ,, b\t", "a,,b"},
        {"a,\r\n", "a,"},         // blanks after the last comma are an (empty) field
        {" ", ""},
    };
    for (const auto& [text, normalized] : cases) {
        // The helper changes its argument in place, and the table is const, so each row is copied
        // first.
        std::string changed = text;
        gf_normalizeCommaList(changed);
        EXPECT_EQ(changed, normalized) << text;
    }
}

TEST(TextUtils, SplitAtColon)
{
    using Parts = std::pair<std::string, std::string>;
    // A second colon empties the second part: "a:b:c" gives "a" and "", not "b:c".
    const std::pair<std::string, Parts> cases[] = {
        {"BAW123:ABC", {"BAW123", "ABC"}},
        {"BAW123", {"BAW123", ""}},
        {"a:b:c", {"a", ""}},
        {"a:", {"a", ""}},
        {":b", {"", "b"}},
        {"", {"", ""}},
    };
    for (const auto& [text, parts] : cases)
        EXPECT_EQ(gf_splitAtColon(text), parts) << text;
}

TEST(TextUtils, QuotedText)
{
    // Without a quote the text comes back whole, with a single one the result is empty, and
    // otherwise it is what lies between the first two.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {" \"Airbus A320 Neo\"", "Airbus A320 Neo"},
        {"no quotes", "no quotes"},
        {"one \" quote", ""},
        {"ends with\"", ""},
        {"\"\"", ""},
        {"x\"first\" and \"second\"", "first"},
    };
    for (const auto& [text, quoted] : cases)
        EXPECT_EQ(gf_quotedText(text), quoted) << text;
}

TEST(TextUtils, Comparisons)
{
    EXPECT_TRUE(gf_equalsUpper(".XML", ".xml"));
    EXPECT_TRUE(gf_equalsUpper(".XML", ".XmL"));
    EXPECT_FALSE(gf_equalsUpper(".xml", ".xml"));  // the reference is upper case already
    EXPECT_FALSE(gf_equalsUpper(".XML", ".xmlx"));
    EXPECT_FALSE(gf_equalsUpper(".TXT", ".XML"));
    EXPECT_TRUE(gf_equalsUpper("\xC3\xA9", "\xC3\xA9"));  // other bytes unchanged
    EXPECT_TRUE(gf_equalsUpper("", ""));

    // The second text must be the first plus exactly one star.
    EXPECT_TRUE(gf_equalsStarred("ABC", "ABC*"));
    EXPECT_FALSE(gf_equalsStarred("ABC", "ABC"));
    EXPECT_FALSE(gf_equalsStarred("ABC", "ABD*"));
    EXPECT_FALSE(gf_equalsStarred("ABC", "ABC**"));
    EXPECT_TRUE(gf_equalsStarred("", "*"));
}

TEST(TextUtils, NumberAndPositionTexts)
{
    // Whether a number is whole is decided before rounding, so 9.96 gives "10.0" and not "10".
    // 2.25 is exact in binary, and the tie goes to the even digit: "2.2".
    const std::pair<float, std::string> cases[] = {
        {3.0f, "3"},   {0.0f, "0"},    {24.0f, "24"},  {2.25f, "2.2"}, {2.75f, "2.8"},
        {-0.5f, "-0.5"}, {1.5f, "1.5"}, {9.96f, "10.0"},
        {std::numeric_limits<float>::quiet_NaN(), "NAN"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(gf_numberText(value), text) << value;

    EXPECT_EQ(gf_positionText(51.5, -0.25), "51.500000,-0.250000");
    EXPECT_EQ(gf_positionText(-33.9461234567, 151.1772), "-33.946123,151.177200");
}

struct BannerCase {
    int width;
    int extra;
    bool before;
    bool after;
    const char* text;
    std::string banner;
};

TEST(TextUtils, Banner)
{
    // The width covers stars and the two blanks but not the text: width 10 with seven letters
    // gives (10 - 2) / 2 = 4 stars on each side, 17 characters in all. Without text, width and
    // extra add up (64 + 36 = 100 stars), and an odd 9 becomes 10. A text too long for the width
    // stands alone and loses the line break before it, but keeps the one after.
    const BannerCase cases[] = {
        {10, 0, true, true, "", "\n**********\n"},
        {10, 0, true, true, "ABCDEFGHI", "ABCDEFGHI\n"},
        {10, 0, true, false, "ABCDEFGHI", "ABCDEFGHI"},
        {10, 0, false, false, "ABCDEFG", "**** ABCDEFG ****"},
        {9, 0, false, false, "", "**********"},
        {64, 36, false, true, "", std::string(100, '*') + "\n"},
        {64, 0, true, false, "live traffic livery matching summary",
         "\n" + std::string(31, '*') + " live traffic livery matching summary " +
             std::string(31, '*')},
        {70, 0, true, false, "parameters",
         "\n" + std::string(34, '*') + " parameters " + std::string(34, '*')},
        {-3, 0, false, true, "", "\n"},
        {0, 0, false, false, "x", "x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gf_banner(c.width, c.extra, c.before, c.after, c.text), c.banner)
            << c.width << " " << c.text;
}

} // namespace
