// bench_livery_scan: the walk of a livery folder of 5,000 aircraft.cfg files (twelve liveries
// each with the keys an AI-traffic package writes, a texture folder per livery, the four
// encodings in turn) with one scan worker and with one worker per hardware
// thread. Items are files. After the runs it prints the speed-up of the many workers over the
// one, against the goal of 0.7 times the number of workers.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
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

// Keeps the real time of each run for the speed-up line.
class SpeedUpReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                realTimes_[{static_cast<int>(run.counters.at("textures").value),
                            static_cast<int>(run.counters.at("workers").value)}] =
                    run.GetAdjustedRealTime();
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
    }

private:
    std::map<std::pair<int, int>, double> realTimes_; // (textures, workers)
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
