/*
 * Reads XML attributes as text, flag or number without ever failing, and saves documents by
 * building the whole text in memory before the file is touched. The readers share one lookup whose
 * empty result stands for a missing attribute.
 */
#include "foundation/xml_utils.h"

#include "foundation/log.h"
#include "platform/system/file_replace.h"

#include <charconv>
#include <sstream>

#include <fmt/format.h>

namespace {

namespace fs = std::filesystem;

pugi::xml_attribute lf_attribute(const pugi::xml_node& element, std::string_view name)
{
    for (const pugi::xml_attribute attribute : element.attributes()) {
        if (name == attribute.name())
            return attribute;
    }
    // An empty attribute handle has the value "", so callers need no test of their own.
    return {};
}

} // namespace

bool gf_writeXmlDocument(const pugi::xml_document& document, const fs::path& path)
{
    std::ostringstream text;
    document.save(text);
    return gf_platformReplaceFile(path, text.str());
}

std::string gf_attributeText(const pugi::xml_node& element, std::string_view name)
{
    return lf_attribute(element, name).value();
}

bool gf_attributeBool(const pugi::xml_node& element, std::string_view name)
{
    // For a missing or empty value this is the terminating zero character, which matches none of
    // the letters.
    const char first = lf_attribute(element, name).value()[0];
    return first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
}

double gf_attributeDouble(const pugi::xml_node& element, std::string_view name)
{
    std::string_view value = lf_attribute(element, name).value();
    // As the standard decimal reading does: leading white space and a plus sign are passed over.
    const std::size_t start = value.find_first_not_of(" \t\n\v\f\r");
    if (start == std::string_view::npos)
        return 0;
    value.remove_prefix(start);
    // std::from_chars takes no plus sign, so one is dropped, but not before another sign: "+-5"
    // must stay unreadable and give 0, not -5.
    if (value.size() > 1 && value[0] == '+' && value[1] != '-' && value[1] != '+')
        value.remove_prefix(1);
    double number = 0;
    const std::from_chars_result read =
        std::from_chars(value.data(), value.data() + value.size(), number);
    // Text after the number is no error ("12.5 m" gives 12.5), while a number out of range such as
    // "1e999" gives 0.
    return read.ec == std::errc{} ? number : 0;
}

bool gf_saveXmlDocument(const pugi::xml_document& document, const fs::path& path)
{
    if (gf_writeXmlDocument(document, path)) {
        gf_log(fmt::format("\"{}\" saved", path.string()));
        return true;
    }
    gf_log(fmt::format("could not save to \"{}\"", path.string()));
    return false;
}
