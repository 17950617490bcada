/*
 * Gives tests temporary folders, a prepared program environment and small file and waiting
 * helpers. The folder and environment classes change process-wide state in their constructors and
 * undo it in their destructors, so their lifetimes should nest. ProgramFolders reuses one root for
 * the whole process and empties it between uses, and installFakeSimulator builds its installation
 * inside that root.
 */
#include "tests/support/test_support.h"

#include "liveries/community_maker.h"
#include "liveries/saved_scan_maker.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

namespace testing_support {

TempFolder::TempFolder()
{
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = std::filesystem::temp_directory_path() /
                         ("morvane-test-" + std::to_string(random()));
        // create_directory returns false for a folder that already exists, so a name in use leads
        // to another attempt and never to a shared folder.
        if (std::filesystem::create_directory(candidate)) {
            // With symbolic links resolved, the path can be compared with what current_path()
            // reports.
            path_ = std::filesystem::canonical(candidate);
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempFolder::~TempFolder()
{
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

namespace {

// The folder all ProgramFolders of this process live in, removed when the process ends.
const std::filesystem::path& lf_processRoot()
{
    // Made at the first call and destroyed at normal process exit, so the path stays the same for
    // every ProgramFolders object.
    static const TempFolder root;
    return root.path();
}

bool g_programFoldersAlive = false;

// Removes everything inside the folder; the folder stays.
void lf_empty(const std::filesystem::path& folder)
{
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        std::filesystem::remove_all(entry.path());
}

} // namespace

ProgramFolders::ProgramFolders()
    : root_(lf_processRoot()), work_(root_ / "work"), roaming_(root_ / "roaming"),
      local_(root_ / "local"), previousWorkingFolder_(std::filesystem::current_path())
{
    // Checked before the folders are emptied, so the live object's files survive. The destructor
    // does not run for a constructor that throws, which leaves the flag set for the first object.
    if (g_programFoldersAlive)
        throw std::logic_error("a test's program folders while another's live");
    lf_empty(root_);
    std::filesystem::create_directories(work_ / "docs");
    std::filesystem::create_directories(work_ / "input");
    std::filesystem::create_directories(roaming_);
    std::filesystem::create_directories(local_);
    std::filesystem::create_directories(root_ / "run");
    setenv("XDG_CONFIG_HOME", roaming_.c_str(), 1);
    setenv("XDG_DATA_HOME", local_.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
    std::filesystem::current_path(work_);
    g_programFoldersAlive = true;
}

ProgramFolders::~ProgramFolders()
{
    g_programFoldersAlive = false;
    std::error_code ignored;
    // The process leaves work_ before the folder is removed, so it is not left in a deleted
    // working folder.
    std::filesystem::current_path(previousWorkingFolder_, ignored);
    // A test that made a file unreadable or a folder unwritable leaves it to the next emptying.
    try {
        lf_empty(root_);
    } catch (const std::filesystem::filesystem_error&) {
    }
}

namespace {

void lf_setEnvironment(const std::string& name, const std::optional<std::string>& value)
{
    if (value)
        setenv(name.c_str(), value->c_str(), 1);
    else
        unsetenv(name.c_str());
}

} // namespace

ScopedEnvironment::ScopedEnvironment(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name))
{
    // The old value is copied before the variable changes, because setenv may invalidate the
    // pointer from getenv. An unset variable leaves previous_ empty, and the destructor then
    // unsets it again.
    if (const char* previous = std::getenv(name_.c_str()))
        previous_ = previous;
    lf_setEnvironment(name_, value);
}

ScopedEnvironment::~ScopedEnvironment() { lf_setEnvironment(name_, previous_); }

// An AI-traffic package with a livery of every traffic category, so that a scan of the
// installation switches none of them off.
constexpr std::string_view fakeTrafficLiveries = R"(
    DLH; A320; Lufthansa Airbus A320; D-AIPA
    KLM; B738; KLM Boeing 737-800
    BAW; B77W; British Airways Boeing 777-300ER
    FDX; MD11; FedEx MD-11F; ; cargo
    NJE; C56X; NetJets Citation Excel
    PVT; C172; Private Cessna 172
    PVT; EC35; Private Eurocopter EC135
    PVT; F16; Private F-16 Fighting Falcon)";

std::filesystem::path installFakeSimulator(const ProgramFolders& folders)
{
    return installFakeSimulator(folders, fakeTrafficLiveries);
}

std::filesystem::path installFakeSimulator(const ProgramFolders& folders,
                                           std::string_view liveryList)
{
    const auto packages = folders.root() / "MSFS Packages";
    std::filesystem::create_directories(packages / "Official");
    gf_makeTrafficPackage(packages / "Community", "fsltl-traffic-base",
                          gf_parseLiveryList(liveryList));
    const auto cfg = folders.local() / "Packages" / "Microsoft.FlightSimulator_8wekyb3d8bbwe" /
                     "LocalCache" / "UserCfg.opt";
    // writeFile does not create folders, so the parents of the configuration file must exist
    // first.
    std::filesystem::create_directories(cfg.parent_path());
    writeFile(cfg, "InstalledPackagesPath \"" + packages.string() + "\"\r\n");
    return packages;
}

std::string caseName(std::string_view label)
{
    std::string name;
    bool wordStart = true;
    for (const char c : label) {
        // isalnum and toupper are undefined for negative values, which a plain char can hold for
        // non-ASCII bytes.
        const auto byte = static_cast<unsigned char>(c);
        if (!std::isalnum(byte)) {
            wordStart = true;
            continue;
        }
        // Only a word's first character is raised: "write-only 2mb file" gives "WriteOnly2mbFile",
        // the m staying small because the digit began the word. Labels that differ only in
        // punctuation get the same name.
        name += wordStart ? static_cast<char>(std::toupper(byte)) : c;
        wordStart = false;
    }
    return name;
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the deadline, so it runs at least once even with a zero
    // timeout, and once more after the last sleep. A slow condition can overrun the timeout.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string readFile(const std::filesystem::path& path)
{
    // A file that cannot be opened gives an empty string, so callers cannot tell it from an empty
    // file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeFile(const std::filesystem::path& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::vector<std::string> readLines(const std::filesystem::path& path)
{
    std::vector<std::string> lines;
    std::istringstream in(readFile(path));
    for (std::string line; std::getline(in, line);) {
        // Removes one CR per line, so LF files read the same way. The text "a\r\n\r\nb" gives "a",
        // an empty line and "b".
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::filesystem::path findOnPath(const std::string& name)
{
    const char* searchPath = std::getenv("PATH");
    std::istringstream folders(searchPath ? searchPath : "/usr/bin");
    // Folders are tried in PATH order and the first match wins. The test is for existence, not for
    // permission to execute.
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (const auto candidate = std::filesystem::path(folder) / name;
            std::filesystem::exists(candidate))
            return candidate;
    }
    throw std::runtime_error(name + " not found");
}

void copyReadyWorkingFolder(const std::filesystem::path& work)
{
    // Existing files of the same name are replaced, while other files already in the folder stay.
    std::filesystem::copy(MORVANE_RUNTIME_DIR, work,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
}

} // namespace testing_support
