/*
 * Finds aircraft.cfg files below a folder and gathers their liveries from worker threads.
 * gf_scanLiveryFolder checks and numbers a folder, then a FolderWalk goes through it depth first
 * and starts a detached worker per file. The worker reads the lines, SectionGrouping cuts them
 * into [fltsim.N] sections, and each section is turned into liveries. Results come back through
 * futures collected oldest first, so thread timing does not change the order in scannedLiveries.
 * Workers never touch that list; the walking thread alone splices into it.
 */
#include "liveries/folder_walk.h"

#include "foundation/log.h"
#include "foundation/run_control.h"
#include "foundation/scan_throttle.h"
#include "foundation/text_files.h"
#include "foundation/text_utils.h"
#include "liveries/aircraft_cfg.h"
#include "liveries/livery_model.h"
#include "liveries/section_processing.h"

#include <algorithm>
#include <array>
#include <deque>
#include <exception>
#include <future>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#include <fmt/format.h>

namespace {

namespace fs = std::filesystem;

// Numbers stop rising here, so an eleventh folder shares number 10 with the tenth.
constexpr int32_t lastFolderNumber = 10;
// Counted in characters of the narrow path string: a folder of 249 is still entered, one of 250 is
// not.
constexpr std::size_t longestDescendedPath = 249;
// Only a starting capacity that saves reallocations; longer sections still fit.
constexpr std::size_t sectionLineRoom = 48;

// Packages that hold airports, scenery or add-on airliners rather than AI traffic, and
// converted copies of liveries: the walk does not descend into them.
constexpr std::array<std::string_view, 9> notDescendedWords{
    "airport", "lvfr", "mkstudios", "simwings", "fsdreamteam",
    "navigraph", "flytampa", "inibuilds", "_CVT_"};

bool lf_contains(std::string_view text, std::string_view part)
{
    return text.find(part) != text.npos;
}

// The words are compared with case and against the whole path, so a match in a parent folder's
// name counts too. Links are refused because is_directory follows them, and a link to a parent
// would otherwise make the walk recurse into itself.
bool lf_isDescended(const fs::directory_entry& entry, const std::string& path)
{
    if (!entry.is_directory() || entry.is_symlink() || path.size() > longestDescendedPath)
        return false;
    return std::none_of(notDescendedWords.begin(), notDescendedWords.end(),
                        [&](std::string_view word) { return lf_contains(path, word); });
}

// Both parts are compared in upper case, so "Aircraft.CFG" is found as well.
bool lf_isAircraftCfg(const fs::directory_entry& entry)
{
    return entry.is_regular_file() &&
           gf_upperAscii(entry.path().extension().string()) == ".CFG" &&
           gf_upperAscii(entry.path().stem().string()) == "AIRCRAFT";
}

// Decides which of the two workers reads the file; the marker may stand anywhere in the path.
bool lf_isIvaoPath(const std::string& path)
{
    return lf_contains(path, "ivao_x-csl") || lf_contains(path, "IVAO_MTL");
}

// The lines of a section being collected from a file.
class SectionGrouping {
public:
    explicit SectionGrouping(bool ivao) : ivao_(ivao) { lines_.reserve(sectionLineRoom); }

    // A header starts a section; the header of another section ends one (a line whose first
    // "[" is among its first six characters; in an IVAO file, any "[").
    template <typename Process>
    void add(const std::string& line, Process&& process)
    {
        // Tested before endsSection, because this header contains a "[" too and would otherwise
        // only close the section before it.
        if (!gf_fltsimNumber(line).empty()) {
            inSection_ = true;
            if (!lines_.empty())
                flush(process);
            lines_.push_back(line);
        } else if (endsSection(line)) {
            // Lines after another section's header are dropped until the next fltsim header, as
            // are those before the first one.
            if (inSection_)
                flush(process);
            inSection_ = false;
        } else if (inSection_) {
            lines_.push_back(line);
        }
    }

    // Call once after the last line: no header follows the final section, so without this it would
    // be lost.
    template <typename Process>
    void finish(Process&& process)
    {
        if (inSection_)
            flush(process);
    }

private:
    bool endsSection(const std::string& line) const
    {
        const std::size_t bracket = line.find('[');
        // For an ordinary file, "title=[Test]" has its bracket at position 6 and stays in the
        // section, while a header indented by five spaces has it at 5 and ends it.
        return ivao_ ? bracket != line.npos : !line.empty() && bracket < 6;
    }

    template <typename Process>
    void flush(Process& process)
    {
        process(lines_);
        // The callback gets the lines by mutable reference and may change them; clearing gives the
        // next section an empty vector whatever was done.
        lines_.clear();
    }

