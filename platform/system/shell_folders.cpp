/*
 * Maps two Windows shell folder ids to per-user directories taken from the environment, falling
 * back to fixed folders below HOME.
 */
#include "platform/system/shell_folders.h"

#include <cstdlib>
#include <string_view>

namespace {

std::filesystem::path lf_environmentFolder(const char* variable, std::string_view homeRelative)
{
    // A variable set to an empty string counts as unset, so the HOME fallback applies.
    if (const char* value = std::getenv(variable); value && *value)
        return value;
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        return {};
    return std::filesystem::path(home) / homeRelative;
}

} // namespace

std::filesystem::path gf_platformShellFolder(int csidl)
{
    switch (csidl) {
    case CSIDL_APPDATA:
        return lf_environmentFolder("XDG_CONFIG_HOME", ".config");
    case CSIDL_LOCAL_APPDATA:
        return lf_environmentFolder("XDG_DATA_HOME", ".local/share");
    default:
        return {};
    }
}
