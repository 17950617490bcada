// The download routine, the download base, version files and the two one-file archives, against
// a local HTTP server and a server that never answers.

#include "foundation/folders.h"
#include "foundation/run_control.h"
#include "settings/settings_keys.h"
#include "startup/downloads.h"
#include "tests/startup/download_fixture.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <stop_token>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using download_testing::DownloadFixture;
using testing_support::readFile;
using testing_support::writeFile;

// Bytes a text-mode copy would change: line feeds alone, CR LF pairs, a NUL and high bytes.
const std::string entryBytes = std::string("<dbase>\n\t<db reg=\"x\"/>\r\n") + '\0' + "\xff\xfe" + "</dbase>";

// One row per archive. The archive name is used twice: below downloads/ on the server, and
// relative to the working folder for the local copy that must be gone afterwards.
struct ArchiveKind {
    const char* label;
    const char* archive;
    bool (*download)(const fs::path&);
    const char* downloadWarning;
    const char* unzipWarning;
    fs::path target;
};

// googletest finds this by argument-dependent lookup and prints the label instead of the raw bytes
// of the struct.
void PrintTo(const ArchiveKind& value, std::ostream* out) { *out << value.label; }

const ArchiveKind archiveKinds[] = {
    {"Dbase", "dbase.zip", &gf_downloadDbase, "===> downloading dbase failed?",
     "===> unzipping dbase failed?", paths::input / "temp2.xml"},
    {"AigRegcodes", "AIG-regcodes.zip", &gf_downloadAigRegcodes,
     "===> downloading AIG-regcodes failed?", "===> unzipping AIG-regcodes failed?",
     paths::input / "AIG-regcodes.xml"},
};

class OneFileArchive : public DownloadFixture, public ::testing::WithParamInterface<ArchiveKind> {
protected:
    const ArchiveKind& kind() const { return GetParam(); }
    bool download() const { return kind().download(kind().target); }
    // Holds after success as well as after failure: neither the archive nor a .part file beside it
    // may stay in the working folder.
    void expectNoArchiveLeft() const
    {
        EXPECT_FALSE(fs::exists(kind().archive));
        EXPECT_FALSE(fs::exists(std::string(kind().archive) + ".part"));
    }
};

// Nothing is served, so the call fails at the transfer, before any unpacking; hence the download
// warning without the unzip warning. The stale archive must not be unpacked in place of the
// missing one, and it has to be gone at the end.
TEST_P(OneFileArchive, MissingOnTheServerLeavesTheTargetAsItWas)
{
    writeFile(kind().target, "previous");
    writeFile(kind().archive, "stale archive");
    EXPECT_FALSE(download());
    EXPECT_TRUE(logged(kind().downloadWarning));
    EXPECT_FALSE(logged(kind().unzipWarning));
    EXPECT_EQ(readFile(kind().target), "previous");
    expectNoArchiveLeft();
}

// Here the transfer succeeds and the unpacking fails. In contrast to a failed transfer, this costs
// the previous target: the caller finds no file rather than an old one.
TEST_P(OneFileArchive, NotAZipRemovesTheTarget)
{
    serveFile(kind().archive, "<html>not an archive</html>");
    writeFile(kind().target, "previous");
    EXPECT_FALSE(download());
    EXPECT_TRUE(logged(kind().unzipWarning));
    EXPECT_FALSE(fs::exists(kind().target));
    expectNoArchiveLeft();
}

// The folder entry is passed over, and the folder in the second entry's name has no influence on
// where the content lands: it goes to the fixed target path.
TEST_P(OneFileArchive, FileEntryLandsByteForByte)
{
    serveZip(kind().archive, {{"folder/", ""}, {"folder/content.xml", entryBytes}});
    EXPECT_TRUE(download());
    EXPECT_EQ(readFile(kind().target), entryBytes);
    EXPECT_FALSE(logged(kind().unzipWarning));
    expectNoArchiveLeft();
}

