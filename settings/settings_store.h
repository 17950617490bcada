#pragma once
// The settings store parameters.xml: elements "parameter" with the attributes "name" (the key)
// and "value" inside the top-level element "parameters". The file is the state: each change
// reads the whole file, changes one entry and writes the whole file back, holding
// settingsFileMutex from the read to the write so that no change of another thread is lost.
// The file is always replaced whole (a temporary file in the same folder renamed over it), so no
// reader ever sees half a file. Nothing that holds settingsFileMutex waits for the window thread.
//
// Also the meta block: the header that the program writes into the XML files it generates for
// its own later use, and checks when it reads them back.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "settings/settings_items.h"

// Held by every operation on parameters.xml from reading the file until writing it back.
extern std::mutex settingsFileMutex;

// "/parameters/parameter[@name='KEY']".
std::string gf_parameterXPath(std::string_view key);
// The first entry of the key in a document, or an empty node. A query that cannot be evaluated
// is logged and finds nothing.
pugi::xml_node gf_findParameter(const pugi::xml_node& document, std::string_view key);

// The value of an entry by item kind. An entry without a value attribute reads as false, 0 or
// the empty text.
// A flag: true when the value begins with '1', 't', 'T', 'y' or 'Y'.
bool gf_parameterFlag(const pugi::xml_node& entry);
// An integer: blanks skipped, an optional sign, decimal digits or "0x" and hexadecimal digits,
// up to the first other character; no digits give 0; beyond 32 bits saturates. Not clamped.
int32_t gf_parameterInt(const pugi::xml_node& entry);
std::string gf_parameterText(const pugi::xml_node& entry);

// Appends an entry "parameter" with "name" and then "value" after the parent's last child; the
// parent must be a document or an element. True when every step succeeded.
bool gf_appendParameterElement(pugi::xml_node parent, std::string_view name,
                               std::string_view value);
bool gf_appendBoolParameterElement(pugi::xml_node parent, std::string_view name, bool value);
bool gf_appendIntParameterElement(pugi::xml_node parent, std::string_view name, int32_t value);

enum class SettingsFileState {
    Loaded,
    Missing,    // no file: a new one may be written
    Unloadable, // a file that cannot be read or is not well-formed XML: it must be kept
};

// A settings file is about sixty short entries; one beyond this is not read.
inline constexpr std::uintmax_t largestSettingsFile = 16 * 1024 * 1024;

// The caller holds settingsFileMutex. Reads the file into the document; an unloadable file (also
// one larger than largestSettingsFile) is logged with the reason. The document holds only one
// top-level "parameters" element (a new, empty one when the file has none) with the file's
// "parameter" entries and their attributes; leftOut tells whether the file held anything else,
// which the writers keep as the file's older generation before they replace it.
SettingsFileState gf_readSettingsFile(pugi::xml_document& document, bool* leftOut = nullptr);
// The caller holds settingsFileMutex. Writes the document whole over the file (flushed to the
// disk, then renamed into place; through a symbolic link to the file it names); false on
// failure.
bool gf_writeSettingsFile(const pugi::xml_document& document);
// The caller holds settingsFileMutex. Keeps the file as parameters0.xml (the one before as
// parameters00.xml); false (logged) when that failed.
bool gf_keepSettingsFileAsItWas();
// The same for a file that held more than the settings, with the warning
// "\"{path}\" holds more than the settings, which is left out; the file as it was is kept as its
// older generation".
bool gf_keepLeftOutSettingsFile();

// Saves one item: its entry's value is set to valueText() (taken under the file mutex, so the
// file ends with the latest value), or a new entry is appended; logs "KEY=VALUE". A file that
// exists but cannot be loaded (or kept as its older generation when it held more than the
// settings) is kept as it is and the failure logged; a missing file is created with this one
// entry. Never throws.
void gf_saveParameter(std::string_view key, const std::function<std::string()>& valueText);
// Removes the key's first entry of the document's first "parameters" element and logs
// "Parameter KEY removed"; true when one was removed.
bool gf_removeParameterEntry(pugi::xml_document& document, std::string_view key);
// The same in the file, which is written back whenever it was loaded; true when removed.
bool gf_removeParameter(std::string_view key);

// The names of the meta block's entries (never stored in parameters.xml); the copyright item's
// default is the maker's copyright line.
namespace meta {
extern StringParameter author;
extern StringParameter date;
extern StringParameter version;
extern StringParameter copyright;
extern StringParameter MSFS;
} // namespace meta

// "/meta/info[@name='NAME']".
std::string gf_metaXPath(std::string_view name);
// Appends an entry "info" with "name" and "value"; true when every step succeeded.
bool gf_appendMetaInfo(pugi::xml_node meta, std::string_view name, std::string_view value);
// Appends the element "meta" with author, version, date, copyright and MSFS to the node (a new,
// empty document); true when all five were written.
bool gf_writeMetaBlock(pugi::xml_node node);
// True when the document's meta block names author, date and version; otherwise logs the
// warning "meta data incorrect?".
bool gf_checkMetaBlock(const pugi::xml_document& document);
