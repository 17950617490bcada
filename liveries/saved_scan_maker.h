#pragma once
// Making a saved liveries scan from a short readable list, for tests and the demo. One livery a
// line, its fields separated by ';':
//   airline; type; title[; registration[; cargo]]
// Blanks around the fields do not count; empty lines and lines starting with '#' are skipped.

#include <filesystem>
#include <list>
#include <string_view>

#include "liveries/livery.h"

// The liveries of the list in its order (priority 0). Raises std::runtime_error naming the
// line of a livery without airline, type or title fields or with a fifth field that is not
// "cargo".
std::list<Livery> gf_parseLiveryList(std::string_view text);

// Reads the list, sorts it and drops repeats as a scan does, and writes the saved scan file
// (its folder made when missing). Raises std::runtime_error when a file cannot be read or
// written.
void gf_makeSavedScan(const std::filesystem::path& list, const std::filesystem::path& file);
