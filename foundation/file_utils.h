#pragma once
// Reading attributes of XML elements with a default, saving an XML document with its log line,
// counting and removing the entries of a folder, and listing the hand-made airport files of
// add-on airports.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

// The value of the element's first attribute of that name; empty when the element (an empty
// handle) or the attribute is missing.
std::string gf_attributeText(const pugi::xml_node& element, std::string_view name);
// True when the value starts with '1', 't', 'T', 'y' or 'Y'; false otherwise and when missing.
bool gf_attributeBool(const pugi::xml_node& element, std::string_view name);
// The decimal number at the start of the value ('.' as decimal point, whatever the locale); 0
// when missing or when no number starts the value.
double gf_attributeDouble(const pugi::xml_node& element, std::string_view name);

// Saves the document with the XML library's default options and logs "\"path\" saved" (true) or
// "could not save to \"path\"" (false). The document is written whole to a temporary file in the
// same folder, which then replaces the file, so a crash never leaves half a file.
bool gf_saveXmlDocument(const pugi::xml_document& document, const std::filesystem::path& path);

// The regular files (following symbolic links) directly in the folder; 0 when it does not exist.
// A failure of the walk raises std::filesystem::filesystem_error.
uint32_t gf_countFiles(const std::filesystem::path& folder);
// Removes the file when it exists; true when it is gone. A failure raises filesystem_error.
bool gf_removeIfExists(const std::filesystem::path& path);
// Removes every entry directly in the folder (files and empty sub-folders); nothing when it is
// not a folder. Any failure raises vtm::UserErrorException 5 with the failure's text; entries
// removed before it stay removed.
void gf_removeFilesInFolder(const std::filesystem::path& folder);

// The ICAO codes (file names of 4 characters, in the walk's order and their own case) of the
// ".xml" files (extension in any case) in airports/my_thirdparty. A missing folder raises
// filesystem_error.
std::vector<std::string> gf_thirdpartyAirportCodes();
