/*
 * Fills the global reference tables from an XML file that the caller's fetch function puts at a
 * fixed path. Each read starts by emptying the tables, then fetches, parses, and runs the section
 * readers in a fixed order, since some of them check their entries against tables filled before.
 * Type, airline and registration codes are decoded on the way in, so the tables filled from them
 * hold plain text. Failures leave as exceptions, and once parsing has begun they also empty the
 * tables again.
 */
#include "refdata/dbase.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <string_view>
#include <system_error>

#include <fmt/format.h>
#include <pugixml.hpp>

#include "foundation/errors.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/geometry.h"
#include "foundation/log.h"
#include "foundation/text_utils.h"
#include "foundation/xml_utils.h"
#include "refdata/code_scrambling.h"
#include "refdata/dbase_queries.h"

Dbase dbase;

namespace {

// A read after a failed one starts from empty tables, so no entry is doubled.
void lf_clearDbase() { dbase = Dbase{}; }

// Each matching element may carry a comma-separated list, and the entries of all of them are
// merged into one set, which drops duplicates. Entries are stored as they stand in the file;
// decoding is left to the callers.
void lf_readXmlListSection(const pugi::xml_document& document, std::string_view section,
                           TextSet& target, std::string_view element, std::string_view attribute)
{
    // The child iterator keeps the name's pointer, so the name outlives the loop.
    const std::string sectionName(section);
    const std::string elementName(element);
    for (const pugi::xml_node child :
         document.child(sectionName.c_str()).children(elementName.c_str()))
        for (std::string& entry : gf_splitComma(gf_attributeText(child, attribute)))
            target.insert(std::move(entry));
    // The check looks at the whole target, so it only detects a missing or empty section if the
    // caller passes a set that was empty before.
    if (target.empty())
        throw vtm::UserErrorException(61, fmt::format("In an xml file section {} {} {} is empty ",
                                                      section, element, attribute));
}

// The stored codes are gathered in a local set first, so the empty-section check runs before any
// decoding. A stored code of one character makes gf_decryptType throw, which ends the whole read.
void lf_readTypeListSection(const pugi::xml_document& document, std::string_view section,
                            TextSet& target, std::string_view element)
{
    TextSet stored;
    lf_readXmlListSection(document, section, stored, element, "types");
    for (const std::string& entry : stored)
        target.insert(gf_decryptType(entry));
}

void lf_readAirlineListSection(const pugi::xml_document& document, std::string_view section,
                               TextSet& target)
{
    TextSet stored;
    lf_readXmlListSection(document, section, stored, "ICAO", "codes");
    // Stored codes of three characters pass through unchanged with a logged warning; a length
    // other than 0, 3 or 6 throws and ends the read.
    for (const std::string& entry : stored)
        target.insert(gf_decryptAirline(entry));
}

// Unlike the list sections, an empty or absent section is accepted here. File order and repeated
// publishers are kept, and the texts are used without decoding.
void lf_readThirdPartySection(const pugi::xml_document& document, std::string_view section,
                              std::vector<ThirdPartyList>& target, std::string_view element)
{
    const std::string sectionName(section);
    const std::string elementName(element);
    for (const pugi::xml_node child :
         document.child(sectionName.c_str()).children(elementName.c_str()))
        target.push_back(
            {gf_attributeText(child, "pub"), gf_splitComma(gf_attributeText(child, "arpts"))});
}

void lf_readSimilarTypes(const pugi::xml_document& document)
{
    dbase.similar_types.reserve(64);
    for (const pugi::xml_node child : document.child("similar_types").children("similar")) {
        std::vector<std::string> group;
        for (const std::string& entry : gf_splitComma(gf_attributeText(child, "types")))
            group.push_back(gf_decryptType(entry));
        // Only the members within a group are sorted; the groups themselves stay in file order.
        std::sort(group.begin(), group.end());
        dbase.similar_types.push_back(std::move(group));
    }
    dbase.similar_types.shrink_to_fit();
}

void lf_readPublishers(const pugi::xml_document& document)
{
    dbase.publishers.reserve(640);
    std::vector<std::string> texts;
    for (const pugi::xml_node child : document.child("publishers").children("pub"))
        texts.push_back(gf_attributeText(child, "names"));
    // Sorting brings equal texts together, which std::unique needs to remove them all. Whole
    // attribute texts are compared before splitting, so "A,B" and "B,A" remain two publishers,
    // while a second "A,B" is dropped.
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    for (const std::string& text : texts)
        dbase.publishers.push_back(gf_splitComma(text));
    dbase.publishers.shrink_to_fit();
}

// Average half span per category; a category without any wing span takes the largest, so every
// category has a usable positive span.
void lf_averageWingspans()
{
    std::array<double, categoryCount> sums{};
    std::array<int, categoryCount> counts{};
    for (const auto& [type, halfSpan] : dbase.wingspans) {
        const auto index = static_cast<std::size_t>(gf_aircraftCategory(type));
        sums[index] += halfSpan;
        ++counts[index];
    }
    // Half spans of 0.016 and 0.018 NM in one category give 0.017. The count test also prevents a
    // division by zero for a category without entries.
    for (std::size_t index = 0; index < categoryCount; ++index)
        dbase.categoryHalfWingspans[index] =
            counts[index] > 0 ? sums[index] / counts[index] : dbase.maxHalfWingspan;
}

// Needs dbase.aircrafts to be filled already, because a type not found there is skipped with a
// warning.
void lf_readWingspans(const pugi::xml_document& document)
{
    bool accepted = false;
    for (const pugi::xml_node child : document.child("wingspans").children("wingspan")) {
        const std::string type = gf_decryptType(gf_attributeText(child, "type"));
        if (!dbase.aircrafts.contains(type)) {
            gf_logWarning(fmt::format("wingspan model {} is no valid model, skipped", type));
            continue;
        }
        // The file gives the full span in metres, the table holds half of it in nautical miles: 36
        // m becomes 36 * 0.5 / 1852, about 0.0097 NM.
        const double halfSpan = gf_attributeDouble(child, "meters") * 0.5 / metresPerNm;
        dbase.wingspans.try_emplace(type, halfSpan);
        dbase.maxHalfWingspan = std::max(dbase.maxHalfWingspan, halfSpan);
        accepted = true;
    }
    // With no accepted entry there is no largest span to fall back on, so the category values keep
    // their initial state.
    if (accepted)
        lf_averageWingspans();
}

// Maps a wrong type text to the correct one, both taken from the file without decoding. Only the
// correct side must be a known aircraft type, so dbase.aircrafts has to be read first. For a
// repeated wrong text the first mapping stays.
void lf_readFixes(const pugi::xml_document& document)
{
    const pugi::xml_node section = document.child("fixes");
    if (!section)
        return;
    for (const pugi::xml_node child : section.children("fx")) {
        const std::string wrong = gf_attributeText(child, "wro");
        const std::string correct = gf_attributeText(child, "cor");
        if (!dbase.aircrafts.contains(correct)) {
            gf_logWarning(
                fmt::format("wrong fix {}->{}, the latter is not a valid model", wrong, correct));
            continue;
        }
        if (!dbase.fixes.try_emplace(wrong, correct).second)
            gf_logWarning(fmt::format("wrong part of fix: \"{}\", already exists, skipped", wrong));
    }
    gf_log(fmt::format("   {} fixes", dbase.fixes.size()));
}

void lf_readRecords(const pugi::xml_document& document)
{
    dbase.dbase.clear();
    for (const pugi::xml_node child : document.child("dbase").children("db")) {
        std::string registration = gf_decryptRegcode(gf_attributeText(child, "reg"));
        // The decoding routines throw on a code of impossible length, so a single broken record
        // ends the whole read instead of being skipped. Empty airline, operator or type codes are
        // accepted and stay empty.
        DbaseRecord record{gf_decryptAirline(gf_attributeText(child, "airl")),
                           gf_decryptType(gf_attributeText(child, "type")),
                           gf_decryptAirline(gf_attributeText(child, "opr")),
                           gf_attributeBool(child, "cargo")};
        // The first record of a registration wins; a later one is dropped with a warning. The key
        // is copied rather than moved because the warning still needs it.
        const auto [where, inserted] = dbase.dbase.try_emplace(registration, std::move(record));
        if (!inserted)
            gf_logWarning(fmt::format("regcode {} already exists", registration));
    }
    gf_log(fmt::format("{} dbase records read", dbase.dbase.size()));
}

// The aircraft list must come before the wingspans and the fixes: both look types up in it, and
// with an empty list they would reject every entry.
void lf_readDocument(const pugi::xml_document& document, const std::filesystem::path& path)
{
    lf_readTypeListSection(document, "aircrafts", dbase.aircrafts, "aircraft");
    lf_readTypeListSection(document, "high_performance", dbase.high_performance, "hpf");
    lf_readTypeListSection(document, "heavy", dbase.heavy, "hvy");
    lf_readTypeListSection(document, "large", dbase.large, "lar");
    lf_readTypeListSection(document, "buzjet", dbase.buzjet, "bzj");
    lf_readTypeListSection(document, "rotorcraft", dbase.rotorcraft, "rot");
    lf_readTypeListSection(document, "cargo_types", dbase.cargo_types, "cargo_type");
    lf_readSimilarTypes(document);
    lf_readAirlineListSection(document, "ICAO_airlines", dbase.ICAO_airlines);
    lf_readAirlineListSection(document, "cargo_operators", dbase.cargo_operators);
    try {
        lf_readPublishers(document);
    } catch (const std::exception& failure) {
        throw vtm::SysErrorException(299,
                                     fmt::format("exception {} in reading publishers from \"{}\"",
                                                 failure.what(), path.string()));
    }
    // Whatever goes wrong in this section, such as a one-character type code, is reported as error
    // 288 with the file's path. Sections read outside such a block pass their exceptions on
    // unchanged.
    try {
        lf_readWingspans(document);
    } catch (const std::exception& failure) {
        throw vtm::SysErrorException(288,
                                     fmt::format("exception {} in reading wingspans from \"{}\"",
                                                 failure.what(), path.string()));
    }
    lf_readFixes(document);
    lf_readXmlListSection(document, "PVT_fixes", dbase.PVT_fixes, "fx", "types");
    gf_log(fmt::format("   {} PVT fixes", dbase.PVT_fixes.size()));
    lf_readXmlListSection(document, "simaddons20", dbase.simaddons20, "simaddon20", "arpts");
    // The reserved sizes are only estimates and limit nothing. They are requested on every read,
    // since lf_clearDbase replaces the whole object.
    dbase.thirdparties20.reserve(600);
    lf_readThirdPartySection(document, "thirdparties20", dbase.thirdparties20, "thirdpartie20");
    dbase.thirdparties24.reserve(300);
    lf_readThirdPartySection(document, "thirdparties24", dbase.thirdparties24, "thirdpartie24");
    lf_readRecords(document);
}

} // namespace

