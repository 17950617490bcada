// Hostile download servers and archives, each case with the bound it must stay within: a reply
// far larger than its kind, a server that trickles or never answers, and archives that expand
// far beyond their size. Nothing large is left in the working folder afterwards, and the memory
// the process reaches grows by little.

#include "foundation/folders.h"
#include "settings/settings_keys.h"
#include "startup/addon_pack.h"
#include "startup/downloads.h"
#include "startup/sha256.h"
#include "startup/version_check.h"
#include "tests/startup/download_fixture.h"
#include "tests/support/hostile_server.h"
#include "tests/support/zip_bomb.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using download_testing::DownloadFixture;
using testing_support::BombEntry;
using testing_support::gf_writeZipBomb;
using testing_support::HostileHttpServer;

// Decimal, so 50 * mb is 50,000,000 bytes. It sizes the flooding replies, whereas the archive
// cases count in mib below.
constexpr std::uintmax_t mb = 1000 * 1000;
// What a case may leave in the working folder (the log and the folders the fixture makes).
constexpr std::uintmax_t mostLeftBytes = 256 * 1024;
// How far the memory the process reaches may grow during a case.
constexpr long mostMemoryGrowthKb = 64 * 1024;

// ru_maxrss is the highest resident size since the process started, in kilobytes on Linux, and it
// does not fall when memory is freed. A difference between two readings therefore shows only
// growth beyond the earlier peak: a case that stays below what an earlier one reached measures 0.
long lf_peakMemoryKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Walks subfolders too and adds up regular files only, so empty folders count as nothing. The
// folder must exist, otherwise the iterator throws.
std::uintmax_t lf_bytesIn(const fs::path& folder)
{
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            bytes += entry.file_size();
    return bytes;
}

// What a case measured, checked against its bounds and printed for the record.
struct Measured {
    // Wall time of the call alone, from the steady clock, so a change of the system time cannot
    // distort it.
    std::chrono::milliseconds time;
    long memoryGrowthKb;
    std::uintmax_t leftBytes;
};

class HostileDownloads : public DownloadFixture {
protected:
    // Runs the call once between two readings. The clock is stopped before the working folder is
    // walked, so the size of that folder does not add to the time.
    template <typename Call>
    Measured measure(Call&& call)
    {
        const long memoryBefore = lf_peakMemoryKb();
        const auto start = std::chrono::steady_clock::now();
        call();
        const auto time = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        // A braced list is evaluated from left to right, so the peak is read before the folder
        // walk can raise it.
        return {time, lf_peakMemoryKb() - memoryBefore, lf_bytesIn(folders_.work())};
    }

    // Prints before checking, so the figures are on record when a bound fails too. EXPECT rather
    // than ASSERT lets one run report every bound that was passed.
    void expectWithinBounds(const char* label, const Measured& measured,
                            std::chrono::milliseconds mostTime) const
    {
        std::cout << fmt::format("{}: {} ms, memory +{} KB, {} bytes left in the working folder\n",
                                 label, measured.time.count(), measured.memoryGrowthKb,
                                 measured.leftBytes);
        EXPECT_LE(measured.time, mostTime);
        EXPECT_LE(measured.memoryGrowthKb, mostMemoryGrowthKb);
        EXPECT_LE(measured.leftBytes, mostLeftBytes);
    }
};

// An empty transferTime leaves the version file's usual bounds in force. mostTime is what the test
// grants the whole call, and is wider than the transfer bound: 10 s where the transfer is given up
// after 2 s.
struct ServerCase {
    const char* label;
    HostileHttpServer::Route route;
    std::optional<std::chrono::seconds> transferTime; // the version file's bound, shortened
    const char* warning;                             // the start of the line the bound logs
    std::chrono::seconds mostTime;
};

