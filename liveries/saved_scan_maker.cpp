/*
 * Parses a text list line by line and saves the result through gf_writeLiveriesScanned. That
 * function writes from scannedLiveries, so the list is used as working storage: what it held is
 * lost, and it is empty after a successful run.
 */
#include "liveries/saved_scan_maker.h"

#include "foundation/text_utils.h"
#include "liveries/saved_scan.h"

#include <cstddef>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace {

Livery lf_parseLivery(const std::string& line, std::size_t number)
{
    std::vector<std::string> fields = gf_splitSemicolon(line);
    // "ABC;B738;Some title;REG1;cargo" has five fields and gives a cargo livery. Without the last
    // field it is a passenger one, and any other fifth field is refused.
    const bool cargo = fields.size() >= 5 && fields[4] == "cargo";
    if (fields.size() < 3 || fields.size() > 5 || (fields.size() == 5 && !cargo))
        throw std::runtime_error(
            fmt::format("line {}: want airline; type; title[; registration[; cargo]]", number));
    std::string registration = fields.size() >= 4 ? std::move(fields[3]) : std::string();
    return Livery(0, std::move(fields[0]), std::move(fields[1]), cargo, std::move(fields[2]),
                  std::move(registration), false);
}

std::string lf_readWhole(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        throw std::runtime_error(fmt::format("cannot read {}", path.string()));
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

} // namespace

std::list<Livery> gf_parseLiveryList(std::string_view text)
{
    std::list<Livery> liveries;
    std::istringstream lines{std::string(text)};
    std::size_t number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        const std::string trimmed = gf_trim(line);
        if (trimmed.empty() || trimmed.front() == '#')
            continue;
        liveries.push_back(lf_parseLivery(trimmed, number));
    }
    return liveries;
}

void gf_makeSavedScan(const std::filesystem::path& list, const std::filesystem::path& file)
{
    scannedLiveries = gf_parseLiveryList(lf_readWhole(list));
    scannedLiveries.sort();
    scannedLiveries.unique();
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path());
    // A failed save is only logged and an empty list writes no file. With the old file gone, the
    // existence test at the end detects both.
    std::filesystem::remove(file);
    gf_writeLiveriesScanned(file);
    scannedLiveries.clear();
    if (!std::filesystem::exists(file))
        throw std::runtime_error(fmt::format("cannot write {}", file.string()));
}
