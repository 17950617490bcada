/*
 * Walks the scan folders and gives each BGL file that passes the filters to a thread of its own.
 * gf_scanAddonAirports runs the steps in order and takes one folder at a time; FolderWalk filters
 * the entries, starts the workers and keeps them in pending_ until they are joined. A worker's
 * failure travels through its promise and future back to the walk, which logs it and carries on.
 * The count of running workers goes up in startWorker and is handed back through gf_workerDone, so
 * the two have to stay paired on every path.
 */
#include "airportdata/addon_airport_scan.h"

#include "airportdata/addon_airport_files.h"
#include "airportdata/bgl_records.h"
#include "airportdata/scan_log.h"
#include "airportdata/scan_written_files.h"
#include "airportdata/tblo_handover.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/run_control.h"
#include "foundation/scan_throttle.h"
#include "foundation/status_line.h"
#include "settings/settings_keys.h"
#include "startup/install_detection.h"

#include <algorithm>
#include <array>
#include <deque>
#include <exception>
#include <filesystem>
#include <future>
#include <optional>
#include <set>
#include <span>
#include <system_error>
#include <thread>

#include <fmt/format.h>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view warningPrefix = "===> ";
constexpr std::size_t longestScanPath = 250;
// Searched as plain text in the whole path, case included, so one of these words in a parent
// folder's name rules out everything beneath it too.
constexpr std::array<std::string_view, 14> skippedPathWords{
    "fs-base",     "tutorials",     "aircraft",           "bushtrip",
    "discovery",   "point-of-interest", "simobjects",      "vcockpits",
    "aig-aitraffic", "justflight-aicraft", "fsltl",          "gsx-pro",
    "gsx-world",   "landingchallenge"};
// These rule out files, not folders: the walk still enters a folder whose name holds one of them.
// As the whole path is searched, the BGL files inside such a folder are left out all the same.
constexpr std::array<std::string_view, 3> skippedFileWords{"statics", "AFCAD Updates",
                                                           "_heliports"};

bool lf_holdsAny(std::string_view text, std::span<const std::string_view> words)
{
    return std::ranges::any_of(
        words, [&](std::string_view word) { return text.find(word) != std::string_view::npos; });
}

void lf_readAirportsOfFile(const fs::path& path)
{
    const std::optional<std::vector<uint8_t>> bytes = gf_readBglFile(path);
    if (!bytes)
        return;
    const std::string pathText = path.string();
    BglVisitor visitor;
    // Both callbacks capture by reference, so pathText and path have to stay alive for as long as
    // the visitor is used.
    visitor.airport = [&](const BglAirportRecord& record) { gf_readBglAirport(record, pathText); };
    // Left unset for MSFS 2020, where a not-recognised record therefore starts no search for a
    // code.
    if (!MSFS_2020.current)
        visitor.notRecognised = [&] { gf_notRecognisedAirport(path); };
    gf_walkBglAirports(*bytes, visitor);
}

// The worker of one BGL file; counts itself out at whichever end it reaches.
void lf_toParkingPositions(const fs::path& path, std::promise<void> done)
{
    // An exception that left a thread function would terminate the process. It is stored in the
    // promise instead, and lf_collect meets it again when it calls result.get().
    try {
        lf_readAirportsOfFile(path);
        // Called before the promise is settled, so the worker has been counted out by the time its
        // future becomes ready.
        gf_workerDone();
        done.set_value();
    } catch (...) {
        gf_workerDone();
        gf_logWarning(fmt::format("Exception in lf_toParkingPositions: {}", path.string()));
        done.set_exception(std::current_exception());
    }
}

// One started worker: the thread to join and the future that tells how it ended. lf_collect uses
// both, and once only, because get() empties the future.
struct PendingWorker {
    std::thread thread;
    std::future<void> result;
};

// Waits for the worker; the text of its failure, none when it ended normally.
std::optional<std::string> lf_collect(PendingWorker& worker)
{
    // After the join the promise is settled, so get() does not wait; it returns or rethrows what
    // the worker stored.
    worker.thread.join();
    try {
        worker.result.get();
        return std::nullopt;
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return "unknown failure";
    }
}

