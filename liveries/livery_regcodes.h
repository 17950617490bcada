#pragma once
// The registration codes of liveries: the catalogue's regcodes (registration -> the livery of
// that very aircraft) and specialTitles, filled while the catalogue is built from three sources,
// a later one replacing an earlier one for the same registration: the registrations the scanned
// liveries declare themselves, the downloaded input/AIG-regcodes.xml and the user's files in
// input/my_regcodes. The two files also list titles without any registration, which the scan
// skips (dontUseTitles). Clashes of the liveries' own codes go to errors/InlineRegcodes.txt,
// what the files did to info/OfflineRegcodes.txt.
//
// Threads: start-up worker only, while the catalogue is built (or before the scan's walk, for
// the titles to skip) and before anything reads it.

#include <filesystem>
#include <string>
#include <vector>

// Where the downloaded registration-code file lies while it is read.
std::filesystem::path gf_aigRegcodesFile();

// The lines of OfflineRegcodes.txt of the last application of the files.
extern std::vector<std::string> offlineRegcodeLines;

// The registrations of scannedLiveries (their atcId) into regcodes; the first livery keeps a
// registration that several declare.
void gf_addInlineRegcodes();
// Downloads and applies AIG-regcodes.xml, then the user's files, over regcodes and
// specialTitles, and writes OfflineRegcodes.txt.
void gf_applyRegcodeFiles();

// The titles without registrations of the file, or of the user's files, into dontUseTitles.
void gf_dontUseTitlesFromAig(const std::filesystem::path& file);
void gf_dontUseTitlesFromMyRegcodes();
