/*
 * Gives stateless helpers that take text and return new text, fields or a comparison result;
 * gf_normalizeCommaList alone changes its argument. The split functions share one loop, which
 * trims each field through gf_trim, and differ in separator and container. gf_normalizeCommaList
 * is built on them by splitting and joining again.
 */
#include "foundation/text_utils.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include <fmt/format.h>

namespace {

constexpr std::string_view blankSet{" \t\n\r"};

// Fields taken as a line reader takes lines, with the separator as the line end.
template <typename Container>
void lf_splitInto(std::string_view text, char separator, Container& fields)
{
    std::size_t start = 0;
    // For "a,,b," start goes 0, 2, 3, 5 and the fields are "a", "" and "b". At 5 the text is used
    // up, so the last comma adds no field.
    while (start < text.size()) {
        // Without a further separator find gives npos; min turns that into the text's end, which
        // closes the last field and stops the loop.
        const std::size_t end = std::min(text.find(separator, start), text.size());
        fields.push_back(gf_trim(text.substr(start, end - start)));
        start = end + 1;
    }
}

} // namespace

std::string gf_trim(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(blankSet);
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(blankSet);
    return std::string(text.substr(first, last - first + 1));
}

std::vector<std::string> gf_splitSemicolon(std::string_view text)
{
    std::vector<std::string> fields;
    // Only room set aside in advance; more fields than this are still taken.
    fields.reserve(16);
    lf_splitInto(text, ';', fields);
    return fields;
}

std::vector<std::string> gf_splitComma(std::string_view text)
{
    std::vector<std::string> fields;
    fields.reserve(24);
    lf_splitInto(text, ',', fields);
    return fields;
}

std::list<std::string> gf_splitCommaList(std::string_view text)
{
    std::list<std::string> fields;
    lf_splitInto(text, ',', fields);
    return fields;
}

std::list<std::string> gf_splitCommaUnique(std::string_view text)
{
    std::list<std::string> fields;
    lf_splitInto(text, ',', fields);
    // unique removes only equal neighbours, so the sort has to come first. "b, a,b" becomes "a",
    // "b"; an empty field is kept and sorts to the front.
    fields.sort();
    fields.unique();
    return fields;
}

void gf_normalizeCommaList(std::string& text)
{
    // This shortcut also keeps a trailing comma: "a,b," stays as it is, while "a, b," becomes
    // "a,b". Blanks inside an item survive, so "a b, c" gives "a b,c".
    if (text.find_first_of(blankSet) == std::string::npos)
        return;
    const std::vector<std::string> fields = gf_splitComma(text);
    text = fmt::format("{}", fmt::join(fields, ","));
}

std::pair<std::string, std::string> gf_splitAtColon(std::string_view text)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return {std::string(text), {}};
    // "a:b" gives "a" and "b", but "a:b:c" gives "a" and an empty second part. Neither part is
    // trimmed.
    const std::string_view rest = text.substr(colon + 1);
    if (rest.find(':') != std::string_view::npos)
        return {std::string(text.substr(0, colon)), {}};
    return {std::string(text.substr(0, colon)), std::string(rest)};
}

std::string gf_quotedText(std::string_view text)
{
    const std::size_t first = text.find('"');
    if (first == std::string_view::npos)
        return std::string(text);
    const std::size_t second = text.find('"', first + 1);
    if (second == std::string_view::npos)
        return {};
    return std::string(text.substr(first + 1, second - first - 1));
}

// Bytes outside a to z stay unchanged, so multi-byte UTF-8 characters come through intact,
// whatever the locale.
std::string gf_upperAscii(std::string text)
{
    for (char& character : text) {
        if (character >= 'a' && character <= 'z')
            character = static_cast<char>(character - 'a' + 'A');
    }
    return text;
}

bool gf_equalsUpper(std::string_view reference, std::string_view text)
{
    // Needed before std::equal, which takes no end for the reference and would read past it if the
    // text were longer.
    if (reference.size() != text.size())
        return false;
    // Only the text is upper-cased; a lower-case letter in the reference can therefore never
    // match.
    const auto upperEquals = [](char textChar, char referenceChar) {
        const bool lower = textChar >= 'a' && textChar <= 'z';
        return (lower ? static_cast<char>(textChar - 'a' + 'A') : textChar) == referenceChar;
    };
    return std::equal(text.begin(), text.end(), reference.begin(), upperEquals);
}

bool gf_equalsStarred(std::string_view base, std::string_view text)
{
    // The size test makes the star the only addition: "AB" matches "AB*" but not "AB1*".
    return text.size() == base.size() + 1 && text.starts_with(base) && text.back() == '*';
}

std::string gf_numberText(float value)
{
    float wholePart = 0;
    // The value is judged before rounding: 2 gives "2", but 2.96 has a fraction and gives "3.0".
    if (std::modf(value, &wholePart) == 0)
        return fmt::format("{:.0f}", value);
    return fmt::format("{:.1F}", value);
}

std::string gf_positionText(double latitude, double longitude)
{
    return fmt::format("{:.6f},{:.6f}", latitude, longitude);
}

std::string gf_banner(int width, int extra, bool lineEndBefore, bool lineEndAfter,
                      std::string_view text)
{
    int lineWidth = width + extra;
    // An even width splits into two equal sides.
    if (lineWidth % 2 != 0)
        ++lineWidth;
    std::string banner = lineEndBefore ? "\n" : "";
    // A negative width gives no stars rather than a huge count.
    const auto stars = [](int count) {
        return std::string(static_cast<std::size_t>(std::max(count, 0)), '*');
    };
    if (text.empty()) {
        banner += stars(lineWidth);
    } else if (static_cast<std::size_t>(std::max(lineWidth, 0)) > text.size() + 2) {
        // The sides do not depend on the text's length. Width 20 and extra 1 make 22, so each side
        // has 10 stars, and "AB" with its two blanks brings the line to 24 characters.
        const std::string side = stars(lineWidth / 2 - 1);
        banner += fmt::format("{} {} {}", side, text, side);
    } else {
        // The assignment replaces the line end put in front; the one after is still added below.
        banner = text;
    }
    if (lineEndAfter)
        banner += "\n";
    return banner;
}
