#pragma once
// Helpers shared by the test binaries.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

// A fresh temporary folder, removed with everything in it when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A working folder with docs/ and input/ and temporary application-data folders (XDG_CONFIG_HOME,
// XDG_DATA_HOME, XDG_RUNTIME_DIR set to folders inside it); the process works in it until the
// object goes. The program looks its application-data folder up once per process, so every test
// of a process gets the same folders, emptied when the object comes and when it goes; one at a
// time (a second while one lives throws std::logic_error).
class ProgramFolders {
public:
    ProgramFolders();
    ~ProgramFolders();
    ProgramFolders(const ProgramFolders&) = delete;
    ProgramFolders& operator=(const ProgramFolders&) = delete;
    const std::filesystem::path& work() const { return work_; }
    const std::filesystem::path& roaming() const { return roaming_; }
    const std::filesystem::path& local() const { return local_; }
    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
    std::filesystem::path work_, roaming_, local_;
    std::filesystem::path previousWorkingFolder_;
};

// An environment variable set to the value (unset for std::nullopt) until the object goes, when
// the value it had before comes back.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, const std::optional<std::string>& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

// A simulator installation of the 2020 family: a package folder with Official and a Community
// folder holding one AI-traffic package (eight liveries, at least one of every traffic
// category), named by the Store family's UserCfg.opt in the local application-data folder.
// Returns the package folder.
std::filesystem::path installFakeSimulator(const ProgramFolders& folders);
// The same with the liveries of a list in the form gf_parseLiveryList reads.
std::filesystem::path installFakeSimulator(const ProgramFolders& folders,
                                           std::string_view liveryList);

// A parameterised case's name from its label: the letters and digits of each word, the words
// capitalised and joined ("a pack of 16 MiB" gives "APackOf16MiB"), the same in every build.
std::string caseName(std::string_view label);

// Waits until the condition holds or the timeout passes; true when it held.
bool waitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds timeout = std::chrono::seconds(10));

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& content);
// The lines of a text file without their CR LF line ends.
std::vector<std::string> readLines(const std::filesystem::path& path);

// The program of that name in a folder of PATH; std::runtime_error when there is none.
std::filesystem::path findOnPath(const std::string& name);

// Copies the build's ready working folder (docs, input, and server/ with the download server's
// files) into the folder, so the program starts there without network.
void copyReadyWorkingFolder(const std::filesystem::path& work);

} // namespace testing_support
