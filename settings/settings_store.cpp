/*
 * Reads, edits and rewrites the XML settings file one entry at a time, and writes and checks the
 * meta header of generated documents. A save or removal takes settingsFileMutex, loads the file
 * into a document already reduced to its parameter entries, finds the entry by XPath, changes it
 * and replaces the whole file. The functions that read, write or keep the file do not lock, so the
 * lock must be taken once, around the whole sequence. A file that cannot be loaded, or whose extra
 * content cannot be kept first, is never overwritten.
 */
#include "settings/settings_store.h"

#include "foundation/clock.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/version.h"
#include "foundation/xml_utils.h"
#include "platform/system/file_replace.h"
#include "settings/settings_keys.h"

#include <exception>
#include <filesystem>
#include <optional>
#include <sstream>
#include <system_error>
#include <utility>

#include <fmt/format.h>

std::mutex settingsFileMutex;

namespace meta {
StringParameter author{"author", ""};
StringParameter date{"date", ""};
StringParameter version{"version", ""};
StringParameter copyright{"copyright", "Copyright (c) Morvane developers. All rights reserved."};
StringParameter MSFS{"MSFS", ""};
} // namespace meta

namespace {

namespace fs = std::filesystem;

std::string lf_versionText(const Version& version)
{
    // Major 1, minor 4 and patch 0 give "1.4.0"; no part is padded or dropped.
    return fmt::format("{}.{}.{}", version.major, version.minor, version.patch);
}

// The first node the query selects, or an empty node; a query that cannot be evaluated is
// logged and selects nothing.
pugi::xml_node lf_selectFirst(const pugi::xml_node& root, const std::string& query)
{
    // The key stands between apostrophes in the query, so a key such as a'b closes the literal
    // early and makes the query malformed. pugixml reports that by an exception, which must not
    // escape into a save.
    try {
        return root.select_node(query.c_str()).node();
    } catch (const pugi::xpath_exception& failure) {
        gf_logWarning(fmt::format("XPath {} failed: {}", query, failure.what()));
        return {};
    }
}

bool lf_appendEntry(pugi::xml_node parent, const char* element, std::string_view name,
                    std::string_view value)
{
    // An empty handle has the type node_null, so this also turns away a parent whose own creation
    // failed.
    if (parent.type() != pugi::node_document && parent.type() != pugi::node_element)
        return false;
    auto entry = parent.append_child(element);
    if (!entry)
        return false;
    // "name" goes in before "value", the order that lf_setEntryValue restores as well. The copy
    // into a std::string supplies the terminating null that a string_view need not have.
    auto nameAttribute = entry.append_attribute("name");
    if (!nameAttribute || !nameAttribute.set_value(std::string(name).c_str()))
        return false;
    auto valueAttribute = entry.append_attribute("value");
    return valueAttribute && valueAttribute.set_value(std::string(value).c_str());
}

void lf_setEntryValue(pugi::xml_node entry, const std::string& text)
{
    auto value = entry.attribute("value");
    // The new attribute is placed behind "name", so the entry must have one; entries found by
    // their key do, because the query selects by that attribute.
    if (!value)
        value = entry.insert_attribute_after("value", entry.attribute("name"));
    value.set_value(text.c_str());
}

// The meta entry of the item's name: its value (empty without one), or nothing when missing.
std::optional<std::string> lf_readMetaInfo(const pugi::xml_document& document,
                                           const StringParameter& item)
{
    const auto info = lf_selectFirst(document, gf_metaXPath(item.name));
    if (!info)
        return std::nullopt;
    return gf_attributeText(info, "value");
}

void lf_copyAttributes(const pugi::xml_node& from, pugi::xml_node to)
{
    for (const pugi::xml_attribute attribute : from.attributes())
        to.append_attribute(attribute.name()).set_value(attribute.value());
}

// Keeps only what the program reads and writes: one top-level "parameters" element (the file's
// first) with its "parameter" entries and their attributes, entries of unknown keys included.
// Anything else (other top-level elements, other content of the parameters element, anything
// inside an entry) is left out, so a save never writes more than one root and never grows with
// what a hand-made or damaged file nests inside it. True when something was left out. The old
// document is freed whole, without walking its nesting.
bool lf_keepOnlyEntries(pugi::xml_document& document)
{
    pugi::xml_document kept;
    // Created before anything is looked up, so a document that went through here has its
    // "parameters" element even when the file had none.
    auto parameters = kept.append_child("parameters");
    const auto original = document.child("parameters");
    bool leftOut = false;
    // Compares node identity, not content: a second "parameters" element counts as left out, and
    // when the file has none, each top-level node does. The XML declaration does not count, since
    // pugixml's default parsing makes no node of it.
    for (const pugi::xml_node node : document.children())
        leftOut = leftOut || node != original;
    lf_copyAttributes(original, parameters);
    for (const pugi::xml_node child : original.children()) {
        if (child.type() != pugi::node_element || std::string_view(child.name()) != "parameter") {
            leftOut = true;
            continue;
        }
        lf_copyAttributes(child, parameters.append_child("parameter"));
        // An entry with something nested inside is still kept with its attributes; only the nested
        // part is lost and reported.
        leftOut = leftOut || child.first_child();
    }
    // Ends the life of the old nodes, so handles into the document taken before this call,
    // "original" included, must not be used afterwards.
    document = std::move(kept);
    return leftOut;
}

} // namespace

