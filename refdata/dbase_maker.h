#pragma once
// Making the database archive of the download server from its readable source. The source has
// the database file's own layout with every code in plain text; the maker stores the codes in
// the scrambled form the program restores, and packs the file as the one entry of a zip archive.
// Used by the database maker tool and by the tests' fixtures.

#include <filesystem>
#include <string>
#include <string_view>

// The database file made from the source text. Raises std::runtime_error naming the section,
// element and attribute of a code that cannot be stored, or the source's XML failure.
std::string gf_makeDbaseText(std::string_view sourceText);

// A zip archive at `archive` (created anew, its folder too) holding one entry with the content.
// Raises std::runtime_error when it cannot be written.
void gf_writeSingleEntryZip(const std::filesystem::path& archive, std::string_view entryName,
                            std::string_view content);

// Reads the source file and writes the database archive (its entry "dbase.xml").
void gf_writeDbaseArchive(const std::filesystem::path& source,
                          const std::filesystem::path& archive);