std::filesystem::path gf_dbaseFilePath() { return paths::input / "temp2.xml"; }

bool gf_readDbase(const DbaseFetch& fetch)
{
    // Clearing comes before the fetch, so a failed download leaves empty tables, not those of the
    // previous read.
    lf_clearDbase();
    const std::filesystem::path path = gf_dbaseFilePath();
    // The fetch gets the target path and must have written the file there when it returns true.
    // This throw lies outside the try block, so a file left by a failed fetch is not removed here.
    if (!fetch(path))
        throw vtm::SysErrorException(23, "data base could not be read from on-line?");
    // The file is only read once and holds the codes in their stored form: it goes whatever the
    // read's outcome, and no half-read tables stay behind for the parts that read them.
    try {
        pugi::xml_document document;
        const pugi::xml_parse_result result = document.load_file(path.c_str());
        if (!result)
            throw vtm::UserErrorException(60, fmt::format("\"{}\" not read because of {}",
                                                          path.string(), result.description()));
        lf_readDocument(document, path);
    } catch (...) {
        lf_clearDbase();
        // The overload with an error code does not throw on a failed removal, so the exception
        // being handled reaches the caller.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        throw;
    }
    gf_removeIfExists(path);
    // Failures are reported by exception only; a normal return is always true.
    return true;
}