TEST_F(HostileDownloads, VersionFileServersThatFloodTrickleOrStaySilent)
{
    using Behaviour = HostileHttpServer::Behaviour;
    // The two floods differ only in whether the length is announced, since a reply without one can
    // only be bounded by counting what arrives. At 2 bytes a second about 4 bytes come in 2 s, far
    // below 16384, so only the time bound can end the trickle.
    const ServerCase cases[] = {
        {"a version reply of 50 MB", {Behaviour::flood, 50 * mb}, std::nullopt,
         "is larger than 16384 bytes, download stopped", 10s},
        {"a version reply of 50 MB that announces its length", {Behaviour::flood, 50 * mb, true},
         std::nullopt, "is larger than 16384 bytes, download stopped", 10s},
        {"a server that sends 2 bytes a second", {Behaviour::trickle}, 2s,
         "took longer than 2 s, given up", 10s},
        {"a server that never answers", {Behaviour::silent}, 2s, "took longer than 2 s, given up",
         10s},
    };
    for (const ServerCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Each row gets its own server, so no route or behaviour carries over from the row before.
        HostileHttpServer server(folders_.root() / "served");
        server.route("/downloads/release/version.json", c.route);
        // The final 1 overwrites the address of the previous row's server. This has to happen
        // before the lambda below asks gf_downloadBase() for the address.
        setenv("MORVANE_DOWNLOAD_BASE", server.base().c_str(), 1);
        if (c.transferTime) {
            // Works on a copy of the table's row, so the size bound and the others keep their
            // usual values while the time is shortened.
            auto bounds = transferBoundsTable[static_cast<int>(Transfer::versionFile)];
            bounds.transferTime = *c.transferTime;
            gf_setTransferBounds(Transfer::versionFile, bounds);
        }
        // Starts as something other than Version{}, so that the comparison below shows what the
        // call returned and not a variable left untouched.
        Version version{1, 2, 3};
        // The curl handle lives inside the lambda: its set-up counts towards the measurement, and
        // it is gone before the closing figures are read.
        const Measured measured = measure([&] {
            const CurlHandle handle(curl_easy_init());
            version = gf_downloadVersion(handle.get(),
                                         gf_downloadBase() + "/downloads/release/version.json");
        });
        expectWithinBounds(c.label, measured, c.mostTime);
        EXPECT_EQ(version, Version{});
        EXPECT_TRUE(loggedContaining(c.warning));
        EXPECT_FALSE(fs::exists(paths::versionJson));
        // Puts the table's row back. Otherwise the shortened time would still apply to a later
        // row, or to a later test in the same process. A failed EXPECT does not leave the loop, so
        // this line is still reached.
        gf_setTransferBounds(Transfer::versionFile,
                             transferBoundsTable[static_cast<int>(Transfer::versionFile)]);
    }
}

// The transfer picks three things at once: the row of bounds to change, the place the archive is
// served from and the download that fetches it. In an entry the first number is the size it
// expands to, the second, if given, the size it claims.
struct ArchiveCase {
    const char* label;
    Transfer transfer;
    std::vector<BombEntry> entries;
    // The archive kind's bounds for the case: the table's row with these unpacking bounds.
    std::optional<std::uintmax_t> entryBytes, contentBytes;
    std::optional<std::size_t> entryCount;
    const char* warning; // a part of the line that refuses it
};

// Binary, to match the limits in the warnings: 4 * mib is 4194304.
constexpr std::uint64_t mib = 1024 * 1024;

// Entries of 1 MiB that each claim 100 bytes.
std::vector<BombEntry> lf_lyingEntries(int count)
{
    std::vector<BombEntry> entries;
    // The two-digit number makes each name distinct, EG00.xml, EG01.xml and so on, so that every
    // entry is a file of its own.
    for (int i = 0; i < count; ++i)
        entries.push_back({fmt::format("EG{:02}.xml", i), 1 * mib, 100});
    return entries;
}

// Rows with empty bounds test the table's own limits, such as 256 MiB against 134217728 bytes. An
// entry claiming 100 bytes passes a check of declared sizes, so it has to be caught by what it
// really expands to. In the pack with bounds of 2 and 4 MiB each 1 MiB file is within the entry
// bound; four fill the whole bound and the fifth exceeds it, hence a warning without a file name.
const ArchiveCase archiveCases[] = {
    {"a database archive that expands to 256 MiB",
     Transfer::dbaseArchive,
     {{"dbase.xml", 256 * mib}},
     {}, {}, {},
     "dbase.xml of dbase.zip is larger than 134217728 bytes, not unpacked"},
    {"a database archive that claims 100 bytes and expands to 64 MiB",
     Transfer::dbaseArchive,
     {{"dbase.xml", 64 * mib, 100}},
     4 * mib, 4 * mib, {},
     "dbase.xml of dbase.zip is larger than 4194304 bytes, not unpacked"},
    {"a registration-code archive that expands to 64 MiB",
     Transfer::aigRegcodesArchive,
     {{"AIG-regcodes.xml", 64 * mib}},
     {}, {}, {},
     "AIG-regcodes.xml of AIG-regcodes.zip is larger than 33554432 bytes, not unpacked"},
    {"a database archive of many files",
     Transfer::dbaseArchive,
     lf_lyingEntries(17),
     {}, {}, {},
     "dbase.zip holds 17 files, more than 16"},
    {"a pack with a file of 16 MiB",
     Transfer::packArchive,
     {{"EGLL.xml", 1 * mib}, {"EHAM.xml", 16 * mib}},
     {}, {}, {},
     "EHAM.xml of my_simaddon2024.zip is larger than 8388608 bytes, not unpacked"},
    {"a pack whose files claim 100 bytes and expand beyond its whole bound",
     Transfer::packArchive,
     lf_lyingEntries(12),
     2 * mib, 4 * mib, {},
     "of my_simaddon2024.zip is larger than"},
    {"a pack of too many files",
     Transfer::packArchive,
     lf_lyingEntries(12),
     {}, {}, 10,
     "my_simaddon2024.zip holds 12 files, more than 10"},
    {"an installer archive that expands to 640 MiB",
     Transfer::installerArchive,
     {{"install_new_version.exe", 640 * mib}},
     {}, {}, {},
     "install_new_version.exe of setup_Morvane_d_v10.9.0.zip is larger than 536870912 bytes"},
    {"an installer archive that claims 100 bytes and expands to 64 MiB",
     Transfer::installerArchive,
     {{"install_new_version.exe", 64 * mib, 100}},
     4 * mib, 4 * mib, {},
     "install_new_version.exe of setup_Morvane_d_v10.9.0.zip is larger than 4194304 bytes"},
};