// The walk of one folder with the workers it starts; every worker has ended when it is gone.
class FolderWalk {
public:
    explicit FolderWalk(fs::path folder) : folder_(std::move(folder)) {}
    ~FolderWalk();
    FolderWalk(const FolderWalk&) = delete;
    FolderWalk& operator=(const FolderWalk&) = delete;

    void run();

private:
    // False when an exit request ends the walk.
    bool handleEntry(fs::recursive_directory_iterator& walk);
    bool firstVisit(const fs::path& directory);
    void startWorker(const fs::path& path);
    void collectAll();

    fs::path folder_;
    std::deque<PendingWorker> pending_; // oldest first
    // The folders entered so far: a link into one of them is not followed again.
    std::set<fs::path> walkedFolders_;
};

// Destroying a std::thread that is still joinable terminates the process. After a normal run
// pending_ is empty, so this loop matters when an exception leaves run early.
FolderWalk::~FolderWalk()
{
    for (PendingWorker& worker : pending_) {
        if (worker.thread.joinable())
            worker.thread.join();
    }
}

void FolderWalk::run()
{
    gf_addScanLogLine("Scanning for addon airports in " + folder_.string());
    // The start folder is recorded like the others, so a link further down that leads back to it
    // is not followed.
    firstVisit(folder_);
    std::error_code error;
    fs::recursive_directory_iterator walk(folder_,
                                          fs::directory_options::follow_directory_symlink |
                                              fs::directory_options::skip_permission_denied,
                                          error);
    const fs::recursive_directory_iterator end;
    // A failure with one entry is logged and the walk goes on to the next, while an error of the
    // iterator itself ends the loop. In both cases, and after an exit request, collectAll still
    // waits for the workers already started.
    while (!error && walk != end) {
        try {
            if (!handleEntry(walk))
                break;
        } catch (const std::exception& failure) {
            gf_addScanLogLine(fmt::format("{} airports search in folder {} aborted, cause: {}",
                                          warningPrefix, folder_.string(), failure.what()));
        }
        walk.increment(error);
    }
    if (error)
        gf_addScanLogLine(fmt::format(
            "{} airports search in folder {} aborted because of iterator problem: {}",
            warningPrefix, folder_.string(), error.message()));
    collectAll();
}

bool FolderWalk::handleEntry(fs::recursive_directory_iterator& walk)
{
    const fs::directory_entry& entry = *walk;
    const std::string path = entry.path().string();
    // Cancelling the pending recursion keeps the walk out of a skipped folder; for a file it
    // changes nothing. Returning true means that the walk goes on.
    if (gf_skipScanPath(path)) {
        walk.disable_recursion_pending();
        return true;
    }
    std::error_code error;
    const fs::file_status status = entry.status(error);
    // An entry that has vanished, or a link without a target, is not a failure: it is neither a
    // directory nor a regular file and drops out below as no candidate.
    if (error && error != std::errc::no_such_file_or_directory)
        throw fs::filesystem_error("status", entry.path(), error);
    if (fs::is_directory(status)) {
        if (!firstVisit(entry.path()))
            walk.disable_recursion_pending();
        return true;
    }
    // The order matters for the cost: gf_hasAirportSection is asked last, and only about regular
    // files whose extension and path have already passed.
    const bool candidate = fs::is_regular_file(status) &&
                           gf_isBglExtension(entry.path().extension().string()) &&
                           !lf_holdsAny(path, skippedFileWords) &&
                           gf_hasAirportSection(entry.path());
    if (!candidate)
        return true;
    if (exitRequested || userClosed)
        return false;
    startWorker(entry.path());
    return true;
}

bool FolderWalk::firstVisit(const fs::path& directory)
{
    std::error_code error;
    // canonical resolves links, so two routes to the same folder give one path and the second
    // insert reports false. This breaks cycles of links and keeps a folder from being walked twice
    // in the same run.
    const fs::path resolved = fs::canonical(directory, error);
    // A folder that cannot be resolved is left to the walk, which reports what it cannot open.
    return error || walkedFolders_.insert(resolved).second;
}

