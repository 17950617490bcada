/*
 * Turns a readable database XML into its scrambled form and packs it into a zip archive with one
 * entry. gf_writeDbaseArchive drives the whole path: it reads the source file, passes the text
 * through gf_makeDbaseText and hands the result to gf_writeSingleEntryZip. The scrambling is
 * table-driven, so storedCodes alone decides which attributes are changed. No state outlives a
 * call, and a failure ends the work with an exception.
 */
#include "refdata/dbase_maker.h"

#include <array>
#include <exception>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <pugixml.hpp>
#include <zip.h>

#include "foundation/text_utils.h"
#include "refdata/code_scrambling.h"

namespace {

using Scrambler = std::string (*)(std::string_view);

// Where the database file holds stored codes, and how each is stored.
struct StoredCodes {
    const char* section;
    const char* element;
    const char* attribute;
    // True when the attribute holds several codes, which are scrambled one by one with the commas
    // kept between them.
    bool commaList;
    Scrambler scramble;
};

// Rows sharing a section, such as the four of dbase, each treat another attribute. An attribute
// may have one row at most, since a second would scramble text that is already scrambled.
constexpr std::array<StoredCodes, 15> storedCodes{{
    {"aircrafts", "aircraft", "types", true, gf_scrambleType},
    {"high_performance", "hpf", "types", true, gf_scrambleType},
    {"heavy", "hvy", "types", true, gf_scrambleType},
    {"large", "lar", "types", true, gf_scrambleType},
    {"buzjet", "bzj", "types", true, gf_scrambleType},
    {"rotorcraft", "rot", "types", true, gf_scrambleType},
    {"cargo_types", "cargo_type", "types", true, gf_scrambleType},
    {"similar_types", "similar", "types", true, gf_scrambleType},
    {"ICAO_airlines", "ICAO", "codes", true, gf_scrambleAirline},
    {"cargo_operators", "ICAO", "codes", true, gf_scrambleAirline},
    {"wingspans", "wingspan", "type", false, gf_scrambleType},
    {"dbase", "db", "reg", false, gf_scrambleRegcode},
    {"dbase", "db", "airl", false, gf_scrambleAirline},
    {"dbase", "db", "opr", false, gf_scrambleAirline},
    {"dbase", "db", "type", false, gf_scrambleType},
}};

std::string lf_storedValue(const StoredCodes& codes, std::string_view plain)
{
    if (!codes.commaList)
        return codes.scramble(gf_trim(plain));
    std::vector<std::string> entries = gf_splitComma(plain);
    for (std::string& entry : entries)
        entry = codes.scramble(entry);
    return fmt::format("{}", fmt::join(entries, ","));
}

void lf_storeCodes(pugi::xml_document& document, const StoredCodes& codes)
{
    for (pugi::xml_node section : document.children(codes.section))
        for (pugi::xml_node element : section.children(codes.element)) {
            pugi::xml_attribute attribute = element.attribute(codes.attribute);
            if (!attribute)
                continue;
            try {
                attribute.set_value(lf_storedValue(codes, attribute.value()).c_str());
            } catch (const std::invalid_argument& failure) {
                // Adds the place in the document to the scrambler's message, so that the bad code
                // can be found in a large source.
                throw std::runtime_error(fmt::format("section {} element {} attribute {}: {}",
                                                     codes.section, codes.element, codes.attribute,
                                                     failure.what()));
            }
        }
}

struct ZipDiscard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

} // namespace

std::string gf_makeDbaseText(std::string_view sourceText)
{
    pugi::xml_document document;
    // parse_declaration keeps the source's own XML declaration as a node, which parse_default
    // alone would drop, so that save writes it back instead of a standard one.
    const pugi::xml_parse_result result = document.load_buffer(
        sourceText.data(), sourceText.size(), pugi::parse_default | pugi::parse_declaration);
    if (!result)
        throw std::runtime_error(
            fmt::format("database source not read because of {}", result.description()));
    for (const StoredCodes& codes : storedCodes)
        lf_storeCodes(document, codes);
    std::ostringstream text;
    document.save(text, "  ");
    return text.str();
}

void gf_writeSingleEntryZip(const std::filesystem::path& archive, std::string_view entryName,
                            std::string_view content)
{
    if (archive.has_parent_path())
        std::filesystem::create_directories(archive.parent_path());
    int error = 0;
    // ZIP_TRUNCATE drops the entries of an archive already at this path. The file is written by
    // zip_close, so a throw before it discards the pending changes.
    std::unique_ptr<zip_t, ZipDiscard> zip(
        zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error));
    if (!zip)
        throw std::runtime_error(
            fmt::format("cannot create \"{}\" (libzip error {})", archive.string(), error));
    // The archive reads the content at zip_close, before this function returns.
    zip_source_t* source = zip_source_buffer(zip.get(), content.data(), content.size(), 0);
    if (!source)
        throw std::runtime_error(
            fmt::format("cannot make a zip source: {}", zip_strerror(zip.get())));
    if (zip_file_add(zip.get(), std::string(entryName).c_str(), source,
                     ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
        // Ownership of the source passes to the archive only when zip_file_add succeeds; after a
        // failure it must be freed here.
        zip_source_free(source);
        throw std::runtime_error(
            fmt::format("cannot add \"{}\": {}", entryName, zip_strerror(zip.get())));
    }
    if (zip_close(zip.get()) < 0)
        throw std::runtime_error(
            fmt::format("cannot write \"{}\": {}", archive.string(), zip_strerror(zip.get())));
    // A successful zip_close has freed the archive, so the pointer is given up without
    // zip_discard, which would free it a second time. After a failed close the archive still
    // exists and the deleter frees it.
    zip.release();
}

void gf_writeDbaseArchive(const std::filesystem::path& source, const std::filesystem::path& archive)
{
    std::ifstream in(source, std::ios::binary);
    if (!in)
        throw std::runtime_error(fmt::format("cannot open \"{}\"", source.string()));
    std::ostringstream sourceText;
    sourceText << in.rdbuf();
    gf_writeSingleEntryZip(archive, "dbase.xml", gf_makeDbaseText(sourceText.str()));
}
