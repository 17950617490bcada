// The real executable in a hostile environment: a download server that floods, an archive that
// expands far beyond its bound, a settings file nested 20,000 deep, a close while a restart is
// being prepared, close signals at the very start and from a closed terminal. Each case has
// its bounds: how long the program takes to start and to end, its exit code, the memory it
// reaches and what it leaves in its folders.

#include "tests/support/child_process.h"
#include "tests/support/hostile_server.h"
#include "tests/support/test_support.h"
#include "tests/support/zip_bomb.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::ChildProcess;
using testing_support::HostileHttpServer;
using testing_support::ProgramFolders;
using testing_support::readFile;
using testing_support::waitFor;
using testing_support::writeFile;

using Clock = std::chrono::steady_clock;

// What a run measured, for the record.
struct ProgramRun {
    std::chrono::milliseconds startTime{};
    std::chrono::milliseconds exitTime{};
    std::optional<int> exitCode;
    long peakMemoryKb = 0;
};

class HostileEnvironment : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("MORVANE_UI", "headless", 1);
        unsetenv("MORVANE_SIMULATOR");
        unsetenv("MORVANE_DOWNLOAD_BASE");
        testing_support::copyReadyWorkingFolder(folders.work());
        testing_support::installFakeSimulator(folders);
        fs::create_directories(settingsFile().parent_path());
    }

    fs::path settingsFile() const { return folders.roaming() / "Morvane" / "parameters.xml"; }
    std::string log() const { return readFile(folders.work() / "Log.txt"); }
    bool logHas(std::string_view text) const { return log().find(text) != std::string::npos; }
    std::size_t logCount(std::string_view text) const
    {
        const std::string all = log();
        std::size_t count = 0;
        for (auto at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
            ++count;
        return count;
    }

    // Starts the program, waits for the text in its log (the start), then sends the signal
    // unless it has ended by itself, and waits for its end.
    ProgramRun runProgram(std::string_view started, std::chrono::seconds startBound,
                          int signal = SIGTERM)
    {
        ProgramRun result;
        const auto start = Clock::now();
        ChildProcess program(MORVANE_EXECUTABLE, folders.work());
        const auto watch = [&] {
            if (const auto peak = program.peakMemoryKb())
                result.peakMemoryKb = std::max(result.peakMemoryKb, *peak);
        };
        EXPECT_TRUE(waitFor([&] { watch(); return logHas(started); }, startBound)) << log();
        result.startTime =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        watch();
        const auto close = Clock::now();
        if (program.running())
            program.signal(signal);
        result.exitCode = program.waitForExit(30s);
        result.exitTime =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - close);
        return result;
    }

    static void report(const char* label, const ProgramRun& measured)
    {
        std::cout << fmt::format("{}: started in {} ms, ended {} ms after the close with {}, "
                                 "memory at most {} KB\n",
                                 label, measured.startTime.count(), measured.exitTime.count(),
                                 measured.exitCode ? std::to_string(*measured.exitCode) : "no end",
                                 measured.peakMemoryKb);
    }

    // Files that a download or an unpacking leaves on failure, where the program puts them:
    // the working folder and its input folder.
    std::vector<std::string> leftovers() const
    {
        std::vector<std::string> found;
        for (const fs::path& folder : {folders.work(), folders.work() / "input"}) {
            for (const auto& entry : fs::directory_iterator(folder)) {
                const std::string name = entry.path().filename().string();
                if (entry.path().extension() == ".part" || entry.path().extension() == ".zip" ||
                    name == "version.json" || name == "temp2.xml")
                    found.push_back(name);
            }
        }
        return found;
    }

    ProgramFolders folders;
};

// The program holds about 16 MB after its start (about 75 MB with the address sanitizer); a
// reply or an archive held in memory would show hundreds of megabytes more.
#ifdef __SANITIZE_ADDRESS__
constexpr long mostMemoryKb = 160 * 1024;
#else
constexpr long mostMemoryKb = 64 * 1024;
#endif