// The target holds one file, so with two file entries the last in archive order is what remains.
TEST_P(OneFileArchive, LaterFileEntryWins)
{
    serveZip(kind().archive, {{"first.xml", "first"}, {"second.xml", "second"}});
    EXPECT_TRUE(download());
    EXPECT_EQ(readFile(kind().target), "second");
}

// Both archives are well formed but have no file to write, which counts as a failed unpacking and
// removes the target just as a broken archive does.
TEST_P(OneFileArchive, ArchiveWithoutAFileFails)
{
    // The first element spells out its type so that the element type of the list can be deduced;
    // the nested braces are then converted to it.
    for (const auto& entries : {std::vector<ZipSourceEntry>{}, {{"only-a-folder/", ""}}}) {
        serveZip(kind().archive, entries);
        // Written in each pass, because the pass before has removed it.
        writeFile(kind().target, "previous");
        EXPECT_FALSE(download()) << entries.size() << " entries";
        EXPECT_TRUE(logged(kind().unzipWarning));
        EXPECT_FALSE(fs::exists(kind().target));
        expectNoArchiveLeft();
    }
}

// The label becomes part of the test name, where googletest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Archives, OneFileArchive, ::testing::ValuesIn(archiveKinds),
                         [](const auto& info) { return std::string(info.param.label); });

using DownloadFile = DownloadFixture;

// Both transfers go through one curl handle, so the second also shows that a failed transfer
// leaves the handle usable.
TEST_F(DownloadFile, FailureKeepsTheTargetAndSuccessReplacesIt)
{
    writeFile("target.bin", "previous");
    const CurlHandle handle(curl_easy_init());
    EXPECT_FALSE(gf_downloadFile(handle.get(), gf_downloadBase() + "/downloads/missing",
                                 "target.bin", true, Transfer::airportFile));
    EXPECT_EQ(readFile("target.bin"), "previous");
    EXPECT_FALSE(fs::exists("target.bin.part"));

    serveFile("present", "new content\n");
    EXPECT_TRUE(gf_downloadFile(handle.get(), gf_downloadBase() + "/downloads/present",
                                "target.bin", false, Transfer::airportFile));
    EXPECT_EQ(readFile("target.bin"), "new content\n");
}

// The file is served, so neither failure can be blamed on the server: the first call has no
// handle, the second names a folder that does not exist and cannot open its output.
TEST_F(DownloadFile, NullHandleOrUnwritableTargetFails)
{
    serveFile("present", "x");
    const std::string url = gf_downloadBase() + "/downloads/present";
    EXPECT_FALSE(gf_downloadFile(nullptr, url, "target.bin", true, Transfer::airportFile));
    EXPECT_FALSE(fs::exists("target.bin"));

    const CurlHandle handle(curl_easy_init());
    EXPECT_FALSE(gf_downloadFile(handle.get(), url, "no-such-folder/target.bin", true,
                                 Transfer::airportFile));
    EXPECT_TRUE(logged("could not open output file: no-such-folder/target.bin"));
}

// The connection itself succeeds, since the kernel completes it without an accept, so the call has
// to end by a limit on the waiting that follows.
TEST_F(DownloadFile, ServerThatNeverAnswersTimesOut)
{
    using namespace std::chrono_literals;
    // Process-wide values; the fixture's destructor puts the defaults back.
    gf_setDownloadTimeouts({2s, 1, 1s});
    const download_testing::SilentServer silent;
    const CurlHandle handle(curl_easy_init());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(gf_downloadFile(handle.get(), silent.base() + "/downloads/dbase.zip",
                                 "dbase.zip", true, Transfer::dbaseArchive));
    // Far above the shortened values, so that a slow machine still passes while a transfer that
    // hangs does not.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s);
    EXPECT_FALSE(fs::exists("dbase.zip"));
    EXPECT_FALSE(fs::exists("dbase.zip.part"));
}

