#pragma once
// The files the add-on airport scan writes (link files and generated airport files), told apart
// from the files the user put into airports/my_thirdparty. The scan writes my_thirdparty files
// only for airports the user has no file of there; the names and SHA-256 digests of the files
// it wrote are kept in airports/my_thirdparty_scanned.txt, recorded before each file is written,
// so that the next scan removes exactly its own unchanged files. A file the user changed or put
// in its place counts as the user's.
//
// Threads: gf_prepareScanWrittenFiles and gf_generatedAirportCodes on the start-up worker while
// no scan worker runs; the others from any scan worker. Two writings of one file never overlap.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// At the start of a scan: removes the files the previous scans wrote into my_thirdparty that are
// unchanged, forgets them, and notes the names of the files that remain there as the user's.
// A failure to look at or remove a file raises std::filesystem::filesystem_error.
void gf_prepareScanWrittenFiles();

// my_thirdparty holds a file of the user's for the code (CODE.xml or CODE.txt, in any case).
bool gf_userHasAirportFile(const std::string& icao);

// Writes the content whole as the file of that name in the folder (my_thirdparty or my_simaddon);
// true when it was written. A my_thirdparty file is recorded first and not written when it
// cannot be recorded.
bool gf_writeScanFile(const std::filesystem::path& folder, const std::string& name,
                      std::string_view content);

// The codes of the airport files this scan generated in my_thirdparty, sorted.
std::vector<std::string> gf_generatedAirportCodes();
