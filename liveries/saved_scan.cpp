/*
 * Converts scannedLiveries to XML and back with pugixml, one "liv" element per livery.
 * lf_appendLiv and lf_liveryOf mirror each other, so an attribute renamed or added in one must
 * follow in the other. Folder priorities are not stored: they have done their work before the
 * save.
 */
#include "liveries/saved_scan.h"

#include "foundation/errors.h"
#include "foundation/log.h"
#include "foundation/xml_utils.h"
#include "liveries/livery.h"
#include "settings/settings_store.h"

#include <string>

#include <fmt/format.h>
#include <pugixml.hpp>

namespace {

void lf_appendLiv(pugi::xml_node liveries, const Livery& livery)
{
    auto liv = liveries.append_child("liv");
    liv.append_attribute("airl").set_value(livery.airline.c_str());
    liv.append_attribute("type").set_value(livery.type.c_str());
    // Written for cargo liveries only, so the reader has to take a missing attribute as false.
    if (livery.cargo)
        liv.append_attribute("cargo").set_value("true");
    liv.append_attribute("title").set_value(livery.title.c_str());
    liv.append_attribute("atcid").set_value(livery.atcId.c_str());
}

Livery lf_liveryOf(const pugi::xml_node& liv)
{
    // The last argument is false because one title may stand in several saved liveries, one per
    // airline code; they must not be refused as titles already used.
    return Livery(0, gf_attributeText(liv, "airl"), gf_attributeText(liv, "type"),
                  gf_attributeBool(liv, "cargo"), gf_attributeText(liv, "title"),
                  gf_attributeText(liv, "atcid"), false);
}

} // namespace

void gf_writeLiveriesScanned(const std::filesystem::path& file)
{
    // An existing file stays untouched in this case.
    if (scannedLiveries.empty())
        return;
    pugi::xml_document document;
    gf_writeMetaBlock(document);
    auto liveries = document.append_child("liveries");
    for (const Livery& livery : scannedLiveries)
        lf_appendLiv(liveries, livery);
    gf_saveXmlDocument(document, file);
    gf_log(fmt::format("{} liveries in {}", scannedLiveries.size(), file.string()));
}

void gf_readLiveriesScanned()
{
    // Emptied before the load, so that none of the errors below leaves liveries of an earlier list
    // behind.
    scannedLiveries.clear();
    const std::string fileText = paths::liveriesScanned.string();
    pugi::xml_document document;
    if (!document.load_file(paths::liveriesScanned.c_str()))
        throw vtm::UserErrorException(51, fmt::format("File {} not found", fileText));
    // An incomplete meta block (or a query on it that fails) is logged by the check itself.
    gf_checkMetaBlock(document);
    const auto liveries = document.child("liveries");
    if (!liveries)
        throw vtm::UserErrorException(
            52, fmt::format("{} does not contain a <liveries> section", fileText));
    for (const auto& liv : liveries.children("liv"))
        scannedLiveries.push_back(lf_liveryOf(liv));
    if (scannedLiveries.empty())
        throw vtm::UserErrorException(533, fileText + " does not contain liveries");
    gf_log(fmt::format("No scan done, {} liveries read from {}", scannedLiveries.size(),
                       fileText));
}
