// bench_livery_scan: the walk of a livery folder of 5,000 aircraft.cfg files (twelve liveries
// each with the keys an AI-traffic package writes, a texture folder per livery, the four
// encodings in turn) with one scan worker and with one worker per hardware
// thread. Items are files. After the runs it prints the speed-up of the many workers over the
// one, against the goal of 0.7 times the number of workers.
//
// Two things bound the speed-up. The walking thread lists every folder and starts one thread
// per file by itself, so however many workers read the files, a scan takes at least that
// serial part: two runs time it alone (the listing of the same folders in name order, and
// 5,000 thread starts that deliver through futures). And the workers register every title in
// the one set of taken titles under its mutex: a run reads the same files on one thread and
// on one per hardware thread, without the walk. The last lines print both bounds.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <list>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "foundation/scan_throttle.h"
#include "liveries/community_maker.h"
#include "liveries/folder_walk.h"
#include "liveries/livery.h"
#include "liveries/scan_state.h"
#include "refdata/dbase.h"

namespace {

namespace fs = std::filesystem;

constexpr int fileCount = 5000;
constexpr int liveriesPerFile = 12;

const std::vector<std::string> types{"A320", "A321", "B738", "B77W", "E190", "CRJ9", "A359"};
const std::vector<std::string> airlines{"DLH", "KLM", "BAW", "AFR", "UAE", "DAL", "SWA"};

// The folder of the files, made once for all runs and removed at the end.
class ScanFolder {
public:
    explicit ScanFolder(bool textureFolders)
        : root_(fs::temp_directory_path() /
                fmt::format("morvane-bench-liveries-{}-{}",
                            std::chrono::steady_clock::now().time_since_epoch().count(),
                            textureFolders))
    {
        const CfgEncoding encodings[] = {CfgEncoding::eightBit, CfgEncoding::utf8WithBom,
                                         CfgEncoding::utf16LittleEndian,
                                         CfgEncoding::utf16BigEndian};
        for (int file = 0; file < fileCount; ++file) {
            const std::string& type = types[file % types.size()];
            FakeAircraft aircraft{fmt::format("AI_{}_{:04}", type, file), type, {},
                                  encodings[file % 4], textureFolders};
            for (int k = 0; k < liveriesPerFile; ++k) {
                const std::string& airline = airlines[(file + k) % airlines.size()];
                aircraft.liveries.emplace_back(
                    0, airline, type, k % 4 == 3,
                    fmt::format("{} {} livery {} of {}", airline, type, k, file),
                    k == 0 ? fmt::format("D-B{:04}", file) : std::string(), false);
            }
            gf_writeFakeAircraft(root_ / "fsltl-traffic-base", aircraft);
        }
    }

    ~ScanFolder()
    {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    fs::path packages() const { return root_ / "fsltl-traffic-base"; }

private:
    fs::path root_;
};

const ScanFolder& lf_scanFolder(bool textureFolders)
{
    static const ScanFolder withTextures(true);
    static const ScanFolder withoutTextures(false);
    return textureFolders ? withTextures : withoutTextures;
}

void lf_fillDatabase()
{
    dbase.aircrafts = {types.begin(), types.end()};
    dbase.large = {types.begin(), types.end()};
    dbase.ICAO_airlines = {airlines.begin(), airlines.end()};
}

void BM_LiveryScan(benchmark::State& state)
{
    const fs::path folder = lf_scanFolder(state.range(1) != 0).packages();
    lf_fillDatabase();
    scanWorkerLimit = static_cast<int32_t>(state.range(0));
    std::size_t liveries = 0;
    for (auto _ : state) {
        scannedLiveries.clear();
        gf_resetScanState();
        scanWorkersRunning = 0;
        gf_searchLiveriesInFolder(1, folder);
        liveries = scannedLiveries.size();
    }
    if (liveries != static_cast<std::size_t>(fileCount * liveriesPerFile))
        state.SkipWithError(fmt::format("{} liveries found", liveries).c_str());
    state.SetItemsProcessed(state.iterations() * fileCount);
    state.counters["workers"] = static_cast<double>(state.range(0));
    state.counters["textures"] = static_cast<double>(state.range(1));
}

BENCHMARK(BM_LiveryScan)
    ->ArgNames({"workers", "textures"})
    ->ArgsProduct({{1, gf_hardwareThreadCount()}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

// The folders below the given one, depth first in name order as the walk lists them; the
// count of folders listed.
std::size_t lf_listInNameOrder(const fs::path& folder)
{
    std::size_t listed = 1;
    for (const fs::directory_entry& entry : gf_sortedEntries(folder))
        if (entry.is_directory() && !entry.is_symlink())
            listed += lf_listInNameOrder(entry.path());
    return listed;
}

void BM_FolderListing(benchmark::State& state)
{
    const fs::path folder = lf_scanFolder(state.range(0) != 0).packages();
    std::size_t listed = 0;
    for (auto _ : state)
        listed = lf_listInNameOrder(folder);
    state.counters["folders"] = static_cast<double>(listed);
    state.counters["textures"] = static_cast<double>(state.range(0));
}

BENCHMARK(BM_FolderListing)
    ->ArgName("textures")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

// One detached thread per file, each delivering an empty result through its future, the
// futures taken oldest first: the walk's own share of starting its workers.
void BM_ThreadStarts(benchmark::State& state)
{
    const auto deliver = [](std::promise<std::list<Livery>> result) { result.set_value({}); };
    for (auto _ : state) {
        std::vector<std::future<std::list<Livery>>> pending;
        pending.reserve(fileCount);
        for (int file = 0; file < fileCount; ++file) {
            std::promise<std::list<Livery>> result;
            pending.push_back(result.get_future());
            std::thread(deliver, std::move(result)).detach();
        }
        for (auto& future : pending)
            future.get();
    }
    state.SetItemsProcessed(state.iterations() * fileCount);
}

BENCHMARK(BM_ThreadStarts)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

std::vector<fs::path> lf_aircraftCfgs(const fs::path& folder)
{
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename() == "aircraft.cfg")
            files.push_back(entry.path());
    return files;
}

// The workers' own part: the files read by a fixed number of threads that take the next file
// in turn, without the walk, its thread starts or its futures.
void BM_FileReading(benchmark::State& state)
{
    static const std::vector<fs::path> files = lf_aircraftCfgs(lf_scanFolder(false).packages());
    lf_fillDatabase();
    const auto threads = static_cast<int>(state.range(0));
    std::size_t liveries = 0;
    for (auto _ : state) {
        gf_resetScanState();
        std::atomic<std::size_t> next{0};
        std::atomic<std::size_t> found{0};
        std::vector<std::thread> readers;
        for (int thread = 0; thread < threads; ++thread)
            readers.emplace_back([&] {
                for (std::size_t file = next++; file < files.size(); file = next++)
                    found += gf_searchLiveriesinFile(1, files[file]).size();
            });
        for (std::thread& reader : readers)
            reader.join();
        liveries = found;
    }
    if (liveries != static_cast<std::size_t>(fileCount * liveriesPerFile))
        state.SkipWithError(fmt::format("{} liveries found", liveries).c_str());
    state.SetItemsProcessed(state.iterations() * fileCount);
    state.counters["readers"] = threads;
}

BENCHMARK(BM_FileReading)
    ->ArgName("readers")
    ->Arg(1)
    ->Arg(gf_hardwareThreadCount())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);

// Keeps the real time of each run for the speed-up line.
class SpeedUpReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                keep(run);
        ConsoleReporter::ReportRuns(runs);
    }

