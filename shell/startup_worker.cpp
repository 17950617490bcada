/*
 * Runs the start-up sequence on a worker thread: folder check, configuration, livery and airport
 * scans, file counts, then the traffic run. The steps run in a fixed order, with checks for a
 * pending exit between the long ones. A step that fails throws, which skips the rest and is
 * reported at the top of the thread. Starting a worker also stops and joins the one before it,
 * while a separate count tells other code whether a worker is still running.
 */
#include "shell/startup_worker.h"

#include "airportdata/addon_airport_scan.h"
#include "foundation/errors.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/run_control.h"
#include "foundation/scan_throttle.h"
#include "foundation/status_line.h"
#include "foundation/window_state.h"
#include "liveries/livery_scan.h"
#include "refdata/airport_directory.h"
#include "settings/settings_keys.h"
#include "shell/traffic_run.h"
#include "startup/startup_config.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <stop_token>
#include <system_error>

#include <fmt/format.h>

namespace {

// The latest worker. No lock guards the handle, so starting and stopping must not run at the same
// time.
std::jthread startUpWorker;
// Counted before a worker's thread starts and uncounted as its very last step.
std::atomic<int32_t> startUpWorkersAlive{0};

std::string lf_formatProductTwice(std::string_view text)
{
    // The text is known only at run time, so its placeholders are not checked by the compiler. A
    // text with one placeholder simply leaves the second argument unused.
    return fmt::format(fmt::runtime(text), "Morvane", "Morvane");
}

// The program works relative to its own folder, the one that holds docs.
void lf_checkProgramFolder()
{
    std::error_code error;
    const auto status = std::filesystem::status(paths::docs, error);
    // A missing docs folder may be reported as an error too; it is let through here and becomes
    // user error 41 below. Other failures, such as denied access, are thrown as they are.
    if (error && error != std::errc::no_such_file_or_directory)
        throw std::filesystem::filesystem_error("status", paths::docs, error);
    if (!std::filesystem::is_directory(status))
        throw vtm::UserErrorException(41, lf_formatProductTwice("{} must be run from the {} folder!"));
}

void lf_createFolderIfMissing(const std::filesystem::path& folder)
{
    if (!std::filesystem::exists(folder))
        std::filesystem::create_directory(folder);
}

// Clears the request for a scan in memory, in the saved settings and on screen, so that the next
// start does not repeat it.
void lf_switchScanOff(CheckboxParameter& scan)
{
    scan.current = false;
    scan.save();
    scan.showCheckMark();
    ui::gf_invalidate(window_bands::settingsArea);
}

std::vector<std::string> lf_liveryFolders(bool scan)
{
    std::vector<std::string> folders;
    // An empty list is a valid result here: without a scan, or with automatic search, the manual
    // folders are not used and need not be set.
    if (!scan || LIG_AUTOMATIC.current)
        return folders;
    folders.reserve(10);
    const std::array<const StringParameter*, 10> items{&lfolder0, &lfolder1, &lfolder2, &lfolder3,
                                                       &lfolder4, &lfolder5, &lfolder6, &lfolder7,
                                                       &lfolder8, &lfolder9};
    for (const auto* item : items) {
        if (auto folder = item->get(); !folder.empty())
            folders.push_back(std::move(folder));
    }
    if (folders.empty())
        throw vtm::UserErrorException(48, "Set lfolder parameter(-s) to your liveries first, see "
                                          "Manual 5.1 (or check Liveries automatic)");
    return folders;
}

void lf_scanLiveriesAtStartUp(bool scan)
{
    if (scan) {
        const bool prioritized = LIG_PRIORITIZE.current && !LIG_AUTOMATIC.current;
        gf_showStatus(fmt::format("Scanning {}for liveries ...", prioritized ? "prioritized " : ""),
                      false);
        gf_log(fmt::format("\n++++++++++++++++++++++++ liveries scan {} starts "
                           "++++++++++++++++++++++++++++++++",
                           LIG_AUTOMATIC.current ? "automatic" : "manual"));
    } else {
        gf_log("\n++++++++++++++++++++++++ liveries scan starts "
               "++++++++++++++++++++++++++++++++");
    }
    // Throws when a manual scan has no folder set. The scan then never begins, and its checkbox
    // stays on for the next start.
    const auto folders = lf_liveryFolders(scan);
    // A scan without any livery is a user error of its own; every return is a success.
    if (gf_scanLiveries(scan, LIG_AUTOMATIC.current, LIG_PRIORITIZE.current, folders) && scan)
        lf_switchScanOff(SCAN_LIVERIES);
    gf_log("-------------------------- liveries scan ends   --------------------------------\n");
}

void lf_scanAirportsAtStartUp()
{
    gf_showStatus("Scanning for addon airports ...", false);
    gf_log("\n++++++++++++++++++++++++ airports scan starts +++++++++++++++++++++++++++++");
    std::vector<std::string> extraFolders;
    extraFolders.reserve(10);
    gf_readAirportNames();
    // The scan replaces its own files in my_thirdparty; the user's stay.
    if (MSFS_2020.current)
        gf_removeFilesInFolder(paths::mySimaddon);
    if (!gf_scanAddonAirports(extraFolders))
        gf_showStatus("Warning: Scan has not found any add-on airports", true);
    // Reached also when nothing was found, which is only a warning. An exception from the scan
    // skips this line and leaves the checkbox on.
    lf_switchScanOff(SCAN_AIRPORTS);
    airportDirectory.names.clear();
    gf_log("-------------------------- airports scan ends    ----------------------------\n");
}

void lf_rescanWhenSavedScanIsGone()
{
    // Has to run before the livery scan, which takes its mode from SCAN_LIVERIES. With the saved
    // file missing the setting is switched on, so the same start already rescans.
    if (std::filesystem::exists(paths::liveriesScanned) || SCAN_LIVERIES.current)
        return;
    gf_showStatus(fmt::format("File {} is gone, rescan liveries", paths::liveriesScanned.string()),
                  true);
    SCAN_LIVERIES.current = true;
    SCAN_LIVERIES.save();
    SCAN_LIVERIES.showCheckMark();
    ui::gf_invalidate(window_bands::settingsArea);
}

void lf_countHandMadeAirportFiles()
{
    windowState.thirdpartyFileCount = static_cast<int32_t>(gf_countFiles(paths::myThirdparty));
    windowState.simaddonFileCount = static_cast<int32_t>(gf_countFiles(paths::mySimaddon));
    ui::gf_invalidate(window_bands::statusPanel);
}

void lf_startUpSteps()
{
    // First, because the later steps use paths relative to the program folder.
    lf_checkProgramFolder();
    gf_startUpConfiguration();
    if (gf_exitPending())
        return;
    lf_createFolderIfMissing(paths::myRegcodes);
    gf_resetScanThrottle();
    lf_rescanWhenSavedScanIsGone();
    lf_scanLiveriesAtStartUp(SCAN_LIVERIES.current);
    if (gf_exitPending())
        return;
    if (SCAN_AIRPORTS.current) {
        // The panel shows zero while the scan changes the files; the real counts are taken after
        // it.
        windowState.simaddonFileCount = 0;
        windowState.thirdpartyFileCount = 0;
        ui::gf_invalidate(window_bands::statusPanel);
        lf_scanAirportsAtStartUp();
    }
    lf_countHandMadeAirportFiles();
    if (gf_exitPending()) {
        gf_requestExit(ExitReason::USER_CLOSED_SIM, 1);
        return;
    }
    gf_startTrafficRun();
}

void lf_startUpMRVN(std::stop_token stop)
{
    // A stop request only sets this token and interrupts nothing by itself, so it is handed over
    // before the first step.
    gf_bindStopRequest(std::move(stop));
    ++workerCount;
    try {
        lf_startUpSteps();
    } catch (...) {
        gf_reportException("lf_startUpMRVN");
    }
    --workerCount;
    --startUpWorkersAlive;
}

} // namespace

void gf_startStartUpWorker()
{
    // Raised here and not in the thread, so gf_startUpWorkerAlive is already true before the new
    // thread gets to run.
    ++startUpWorkersAlive;
    std::jthread next;
    try {
        next = std::jthread(lf_startUpMRVN);
    } catch (...) {
        // A worker that never started must not hold up a restart that waits for it.
        --startUpWorkersAlive;
        throw;
    }
    // The new worker may already be running while the old one is stopped, so the count can be 2
    // for a moment. The join blocks the caller until the old worker has returned.
    if (startUpWorker.joinable()) {
        startUpWorker.request_stop();
        startUpWorker.join();
    }
    startUpWorker = std::move(next);
}

// Uses the count because a finished thread stays joinable until it is joined, so the handle cannot
// tell whether it still runs.
bool gf_startUpWorkerAlive() { return startUpWorkersAlive.load() > 0; }

void gf_stopStartUpWorker()
{
    // Nothing was started, or an earlier call has already joined the worker; a repeated call is
    // harmless.
    if (!startUpWorker.joinable())
        return;
    startUpWorker.request_stop();
    startUpWorker.join();
}