// A stalled download ends within about a second of the run's end: an exit request, or the stop
// request of the thread that downloads (a start-up worker being replaced).
TEST_F(DownloadFile, AStalledDownloadEndsSoonAfterAnExitOrStopRequest)
{
    using namespace std::chrono_literals;
    // The timeouts keep their defaults in this test, so the early end has to come from the request
    // and not from a shortened limit.
    const download_testing::SilentServer silent;
    const std::string url = silent.base() + "/downloads/release/version.json";
    for (const bool byStopRequest : {false, true}) {
        SCOPED_TRACE(byStopRequest ? "stop request" : "exit request");
        // Starts as true so that the check below fails if the thread never stores a result.
        std::atomic<bool> downloaded{true};
        std::chrono::steady_clock::duration took{};
        std::jthread downloader([&](std::stop_token stop) {
            // Called on the downloading thread and ahead of the transfer, because the stop request
            // belongs to the thread that downloads.
            gf_bindStopRequest(std::move(stop));
            const CurlHandle handle(curl_easy_init());
            const auto start = std::chrono::steady_clock::now();
            downloaded =
                gf_downloadFile(handle.get(), url, "version.json", false, Transfer::versionFile);
            took = std::chrono::steady_clock::now() - start;
        });
        // Gives the transfer time to reach its wait. The pause counts towards the measured time:
        // of the 2500 ms allowed below, about 2000 ms remain for noticing the request.
        std::this_thread::sleep_for(500ms);
        if (byStopRequest)
            downloader.request_stop();
        else
            exitRequested = true;
        // took is a plain variable; the join orders the thread's write before the read below. The
        // flag is cleared after the join as well, so that the thread cannot miss it.
        downloader.join();
        exitRequested = false;
        EXPECT_FALSE(downloaded);
        EXPECT_LT(took, 2500ms) << "the transfer waited out its timeouts";
        EXPECT_FALSE(fs::exists("version.json.part"));
    }
}

// version is Version{} where the file gives none, and sha256 is empty where no usable checksum is
// published.
struct VersionFileCase {
    const char* label;
    std::string content;
    Version version;
    std::string sha256;
};

void PrintTo(const VersionFileCase& value, std::ostream* out) { *out << value.label; }

class VersionFile : public DownloadFixture, public ::testing::WithParamInterface<VersionFileCase> {};

TEST_P(VersionFile, FirstLineGivesTheVersion)
{
    serveFile("release/version.json", GetParam().content);
    const CurlHandle handle(curl_easy_init());
    const auto published =
        gf_downloadPublishedVersion(handle.get(), gf_downloadBase() + "/downloads/release/version.json");
    EXPECT_EQ(published.version, GetParam().version);
    EXPECT_EQ(published.sha256, GetParam().sha256);
    // The downloaded copy is temporary and must be gone once it has been read.
    EXPECT_FALSE(fs::exists(paths::versionJson));
}

// In small letters, while the JsonWithChecksum case publishes the same 64 digits as capitals: the
// checksum has to come back in lower case.
const std::string digest(64, 'a');

// The first line may be a dotted version or a JSON object, with LF, CR LF or no line end. A
// checksum of the wrong length, such as the three digits in ShortChecksum, is dropped without
// spoiling the version, and an empty file gives the default version rather than an error.
INSTANTIATE_TEST_SUITE_P(
    Files, VersionFile,
    ::testing::Values(
        VersionFileCase{"Dotted", "10.8.2\nignored\n", {10, 8, 2}, ""},
        VersionFileCase{"DottedCrLf", "10.8.2\r\n", {10, 8, 2}, ""},
        VersionFileCase{"Json", "{\"major\":10,\"minor\":9,\"patch\":0}\n", {10, 9, 0}, ""},
        VersionFileCase{"JsonWithChecksum",
                        "{\"major\":10,\"minor\":9,\"patch\":0,\"sha256\":\"" + std::string(64, 'A') + "\"}",
                        {10, 9, 0}, digest},
        VersionFileCase{"ShortChecksum", "{\"major\":1,\"minor\":2,\"patch\":3,\"sha256\":\"abc\"}",
                        {1, 2, 3}, ""},
        VersionFileCase{"Empty", "", {}, ""}),
    [](const auto& info) { return std::string(info.param.label); });