std::string gf_parameterXPath(std::string_view key)
{
    return fmt::format("/parameters/parameter[@name='{}']", key);
}

pugi::xml_node gf_findParameter(const pugi::xml_node& document, std::string_view key)
{
    return lf_selectFirst(document, gf_parameterXPath(key));
}

bool gf_parameterFlag(const pugi::xml_node& entry) { return gf_attributeBool(entry, "value"); }

int32_t gf_parameterInt(const pugi::xml_node& entry) { return entry.attribute("value").as_int(); }

std::string gf_parameterText(const pugi::xml_node& entry)
{
    return gf_attributeText(entry, "value");
}

bool gf_appendParameterElement(pugi::xml_node parent, std::string_view name,
                               std::string_view value)
{
    return lf_appendEntry(parent, "parameter", name, value);
}

bool gf_appendBoolParameterElement(pugi::xml_node parent, std::string_view name, bool value)
{
    // Matches gf_parameterFlag, which goes by the first letter: "true" reads back as true and
    // "false" as false.
    return gf_appendParameterElement(parent, name, value ? "true" : "false");
}

bool gf_appendIntParameterElement(pugi::xml_node parent, std::string_view name, int32_t value)
{
    return gf_appendParameterElement(parent, name, fmt::format("{}", value));
}

SettingsFileState gf_readSettingsFile(pugi::xml_document& document, bool* leftOut)
{
    const auto& file = paths::settingsFile();
    std::error_code error;
    const auto status = fs::status(file, error);
    // Tested before the error code, because a missing file may set that code too and would then
    // count as unloadable, which would block the creation of a new file.
    if (status.type() == fs::file_type::not_found)
        return SettingsFileState::Missing;
    if (error) {
        gf_logWarning(fmt::format("\"{}\" could not be read: {}", file.string(), error.message()));
        return SettingsFileState::Unloadable;
    }
    if (status.type() != fs::file_type::regular) {
        gf_logWarning(fmt::format("\"{}\" could not be read: not a file", file.string()));
        return SettingsFileState::Unloadable;
    }
    // A file of exactly 16777216 bytes is still read. When the size cannot be determined the load
    // is tried all the same and reports its own reason.
    if (const auto size = fs::file_size(file, error); !error && size > largestSettingsFile) {
        gf_logWarning(fmt::format("\"{}\" could not be read: larger than {} bytes", file.string(),
                                  largestSettingsFile));
        return SettingsFileState::Unloadable;
    }
    const auto result = document.load_file(file.c_str());
    if (!result) {
        gf_logWarning(
            fmt::format("\"{}\" could not be loaded: {}", file.string(), result.description()));
        // After a parse error pugixml leaves the part read so far in the document; the reset keeps
        // a caller from taking it for the settings.
        document.reset();
        return SettingsFileState::Unloadable;
    }
    // A well-formed file with another root, such as a lone "config" element, is therefore Loaded
    // with no entries and leftOut true, not Unloadable.
    const bool anythingLeftOut = lf_keepOnlyEntries(document);
    if (leftOut)
        *leftOut = anythingLeftOut;
    return SettingsFileState::Loaded;
}

bool gf_writeSettingsFile(const pugi::xml_document& document)
{
    // The text is complete in memory before the file is touched.
    std::ostringstream text;
    document.save(text);
    return gf_platformReplaceFile(paths::settingsFile(), text.str());
}

bool gf_keepSettingsFileAsItWas()
{
    try {
        gf_rotateBackups(paths::settingsFile());
        return true;
    } catch (const std::exception& failure) {
        gf_logWarning(fmt::format("\"{}\" could not be kept, it is left as it is: {}",
                                  paths::settingsFile().string(), failure.what()));
        return false;
    }
}