void FolderWalk::startWorker(const fs::path& path)
{
    gf_waitForWorkerSlot();
    std::promise<void> done;
    // Has to be taken before the promise is moved into the thread.
    std::future<void> result = done.get_future();
    // Counted before the thread exists, because the worker may finish and call gf_workerDone at
    // once. If the thread cannot be created, the catch block takes the count back and run logs the
    // failure.
    ++scanWorkersRunning;
    try {
        // std::thread keeps its own copy of the path, so the worker does not depend on the
        // directory entry, which changes as the walk moves on.
        pending_.push_back({std::thread(lf_toParkingPositions, path, std::move(done)),
                            std::move(result)});
    } catch (...) {
        gf_workerDone();
        throw;
    }
    // With a limit of 4, the fifth pending worker makes the walk wait for the oldest one, which
    // leaves four. Threads are thus joined along the way, and pending_ does not grow with the
    // number of files.
    if (pending_.size() <= static_cast<std::size_t>(scanWorkerLimit))
        return;
    const std::size_t waiting = pending_.size();
    const std::optional<std::string> failure = lf_collect(pending_.front());
    pending_.pop_front();
    if (failure)
        gf_addScanLogLine(fmt::format("{} airports search aborted, futs inner, \n{}\n{}\n{}",
                                      warningPrefix, *failure, waiting, path.string()));
}

void FolderWalk::collectAll()
{
    while (!pending_.empty()) {
        const std::optional<std::string> failure = lf_collect(pending_.front());
        pending_.pop_front();
        if (failure)
            gf_addScanLogLine(fmt::format("{} airports search in {} aborted, futs outer error: {}",
                                          warningPrefix, folder_.string(), *failure));
    }
}

void lf_scanOneFolder(const std::string& folder)
{
    if (folder.empty())
        return;
    std::error_code error;
    const fs::file_status status = fs::status(folder, error);
    // A path with nothing behind it is an expected case and only gets a status message below. Any
    // other error is thrown, is not caught in gf_scanAddonAirports and so ends the whole scan.
    if (error && error != std::errc::no_such_file_or_directory &&
        error != std::errc::not_a_directory)
        throw fs::filesystem_error("status", folder, error);
    if (!fs::exists(status)) {
        gf_showStatus(folder + " does not exist, skipped!", true);
        return;
    }
    if (!fs::is_directory(status)) {
        gf_showStatus(folder + " is not a folder name, skipped!", true);
        return;
    }
    FolderWalk(folder).run();
}

// A log that cannot be removed is reported, and the scan goes on.
void lf_removePreviousScanLog()
{
    try {
        if (fs::exists(paths::airportsScanLog))
            fs::remove(paths::airportsScanLog);
    } catch (const std::exception&) {
        gf_log("problems with removing previous files (maybe still open?)");
    }
}

void lf_appendSimulatorFolder(std::vector<std::string>& folders, const fs::path& subPath)
{
    // An empty path from gf_simInstallSubPath adds nothing to the list.
    if (std::string folder = gf_simInstallSubPath(subPath).string(); !folder.empty())
        folders.push_back(std::move(folder));
}

} // namespace

bool gf_scanAddonAirports(std::vector<std::string>& extraFolders)
{
    lf_removePreviousScanLog();
    gf_prepareScanWrittenFiles();
    gf_startHandover();
    gf_startScanLog();
    if (MSFS_2020.current)
        lf_appendSimulatorFolder(extraFolders, paths::official);
    lf_appendSimulatorFolder(extraFolders, paths::community);
    for (const std::string& folder : extraFolders)
        lf_scanOneFolder(folder);
    // The walks have joined their workers by now, so the log and the hand-over below come after
    // the last airport has been handled.
    gf_writeScanLog(paths::airportsScanLog);
    gf_log(paths::airportsScanLog.string() + " written");
    gf_clearStatus();
    gf_handOverToTblo();
    if (airportScanSucceeded)
        gf_log("Airports scan successful");
    return airportScanSucceeded;
}

bool gf_skipScanPath(std::string_view path)
{
    return path.size() >= longestScanPath || lf_holdsAny(path, skippedPathWords);
}

bool gf_isBglExtension(std::string_view extension)
{
    return extension == ".BGL" || extension == ".bgl";
}
