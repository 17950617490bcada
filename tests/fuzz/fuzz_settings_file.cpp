// A parameters.xml in the user's folder through the start-up load and a save, whatever the file
// holds. Afterwards the file holds exactly one root "parameters" with entries and nothing inside
// them, it grows by no more than escaping and the missing defaults make it grow, and every number
// setting lies within its range. (The migration is left out: it also removes files of the
// working folder, which is the fuzzer's own.)

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <pugixml.hpp>
#include <stdlib.h>

#include "foundation/folders.h"
#include "settings/settings_keys.h"
#include "settings/settings_load.h"

namespace {

namespace fs = std::filesystem;

// The most an attribute's byte can grow when it is written again ('"' becomes "&quot;").
constexpr std::uintmax_t escapeGrowth = 6;
// The entries of every missing key.
constexpr std::uintmax_t defaultsBytes = 8192;

void lf_check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void lf_checkSavedFile(std::size_t loadedBytes)
{
    const auto& file = paths::settingsFile();
    std::error_code error;
    const auto saved = fs::file_size(file, error);
    if (error)
        return; // the file could not be replaced (an unreadable one that could not be kept)
    lf_check(saved <= escapeGrowth * loadedBytes + defaultsBytes);
    pugi::xml_document document;
    lf_check(static_cast<bool>(document.load_file(file.c_str())));
    int roots = 0;
    for (const pugi::xml_node root : document.children()) {
        ++roots;
        lf_check(std::string_view(root.name()) == "parameters");
        for (const pugi::xml_node entry : root.children()) {
            lf_check(std::string_view(entry.name()) == "parameter");
            lf_check(!entry.first_child());
        }
    }
    lf_check(roots == 1);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char folder[] = "/tmp/morvane-fuzz-settings-XXXXXX";
    if (!mkdtemp(folder))
        std::abort();
    setenv("XDG_CONFIG_HOME", folder, 1);
    fs::create_directories(paths::appDataFolder());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    {
        std::ofstream out(paths::settingsFile(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    gf_loadParameters(gf_buildParameterLists());
    LOG.save();
    lf_checkSavedFile(size);
    lf_check(LATERAL_RANGE.current >= 2 && LATERAL_RANGE.current <= 100);
    lf_check(MAX_LIVE.current >= MAX_LIVE.minValue && MAX_LIVE.current <= MAX_LIVE.maxValue);
    return 0;
}