// A failed download is told to the caller by the default Version alone; the log line carries the
// full address that was tried.
TEST_F(DownloadFile, MissingVersionFileGivesNoVersion)
{
    const CurlHandle handle(curl_easy_init());
    const std::string url = gf_downloadBase() + "/downloads/mysimaddon24/version.json";
    EXPECT_EQ(gf_downloadVersion(handle.get(), url), Version{});
    EXPECT_TRUE(logged("===> downloading \"" + url + "\" failed"));
    EXPECT_FALSE(fs::exists(paths::versionJson));
}

// Walks through the sources by precedence. The variable comes first and loses its trailing slash;
// next comes server/ in the working folder, provided it contains downloads/; the built-in address
// is the last resort.
TEST(DownloadBase, EnvironmentThenServerFolderThenConstant)
{
    testing_support::ProgramFolders folders;
    setenv("MORVANE_DOWNLOAD_BASE", "http://127.0.0.1:8000/", 1);
    EXPECT_EQ(gf_downloadBase(), "http://127.0.0.1:8000");

    unsetenv("MORVANE_DOWNLOAD_BASE");
    EXPECT_EQ(gf_downloadBase(), downloadServerAddress);
    fs::create_directories("server");
    EXPECT_EQ(gf_downloadBase(), downloadServerAddress) << "server/ without downloads/";
    fs::create_directories("server/downloads");
    EXPECT_EQ(gf_downloadBase(), "file://" + (folders.work() / "server").string());
    EXPECT_TRUE(std::string_view(downloadServerAddress).starts_with("https://"));
}

TEST(DownloadBase, FileAddressOfTheServerFolderDownloads)
{
    testing_support::ProgramFolders folders;
    unsetenv("MORVANE_DOWNLOAD_BASE");
    fs::create_directories("server/downloads");
    fs::create_directories(paths::input);
    ASSERT_TRUE(gf_writeZipArchive("server/downloads/dbase.zip", {{"dbase.xml", entryBytes}}));
    EXPECT_TRUE(gf_downloadDbase(paths::input / "temp2.xml"));
    EXPECT_EQ(readFile(paths::input / "temp2.xml"), entryBytes);
    // This archive was not put into server/downloads. A file address has no HTTP status to report
    // that, yet the download must fail all the same and leave no archive behind.
    EXPECT_FALSE(gf_downloadAigRegcodes(paths::input / "AIG-regcodes.xml"));
    EXPECT_FALSE(fs::exists("AIG-regcodes.zip"));
}

// The MSFS2024 folder is the answer when both flags are off; either flag by itself is enough to
// select MSFS.
TEST(DownloadBase, AirportArchiveFolderFollowsTheFamily)
{
    testing_support::ProgramFolders folders;
    const testing_support::ScopedEnvironment base("MORVANE_DOWNLOAD_BASE", "https://example.org");
    struct Case {
        bool msfs2020;
        bool use2020Folder;
        const char* url;
    };
    for (const auto& [msfs2020, use2020Folder, url] :
         {Case{false, false, "https://example.org/downloads/MSFS2024/"},
          Case{false, true, "https://example.org/downloads/MSFS/"},
          Case{true, false, "https://example.org/downloads/MSFS/"},
          Case{true, true, "https://example.org/downloads/MSFS/"}}) {
        MSFS_2020.current = msfs2020;
        EXPECT_EQ(gf_downloadBaseUrl(use2020Folder), url) << msfs2020 << use2020Folder;
    }
}

} // namespace
