#pragma once
// The simulator's package folder (the folder holding its Community and Official or
// Official2024 folders) for the active family (MSFS_2020 on: 2020, off: 2024), found from the
// Steam layout or UserCfg.opt under the user's application-data folders. Keeps no state.
// An existence test failing otherwise than "not found" throws std::filesystem::filesystem_error.

#include <filesystem>

class StringParameter;

// The Steam package folder when it is a valid package folder, else the folder that UserCfg.opt's
// first InstalledPackagesPath line names when that is valid, else an empty path.
std::filesystem::path gf_findSimPackagesFolder();

// The active install path (MSFS_INSTALL_PATH or MSFS_2024_INSTALL_PATH) joined with subPath;
// subPath alone when the install path is empty.
std::filesystem::path gf_simInstallSubPath(const std::filesystem::path& subPath);

// Removes a trailing Community folder ("\Community", or "/Community" with at most one separator
// after it) from an install path item and saves the item; an item without one is untouched.
void gf_stripCommunityFolder(StringParameter& item);