    void printSpeedUp() const
    {
        const int workers = gf_hardwareThreadCount();
        for (const int textures : {1, 0}) {
            const auto one = realTimes_.find({textures, 1});
            const auto many = realTimes_.find({textures, workers});
            if (workers == 1 || one == realTimes_.end() || many == realTimes_.end())
                continue;
            const double speedUp = one->second / many->second;
            std::printf("%s texture folders: speed-up with %d workers %.2f (goal: at least "
                        "%.2f), %.2f per worker\n",
                        textures ? "with" : "without", workers, speedUp, 0.7 * workers,
                        speedUp / workers);
        }
        printSerialPart();
        printReading();
    }

private:
    static constexpr int listingOnly = -1; // the workers key of a listing run

    void keep(const Run& run)
    {
        const std::string name = run.benchmark_name();
        if (name.rfind("BM_ThreadStarts", 0) == 0) {
            threadStarts_ = run.GetAdjustedRealTime();
            return;
        }
        if (name.rfind("BM_FileReading", 0) == 0) {
            readingTimes_[static_cast<int>(run.counters.at("readers").value)] =
                run.GetAdjustedRealTime();
            return;
        }
        const int textures = static_cast<int>(run.counters.at("textures").value);
        const int workers = name.rfind("BM_FolderListing", 0) == 0
                                ? listingOnly
                                : static_cast<int>(run.counters.at("workers").value);
        realTimes_[{textures, workers}] = run.GetAdjustedRealTime();
    }

    // The serial part of a scan and the greatest speed-up it leaves to any number of workers.
    void printSerialPart() const
    {
        if (threadStarts_ <= 0)
            return;
        for (const int textures : {1, 0}) {
            const auto one = realTimes_.find({textures, 1});
            const auto listing = realTimes_.find({textures, listingOnly});
            if (one == realTimes_.end() || listing == realTimes_.end())
                continue;
            const double serial = listing->second + threadStarts_;
            std::printf("%s texture folders: the walking thread's own part is %.0f ms (listing "
                        "%.0f ms, %d thread starts %.0f ms): at most a speed-up of %.2f\n",
                        textures ? "with" : "without", serial, listing->second, fileCount,
                        threadStarts_, one->second / serial);
        }
    }

    // How much faster the workers' own part gets with one reader per hardware thread.
    void printReading() const
    {
        const int readers = gf_hardwareThreadCount();
        const auto oneReader = readingTimes_.find(1);
        const auto manyReaders = readingTimes_.find(readers);
        if (readers == 1 || oneReader == readingTimes_.end() || manyReaders == readingTimes_.end())
            return;
        std::printf("the files alone, without the walk: %d readers %.2f times as fast as "
                    "one (%.0f ms against %.0f ms)\n",
                    readers, oneReader->second / manyReaders->second, manyReaders->second,
                    oneReader->second);
    }

    std::map<std::pair<int, int>, double> realTimes_; // (textures, workers)
    std::map<int, double> readingTimes_;              // by readers
    double threadStarts_ = 0;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SpeedUpReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSpeedUp();
    benchmark::Shutdown();
    return 0;
}
