#pragma once
// Reading attributes of XML elements with a default, and saving an XML document whole with its
// log line. Any thread; nothing shared.

#include <filesystem>
#include <string>
#include <string_view>

#include <pugixml.hpp>

// The value of the element's first attribute of that name; empty when the element (an empty
// handle) or the attribute is missing.
std::string gf_attributeText(const pugi::xml_node& element, std::string_view name);
// True when the value starts with '1', 't', 'T', 'y' or 'Y'; false otherwise and when missing.
bool gf_attributeBool(const pugi::xml_node& element, std::string_view name);
// The decimal number at the start of the value ('.' as decimal point, whatever the locale); 0
// when missing or when no number starts the value.
double gf_attributeDouble(const pugi::xml_node& element, std::string_view name);

// Writes the document with the XML library's default options, whole: into a temporary file in
// the same folder, flushed to the disk and renamed over the file, so a crash never leaves half a
// file; a path that is a symbolic link keeps its link and the file it names is replaced. True
// when the file was replaced; nothing is logged.
bool gf_writeXmlDocument(const pugi::xml_document& document, const std::filesystem::path& path);
// gf_writeXmlDocument, logging "\"path\" saved" (true) or "could not save to \"path\"" (false).
bool gf_saveXmlDocument(const pugi::xml_document& document, const std::filesystem::path& path);
