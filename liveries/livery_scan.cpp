/*
 * Fills scannedLiveries, by a walk of the folders or from the saved file, then has the catalogue
 * built from it and empties it again. The order inside a scan matters: the state left by an
 * earlier scan goes first, the titles to skip are loaded before the walk, and the reports are
 * written before the reset that empties their lists. Sorting and dropping repeats come before the
 * save, so the saved file holds the list that the catalogue is built from. An exit requested
 * during the walk leaves before any of the writing.
 */
#include "liveries/livery_scan.h"

#include "foundation/errors.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/run_control.h"
#include "foundation/status_line.h"
#include "foundation/window_state.h"
#include "liveries/catalogue_build.h"
#include "liveries/folder_walk.h"
#include "liveries/livery.h"
#include "liveries/livery_model.h"
#include "liveries/livery_priority.h"
#include "liveries/livery_regcodes.h"
#include "liveries/saved_scan.h"
#include "liveries/scan_reports.h"
#include "liveries/scan_state.h"
#include "platform/ui/window.h"
#include "settings/settings_keys.h"
#include "startup/downloads.h"
#include "startup/install_detection.h"

#include <filesystem>

#include <fmt/format.h>

namespace {

namespace fs = std::filesystem;

// Without an install path the Community folder would be one relative to the working folder.
void lf_requireInstallPath()
{
    const StringParameter& installPath = MSFS_2020.current ? MSFS_INSTALL_PATH
                                                           : MSFS_2024_INSTALL_PATH;
    if (installPath.get().empty())
        throw vtm::UserErrorException(150, "No install path detected, type full path to your "
                                           "Community folder above, and press Enter");
}

// The known AI-traffic packages of the Community folder, or the whole folder without any.
void lf_addCommunityFolders(std::vector<std::string>& folders)
{
    lf_requireInstallPath();
    const fs::path community = gf_simInstallSubPath(paths::community);
    // The user's folders may already be in the list, so only growth shows that packages were
    // found.
    const std::size_t before = folders.size();
    gf_findTrafficPackages(community, folders);
    if (folders.size() != before)
        return;
    gf_log(fmt::format("Automatic scan found folder: \"{}\"", community.string()));
    folders.push_back(community.string());
}

// No livery anywhere: nothing is saved, so that the next start-up scans again.
[[noreturn]] void lf_noLiveriesFound()
{
    windowState.liveriesCount = 0;
    ui::gf_invalidate(window_bands::statusPanel);
    gf_resetScanState();
    gf_clearStatus();
    throw vtm::UserErrorException(53, "no liveries found");
}

void lf_sortAndDropRepeats()
{
    scannedLiveries.sort();
    scannedLiveries.unique();
}

// Returns false when an exit was requested during the walk.
bool lf_scan(bool automatic, bool prioritize, std::vector<std::string> folders)
{
    // A scan ended early by an exit leaves its state behind; this scan starts without it.
    scannedLiveries.clear();
    // Has to come before gf_readDontUseTitles, because it empties dontUseTitles as well.
    gf_resetScanState();
    gf_removeScanReports();
    gf_readDontUseTitles();
    if (automatic)
        lf_addCommunityFolders(folders);
    FolderCounters counters;
    for (const std::string& folder : folders)
        gf_scanLiveryFolder(counters, folder);
    // Tested before the empty check, so that a walk cut short is not reported as error 53.
    if (exitRequested.load() || userClosed.load())
        return false;
    if (scannedLiveries.empty())
        lf_noLiveriesFound();
    if (folders.size() >= 2)
        gf_log(fmt::format("{} in total", counters.total));
    for (Livery& livery : scannedLiveries)
        gf_applyDbaseToLivery(livery);
    if (prioritize)
        gf_prioritizeLiveries();
    gf_writeScanReports();
    lf_sortAndDropRepeats();
    // Leaves scannedLiveries alone, so the save below still has its liveries.
    gf_resetScanState();
    gf_clearStatus();
    gf_writeLiveriesScanned();
    return true;
}

} // namespace

void gf_readDontUseTitles()
{
    // The download is needed only while its titles are read and is deleted afterwards. When it
    // fails, the scan goes on with the user's files alone.
    const fs::path aig = gf_aigRegcodesFile();
    if (gf_downloadAigRegcodes(aig)) {
        gf_dontUseTitlesFromAig(aig);
        gf_removeIfExists(aig);
    } else {
        gf_logWarning(fmt::format("reading {} failed?", aig.string()));
    }
    if (gf_countFiles(paths::myRegcodes) > 0)
        gf_dontUseTitlesFromMyRegcodes();
}

bool gf_scanLiveries(bool scan, bool automatic, bool prioritize,
                     const std::vector<std::string>& liveryFolders)
{
    if (scan) {
        // An exit is no failure: the result is still true, but the catalogue is not built from a
        // partial list.
        if (!lf_scan(automatic, prioritize, liveryFolders))
            return true;
    } else {
        gf_readLiveriesScanned();
    }
    gf_processScannedLiveries();
    scannedLiveries.clear();
    return true;
}
