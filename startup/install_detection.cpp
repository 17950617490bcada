/*
 * Finds the simulator's package folder by trying cheap guesses first: the Steam folder under
 * roaming application data, then the path written in UserCfg.opt. Both guesses pass the same test,
 * lf_isPackagesFolder, before a caller sees them, so a result is either a usable folder or an
 * empty path. The remaining functions work on the stored install path instead, joining sub-paths
 * to it or trimming it. The folder names and the settings item follow MSFS_2020 as it stands at
 * each call, so a switch of family takes effect on the next call.
 */
#include "startup/install_detection.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/text_files.h"
#include "platform/system/shell_folders.h"
#include "settings/settings_keys.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view installedPackagesKey = "InstalledPackagesPath";
const fs::path userCfgOpt{"UserCfg.opt"};
const fs::path localCache{"LocalCache"};
const fs::path packagesName{"Packages"};
const fs::path boxedPackagesName{"MSFSPackages"};
const fs::path dashboardFamilyName{"Microsoft.FlightDashboard_8wekyb3d8bbwe"};

fs::path lf_packageFamilyName()
{
    return MSFS_2020.current ? "Microsoft.FlightSimulator_8wekyb3d8bbwe"
                             : "Microsoft.Limitless_8wekyb3d8bbwe";
}

fs::path lf_simAppDataFolderName()
{
    return MSFS_2020.current ? "Microsoft Flight Simulator" : "Microsoft Flight Simulator 2024";
}

StringParameter& lf_activeInstallPath()
{
    return MSFS_2020.current ? MSFS_INSTALL_PATH : MSFS_2024_INSTALL_PATH;
}

bool lf_isPackagesFolder(const fs::path& folder)
{
    // Empty stands for "not found" here; joined with the names below it would become a relative
    // path and test the working folder.
    if (folder.empty() || !fs::exists(folder))
        return false;
    const fs::path& official = MSFS_2020.current ? paths::official : paths::official2024;
    return fs::exists(folder / paths::community) && fs::exists(folder / official);
}

fs::path lf_steamPackagesFolder()
{
    const fs::path candidate = gf_shellFolder(CSIDL_APPDATA) / lf_simAppDataFolderName() / packagesName;
    if (!fs::exists(candidate))
        return {};
    gf_log(fmt::format("Steam packages:{}", candidate.string()));
    return candidate;
}

// The order of the candidates is their priority: the first file that exists wins. When none does,
// the last candidate is returned although it is missing, so the caller has to test for existence
// again.
fs::path lf_findUserCfgOpt()
{
    const fs::path local = gf_shellFolder(CSIDL_LOCAL_APPDATA);
    const fs::path roaming = gf_shellFolder(CSIDL_APPDATA);
    const std::array<std::pair<const char*, fs::path>, 4> candidates{{
        {"Store", local / packagesName / lf_packageFamilyName() / localCache / userCfgOpt},
        {"Steam1", roaming / lf_simAppDataFolderName() / userCfgOpt},
        {"Steam2", local / packagesName / dashboardFamilyName / localCache / userCfgOpt},
        {"Boxed", local / boxedPackagesName / userCfgOpt},
    }};
    for (const auto& [label, candidate] : candidates) {
        if (fs::exists(candidate))
            return candidate;
        gf_log(fmt::format("MSFS detection, no {}:{}", label, candidate.string()));
    }
    return candidates.back().second;
}

// True when the line names the key; the result is then the quoted folder (the whole line when
// it holds no quote) when that exists, else empty.
bool lf_parseInstalledPackagesLine(fs::path& result, const std::string& line)
{
    if (line.find(installedPackagesKey) == std::string::npos)
        return false;
    std::string value;
    const auto first = line.find('"');
    if (first == std::string::npos) {
        value = line;
    } else if (const auto second = line.find('"', first + 1);
               second != std::string::npos && second > first + 1) {
        // For InstalledPackagesPath "D:\Sim" the quotes stand at 22 and 29, so 6 characters are
        // taken from 23 on. An empty or unclosed pair of quotes leaves value empty.
        value = line.substr(first + 1, second - first - 1);
    }
    result = value;
    if (!fs::exists(result))
        result.clear();
    // True even when the folder was cleared: the key was found, and the caller then stops without
    // looking at later lines.
    return true;
}

fs::path lf_readInstalledPackagesPath()
{
    const fs::path file = lf_findUserCfgOpt();
    if (!fs::exists(file)) {
        gf_log("No UserCfg.opt found?");
        return {};
    }
    TextFileLines contents{file, {}};
    fs::path result;
    if (const auto* lines = contents.readLines(64)) {
        for (const std::string& line : *lines) {
            if (lf_parseInstalledPackagesLine(result, line))
                break;
        }
    }
    gf_log(fmt::format("UserCfg.opt: InstalledPackagesPath={}",
                       result.empty() ? std::string("???") : result.string()));
    return result;
}

// The value without a trailing Community folder; nothing when it has none.
std::optional<std::string> lf_withoutCommunityFolder(std::string value)
{
    const bool trailingSeparator = !value.empty() && value.back() == '/';
    if (trailingSeparator)
        value.pop_back();
    // "D:/Sim/Community/" has lost its last slash by now; cutting the 10 characters of the suffix
    // leaves "D:/Sim". The comparison is case-sensitive.
    for (const std::string_view suffix : {"\\Community", "/Community"}) {
        if (value.ends_with(suffix))
            return value.substr(0, value.size() - suffix.size());
    }
    return std::nullopt;
}

} // namespace

fs::path gf_findSimPackagesFolder()
{
    fs::path folder = lf_steamPackagesFolder();
    if (!lf_isPackagesFolder(folder))
        folder = lf_readInstalledPackagesPath();
    // The path from UserCfg.opt is only known to exist, so it still needs the test for the
    // Community and official folders.
    if (!lf_isPackagesFolder(folder))
        folder.clear();
    return folder;
}

fs::path gf_simInstallSubPath(const fs::path& subPath)
{
    return fs::path(lf_activeInstallPath().get()) / subPath;
}

void gf_stripCommunityFolder(StringParameter& item)
{
    if (const auto stripped = lf_withoutCommunityFolder(item.get()))
        item.set(*stripped);
}
