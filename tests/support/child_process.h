#pragma once
// A child process for whole-program tests: started in a folder, signalled, waited for.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace testing_support {

class ChildProcess {
public:
    // Starts the program in the folder; the environment is this process's own.
    ChildProcess(const std::filesystem::path& program, const std::filesystem::path& folder,
                 const std::vector<std::string>& arguments = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void signal(int number) const;
    // The exit code (or 128 + signal) when the process ended within the timeout.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);
    bool running();
    // The most memory the running process has held (VmHWM), in KiB; none once it has ended.
    std::optional<long> peakMemoryKb() const;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::optional<int> exitCode_;
};

} // namespace testing_support