    bool ivao_;
    bool inSection_ = false;
    std::vector<std::string> lines_;
};

// The file's lines in its character set, converted to UTF-8; nullopt when it cannot be read.
std::optional<std::vector<std::string>> lf_readAircraftCfg(const fs::path& aircraftCfg, bool ivao)
{
    // Both callers treat nullopt as a file without liveries, so an unreadable file does not stop
    // the scan.
    if (!fs::exists(aircraftCfg))
        return std::nullopt;
    const TextEncoding encoding = gf_detectEncoding(aircraftCfg);
    if (encoding == TextEncoding::none_found) {
        if (ivao)
            gf_logWarning(fmt::format("no character set found for {}", aircraftCfg.string()));
        return std::nullopt;
    }
    // Grown as read: a reserve by the byte count would hold many times the lines a file has.
    std::vector<std::string> lines;
    if (!gf_readLinesByEncoding(encoding, aircraftCfg, lines))
        return std::nullopt;
    return lines;
}

std::list<Livery> lf_liveriesOfFile(int32_t folderNumber, const fs::path& aircraftCfg)
{
    std::list<Livery> liveries;
    const auto lines = lf_readAircraftCfg(aircraftCfg, false);
    // The numbering is checked on the whole file first, so a file that fails gives no liveries at
    // all rather than some of its sections.
    if (!lines || !gf_checkFltsimNumbering(*lines, aircraftCfg))
        return liveries;
    const std::string model = gf_modelOfFile(aircraftCfg, *lines);
    if (model.empty())
        return liveries;
    const fs::path folder = aircraftCfg.parent_path();
    SectionGrouping grouping(false);
    const auto process = [&](std::vector<std::string>& section) {
        // Splicing moves the list nodes without copying liveries and keeps them in the order of
        // the file's sections.
        liveries.splice(liveries.end(),
                        gf_procesFltSimSection(folderNumber, section, model, aircraftCfg, folder));
    };
    for (const std::string& line : *lines)
        grouping.add(line, process);
    grouping.finish(process);
    return liveries;
}

// Runs on its own thread: counts itself out before it delivers, so that no worker is waited
// for after its result is in.
void lf_runWorker(std::promise<std::list<Livery>> result, bool ivao, int32_t folderNumber,
                  fs::path aircraftCfg)
{
    std::list<Livery> liveries;
    // Every exception has to be caught here, since one leaving a thread's function would end the
    // process. It travels through the promise and is raised again by get() in collectOldest.
    try {
        liveries = ivao ? gf_searchIvaoLiveriesInFile(folderNumber, aircraftCfg)
                        : gf_searchLiveriesinFile(folderNumber, aircraftCfg);
    } catch (...) {
        gf_workerDone();
        result.set_exception(std::current_exception());
        return;
    }
    gf_workerDone();
    result.set_value(std::move(liveries));
}

// A walk of one folder with the futures of the workers it has started.
class FolderWalk {
public:
    explicit FolderWalk(int32_t folderNumber) : folderNumber_(folderNumber) {}

    void walk(const fs::path& folder)
    {
        try {
            walkFolder(folder);
        } catch (const std::exception& failure) {
            gf_logWarning(fmt::format(
                "liveries search in folder {} aborted because of iterator problem: {}",
                folder.string(), failure.what()));
        }
        // Also reached after a failed listing, so the workers already started are still awaited.
        // gf_scanLiveryFolder reads the list's size right after the walk and relies on all results
        // being in.
        while (!pending_.empty())
            collectOldest("outer");
    }

private:
    // Depth first; a listing that fails ends the walk of the whole folder.
    void walkFolder(const fs::path& folder)
    {
        for (const fs::directory_entry& entry : gf_sortedEntries(folder)) {
            const std::string path = entry.path().string();
            bool descend = false;
            // A failure on one entry costs only that entry. The recursion below stands outside
            // this try, so a folder that cannot be listed passes up to walk().
            try {
                descend = lf_isDescended(entry, path);
                if (lf_isAircraftCfg(entry))
                    startWorker(entry.path(), lf_isIvaoPath(path));
            } catch (const std::exception& failure) {
                gf_logWarning(fmt::format("liveries search in {} aborted, cause: {}", path,
                                          failure.what()));
            }
            if (descend)
                walkFolder(entry.path());
        }
    }

    void startWorker(const fs::path& aircraftCfg, bool ivao)
    {
        // Waiting comes before the future is queued and the worker counted, so this file does not
        // take up a slot itself while it waits for one.
        gf_waitForWorkerSlot();
        std::promise<std::list<Livery>> result;
        // The future is taken before the promise moves into the thread; afterwards this function
        // no longer owns it.
        pending_.push_back(result.get_future());
        // Counted before it starts, so the count is never below the workers running; a thread
        // that cannot start leaves its future broken and is counted out at once.
        ++scanWorkersRunning;
        try {
            // The thread gets its own copies of the path and the number, because it is detached
            // and can outlive this call and the directory entry.
            std::thread(lf_runWorker, std::move(result), ivao, folderNumber_, aircraftCfg)
                .detach();
        } catch (...) {
            gf_workerDone();
            throw;
        }
        // Bounds the results held back, finished ones included: with a limit of 4, the fifth file
        // started makes the walk wait for the first.
        if (pending_.size() > static_cast<std::size_t>(scanWorkerLimit))
            collectOldest("inner");
    }