bool gf_keepLeftOutSettingsFile()
{
    gf_logWarning(fmt::format("\"{}\" holds more than the settings, which is left out; the file "
                              "as it was is kept as its older generation",
                              paths::settingsFile().string()));
    return gf_keepSettingsFileAsItWas();
}

void gf_saveParameter(std::string_view key, const std::function<std::string()>& valueText)
{
    const std::lock_guard lock(settingsFileMutex);
    pugi::xml_document document;
    bool leftOut = false;
    const auto state = gf_readSettingsFile(document, &leftOut);
    // leftOut stays false unless a file was loaded, so a missing file passes both tests and is
    // created below. The older generation is made only when something would be lost, and before
    // the write.
    if (state == SettingsFileState::Unloadable || (leftOut && !gf_keepLeftOutSettingsFile())) {
        // The user's file stays as it is: a file of one entry would lose every other setting.
        gf_logWarning(fmt::format("{} not saved, \"{}\" is kept unchanged", key,
                                  paths::settingsFile().string()));
        return;
    }
    // Runs with settingsFileMutex held, and std::mutex is not recursive: the callback must not
    // save or remove a parameter itself.
    const auto text = valueText();
    auto parameters = document.child("parameters");
    // Needed only for a missing file; a loaded document has the element.
    if (!parameters)
        parameters = document.append_child("parameters");
    // With duplicate entries only the first is changed, which is also the one that
    // gf_findParameter returns to readers.
    if (const auto entry = gf_findParameter(document, key))
        lf_setEntryValue(entry, text);
    else
        gf_appendParameterElement(parameters, key, text);
    gf_log(fmt::format("{}={}", key, text));
    if (!gf_writeSettingsFile(document))
        gf_log("saving xml did not work?");
}

bool gf_removeParameterEntry(pugi::xml_document& document, std::string_view key)
{
    auto parameters = document.child("parameters");
    if (!parameters)
        return false;
    const auto entry = gf_findParameter(document, key);
    // The query looks into each top-level "parameters" element, while remove_child takes only
    // direct children of the first one. In a document that did not come through
    // gf_readSettingsFile the entry found may sit in a second element.
    if (!entry || entry.parent() != parameters)
        return false;
    parameters.remove_child(entry);
    gf_log(fmt::format("Parameter {} removed", key));
    return true;
}

bool gf_removeParameter(std::string_view key)
{
    const std::lock_guard lock(settingsFileMutex);
    pugi::xml_document document;
    bool leftOut = false;
    // Unlike a save, a missing file ends the call here: there is nothing to remove and no file is
    // created.
    if (gf_readSettingsFile(document, &leftOut) != SettingsFileState::Loaded ||
        (leftOut && !gf_keepLeftOutSettingsFile()))
        return false;
    const bool removed = gf_removeParameterEntry(document, key);
    if (!gf_writeSettingsFile(document))
        gf_log("saving xml did not work?");
    return removed;
}

std::string gf_metaXPath(std::string_view name)
{
    return fmt::format("/meta/info[@name='{}']", name);
}

bool gf_appendMetaInfo(pugi::xml_node meta, std::string_view name, std::string_view value)
{
    return lf_appendEntry(meta, "info", name, value);
}

bool gf_writeMetaBlock(pugi::xml_node node)
{
    // gf_metaXPath starts at the root, so gf_checkMetaBlock finds the block only when the node is
    // the document itself.
    auto block = node.append_child("meta");
    if (!block)
        return false;
    // The order of this list is the order in the file. The pairs refer to the global items, of
    // which only the names and one default are used.
    const std::pair<const StringParameter&, std::string> entries[] = {
        {meta::author, "Morvane"},
        {meta::version, lf_versionText(programVersion)},
        {meta::date, gf_dateText()},
        {meta::copyright, meta::copyright.defaultValue},
        {meta::MSFS, MSFS_2020.current ? "2020" : "2024"},
    };
    for (const auto& [item, value] : entries) {
        if (!gf_appendMetaInfo(block, item.name, value))
            return false;
    }
    return true;
}

bool gf_checkMetaBlock(const pugi::xml_document& document)
{
    for (const auto* item : {&meta::author, &meta::date, &meta::version}) {
        if (!lf_readMetaInfo(document, *item)) {
            gf_logWarning("meta data incorrect?");
            return false;
        }
    }
    return true;
}
