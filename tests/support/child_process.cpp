/*
 * Forks and executes a program, then follows it through one pid and a cached exit code. The exit
 * status can be collected once, so running() stores it in exitCode_, and waitForExit() and the
 * destructor rely on that value.
 */
#include "tests/support/child_process.h"

#include "tests/support/test_support.h"

#include <csignal>
#include <fstream>
#include <stdexcept>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::filesystem::path& folder,
                           const std::vector<std::string>& arguments)
{
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ > 0)
        return;
    // The folder changes before execv, so a relative program path is resolved against the new
    // folder.
    if (chdir(folder.c_str()) != 0)
        _exit(127);
    std::vector<char*> argv;
    std::string programText = program.string();
    argv.push_back(programText.data());
    std::vector<std::string> copies = arguments;
    for (auto& argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    execv(programText.c_str(), argv.data());
    _exit(127);
}

ChildProcess::~ChildProcess()
{
    // A collected child's pid may already belong to another process, so it must not be signalled.
    if (exitCode_ || pid_ <= 0)
        return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

void ChildProcess::signal(int number) const { kill(pid_, number); }

bool ChildProcess::running()
{
    if (exitCode_)
        return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_)
        return true;
    // An exit with 3 gives 3; death by SIGKILL (9) gives 128 + 9 = 137.
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
}

std::optional<long> ChildProcess::peakMemoryKb() const
{
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    for (std::string line; std::getline(status, line);) {
        // An ended but uncollected process has no such line, which leads to nullopt.
        if (line.starts_with("VmHWM:"))
            return std::stol(line.substr(6));
    }
    return std::nullopt;
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds timeout)
{
    waitFor([this] { return !running(); }, timeout);
    return exitCode_;
}

} // namespace testing_support