TEST_F(HostileEnvironment, AVersionReplyOf50MegabytesIsRefused)
{
    HostileHttpServer server(folders.work() / "server");
    server.route("/downloads/release/version.json",
                 {HostileHttpServer::Behaviour::flood, 50'000'000});
    setenv("MORVANE_DOWNLOAD_BASE", server.base().c_str(), 1);
    const ProgramRun result = runProgram("Waiting for MSFS 2020 ...", 20s);
    report("a version reply of 50 MB", result);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_LE(result.exitTime, 10s);
    EXPECT_LE(result.peakMemoryKb, mostMemoryKb);
    EXPECT_TRUE(logHas("/downloads/release/version.json is larger than 16384 bytes, download "
                       "stopped"));
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

TEST_F(HostileEnvironment, ADatabaseArchiveThatExpandsFarBeyondItsBoundIsRefused)
{
    testing_support::gf_writeZipBomb(folders.work() / "server" / "downloads" / "dbase.zip",
                                     {{"dbase.xml", 256ull * 1024 * 1024}});
    // The program ends by itself: without its database it cannot run.
    const ProgramRun result = runProgram("Exiting: SYSTEM ERROR", 20s);
    report("a database archive that expands to 256 MiB", result);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_LE(result.exitTime, 15s);
    EXPECT_LE(result.peakMemoryKb, mostMemoryKb);
    EXPECT_TRUE(logHas("dbase.xml of dbase.zip is larger than 134217728 bytes, not unpacked"));
    EXPECT_TRUE(logHas("data base could not be read from on-line?"));
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
}

std::string lf_deepSettings()
{
    std::string xml = "<?xml version=\"1.0\"?>\n<parameters>"
                      "<parameter name=\"MAX_LIVE\" value=\"12\"/>";
    for (int i = 0; i < 20000; ++i)
        xml += "<x>";
    for (int i = 0; i < 20000; ++i)
        xml += "</x>";
    return xml + "</parameters>\n";
}

TEST_F(HostileEnvironment, ASettingsFileNested20000DeepStartsAndEndsQuickly)
{
    const std::string loaded = lf_deepSettings();
    writeFile(settingsFile(), loaded);
    const ProgramRun result = runProgram("Waiting for MSFS 2020 ...", 10s);
    report("a settings file nested 20,000 deep", result);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_LE(result.startTime, 5s);
    EXPECT_LE(result.exitTime, 10s);
    EXPECT_LE(fs::file_size(settingsFile()), loaded.size());
    pugi::xml_document saved;
    ASSERT_TRUE(saved.load_file(settingsFile().c_str()));
    const auto maxLive = saved.select_node("/parameters/parameter[@name='MAX_LIVE']").node();
    EXPECT_EQ(maxLive.attribute("value").as_int(), 12);
}

struct CloseSignal {
    const char* label;
    int signal;
    const char* started; // sent once the log shows this
};

TEST_F(HostileEnvironment, CloseSignalsEndTheProgramTheUsualWay)
{
    const CloseSignal signals[] = {
        // The log's first line: the program has barely begun.
        {"SIGTERM at the very start", SIGTERM, "(utc) Morvane version"},
        {"SIGHUP, a closed terminal", SIGHUP, "Waiting for MSFS 2020 ..."},
    };
    for (const CloseSignal& c : signals) {
        SCOPED_TRACE(c.label);
        const ProgramRun result = runProgram(c.started, 10s, c.signal);
        report(c.label, result);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_LE(result.exitTime, 10s);
        EXPECT_TRUE(logHas("Exiting: USER CLOSED SIM"));
        fs::remove(folders.work() / "Log.txt");
    }
}

TEST_F(HostileEnvironment, ACloseWhileARestartIsPreparedEndsTheProgram)
{
    const auto scenario = folders.root() / "scenario.json";
    writeFile(scenario, R"({
  "family": "2020", "version": [1, 37, 19, 0], "secondMs": 100, "frameRate": 30,
  "groundAltitude": 364,
  "user": {"lat": 50.0379, "lon": 8.5622, "altitude": 364, "heading": 250, "onGround": true,
           "groundSpeed": 0, "title": "Airbus A320 Neo Asobo", "model": "A20N"},
  "script": [{"at": 60, "loadFlight": true}]
})");
    setenv("MORVANE_SIMULATOR", scenario.c_str(), 1);
    const ProgramRun result = runProgram("Prepare for a restart ...", 30s);
    report("a close while a restart is prepared", result);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_LE(result.exitTime, 10s);
    EXPECT_TRUE(logHas("The restart is given up: Morvane was closed"));
    EXPECT_FALSE(logHas("Restarting after"));
    EXPECT_EQ(logCount("MSFS 2020 (1.37.19.0) connected"), 1u);
}

} // namespace