// GoogleTest finds this through the argument's namespace and uses it to print the parameter.
// Without it a failure would show the struct as raw bytes.
void PrintTo(const ArchiveCase& c, std::ostream* out) { *out << c.label; }

// Each case runs in the same order: SetUp installs its bounds, serveBomb places the archive and
// the version files, and download fetches it through the program's own function for that kind.
class ArchiveBombs : public HostileDownloads, public ::testing::WithParamInterface<ArchiveCase> {
protected:
    void SetUp() override
    {
        const ArchiveCase& c = GetParam();
        auto bounds = transferBoundsTable[static_cast<int>(c.transfer)];
        // An empty optional keeps the table's value. The database case with 4 MiB for entry and
        // content, for example, still has the usual limit of 16 files.
        bounds.entryBytes = c.entryBytes.value_or(bounds.entryBytes);
        bounds.contentBytes = c.contentBytes.value_or(bounds.contentBytes);
        bounds.entryCount = c.entryCount.value_or(bounds.entryCount);
        gf_setTransferBounds(c.transfer, bounds);
    }

    // Serves the bomb where the kind's download fetches it, and what that download needs.
    void serveBomb(const ArchiveCase& c) const
    {
        // Paths are relative to the served folder. A transfer without a place here makes at()
        // throw, so a new kind of archive needs a line in this map as well as in download().
        const std::map<Transfer, std::string> places{
            {Transfer::dbaseArchive, "dbase.zip"},
            {Transfer::aigRegcodesArchive, "AIG-regcodes.zip"},
            {Transfer::packArchive, "mysimaddon24/my_simaddon2024.zip"},
            {Transfer::installerArchive, "release/setup_Morvane_d_v10.9.0.zip"},
        };
        const fs::path bomb = downloads() / places.at(c.transfer);
        fs::create_directories(bomb.parent_path());
        gf_writeZipBomb(bomb, c.entries);
        serveFile("mysimaddon24/version.json", "1.2.0\n");
        // Written after the bomb because it carries the bomb's checksum. With a matching checksum
        // the installer archive gets as far as unpacking, where the bound under test refuses it.
        // The doubled braces are fmt's escape for single ones.
        serveFile("release/version.json",
                  fmt::format(R"({{"major":10,"minor":9,"patch":0,"sha256":"{}"}})",
                              *gf_fileSha256Hex(bomb)) +
                      "\n");
    }

    // The download of the kind; true when it took the archive.
    static bool download(Transfer transfer)
    {
        // The default branch has no result to return, so the presence of the unpacked installer
        // stands in for one. An accepted installer would make gf_checkProgramVersion throw its
        // offer, which also fails the test.
        switch (transfer) {
        case Transfer::dbaseArchive: return gf_downloadDbase(paths::input / "temp2.xml");
        case Transfer::aigRegcodesArchive:
            return gf_downloadAigRegcodes(paths::input / "AIG-regcodes.xml");
        case Transfer::packArchive: return gf_updateSimaddonPack();
        default: gf_checkProgramVersion(); return fs::exists(paths::installNewVersion);
        }
    }
};

TEST_P(ArchiveBombs, AreRefusedAndLeaveNothingLargeBehind)
{
    const ArchiveCase& c = GetParam();
    serveBomb(c);
    std::cout << fmt::format("{}: an archive of {} bytes\n", c.label,
                             lf_bytesIn(downloads()));
    // Set to a known value so that the last check can show that a refused pack did not record a
    // new version.
    MYSIMADDON24_VERSION.assign("");
    // Starts as true, so only a download that really reports refusal passes.
    bool taken = true;
    // The bomb was written beforehand, so making it does not count towards the time.
    const Measured measured = measure([&] { taken = download(c.transfer); });
    expectWithinBounds(c.label, measured, 30s);
    EXPECT_FALSE(taken);
    EXPECT_TRUE(loggedContaining(c.warning));
    EXPECT_EQ(MYSIMADDON24_VERSION.get(), "");
}

// GoogleTest allows only letters, digits and underscores in these names and requires them to be
// unique, so the labels are converted and no two may give the same name.
INSTANTIATE_TEST_SUITE_P(Cases, ArchiveBombs, ::testing::ValuesIn(archiveCases),
                         [](const auto& info) {
                             return testing_support::caseName(info.param.label);
                         });

} // namespace