    void collectOldest(std::string_view where)
    {
        std::future<std::list<Livery>> oldest = std::move(pending_.front());
        pending_.pop_front();
        try {
            // get() blocks until that worker delivers, even if later ones are done, which keeps
            // the order of the files. A failed worker adds nothing, and the warning lets the rest
            // be collected.
            scannedLiveries.splice(scannedLiveries.end(), oldest.get());
        } catch (const std::exception& failure) {
            gf_logWarning(
                fmt::format("liveries search aborted, futs {}, {}", where, failure.what()));
        }
    }

    int32_t folderNumber_;
    // In the order the files were found, the oldest at the front.
    std::deque<std::future<std::list<Livery>>> pending_;
};

} // namespace

std::vector<fs::directory_entry> gf_sortedEntries(const fs::path& folder)
{
    std::vector<fs::directory_entry> entries{fs::directory_iterator(folder),
                                             fs::directory_iterator()};
    // The entries share their folder, so their whole paths compare as their names do.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        // Compares code units, not letters by language rules, so "B" comes before "a".
        return a.path().native() < b.path().native();
    });
    return entries;
}

void gf_scanLiveryFolder(FolderCounters& counters, const std::string& folder)
{
    if (folder.empty())
        return;
    const fs::path path(folder);
    if (!fs::exists(path)) {
        gf_log(folder + " does not exist, skipped!");
        return;
    }
    if (!fs::is_directory(path)) {
        gf_log(folder + " is not a folder name, skipped!");
        return;
    }
    // Raised only for an existing folder, so skipped names use up no number.
    if (counters.folderNumber < lastFolderNumber)
        ++counters.folderNumber;
    if (exitRequested.load() || userClosed.load())
        return;
    gf_searchLiveriesInFolder(counters.folderNumber, path);
    const auto size = static_cast<int64_t>(scannedLiveries.size());
    if (size == 0) {
        gf_log(fmt::format("No liveries {}", "found in " + folder));
        return;
    }
    // The list grows across folders, so a folder's share is the difference: 120 now after 80
    // before gives 40.
    const int64_t count = size - counters.previousSize;
    gf_log(fmt::format("{} liverie{} {}", count, count > 1 ? "s" : "", "found in " + folder));
    counters.total += count;
    counters.previousSize = size;
}

void gf_findTrafficPackages(const fs::path& community, std::vector<std::string>& packages)
{
    const auto found = [&](const std::string& path) {
        gf_log(fmt::format("Automatic scan found: \"{}\"", path));
        packages.push_back(path);
    };
    for (const fs::directory_entry& entry : gf_sortedEntries(community)) {
        const std::string path = entry.path().string();
        // Converted copies are left out here because the walk would enter none of their
        // subfolders: the whole path carries the excluded word.
        if (lf_contains(path, "aig-aitraffic-oci") && !lf_contains(path, "_CVT_"))
            found(path);
        if (lf_contains(path, "fsltl-traffic-base"))
            found(path);
        if (lf_contains(path, "justflight-aircraft-traffic-fleet"))
            found(path);
    }
}

void gf_searchLiveriesInFolder(int32_t folderNumber, const fs::path& folder)
{
    FolderWalk(folderNumber).walk(folder);
}

std::list<Livery> gf_searchLiveriesinFile(int32_t folderNumber, const fs::path& aircraftCfg)
{
    try {
        return lf_liveriesOfFile(folderNumber, aircraftCfg);
    } catch (const std::exception& failure) {
        gf_log(fmt::format("exception in lf_searchLiveriesinFile {}: {}", aircraftCfg.string(),
                           failure.what()));
        // Rethrown unchanged so that the future carries it to the walk; returning an empty list
        // would make the failure look like a file without liveries.
        throw;
    }
}

std::list<Livery> gf_searchIvaoLiveriesInFile(int32_t folderNumber, const fs::path& aircraftCfg)
{
    std::list<Livery> liveries;
    // Settled before any lines are read, so a file without a model is dropped early.
    const std::string model = gf_ivaoModel(aircraftCfg);
    if (model.empty())
        return liveries;
    const auto lines = lf_readAircraftCfg(aircraftCfg, true);
    if (!lines || !gf_checkFltsimNumbering(*lines, aircraftCfg))
        return liveries;
    const fs::path folder = aircraftCfg.parent_path();
    SectionGrouping grouping(true);
    const auto process = [&](std::vector<std::string>& section) {
        Livery livery =
            gf_procesIvaoFltSimSection(folderNumber, section, model, aircraftCfg, folder);
        // Here a section gives exactly one livery, and an empty airline marks one that is not to
        // be kept.
        if (!livery.airline.empty())
            liveries.push_back(std::move(livery));
    };
    for (const std::string& line : *lines)
        grouping.add(line, process);
    grouping.finish(process);
    return liveries;
}
