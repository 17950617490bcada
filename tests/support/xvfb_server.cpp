/*
 * Starts an Xvfb process on a free display number and stops it again. The constructor tries
 * numbers in turn; start() spawns the server and polls until it accepts a connection or exits, and
 * records the pid and display on success. Whichever wait first sees the process end also collects
 * it, so later code must not signal or wait for that pid.
 */
#include "tests/support/xvfb_server.h"

#include "tests/support/test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

extern char** environ;

namespace window_testing {
namespace {

constexpr std::string_view program = "Xvfb";

std::string lf_socketPath(int number) { return "/tmp/.X11-unix/X" + std::to_string(number); }

bool lf_displayInUse(int number)
{
    // Either the socket or the lock file marks a number as taken, including one left behind by a
    // server that has gone.
    return std::filesystem::exists(lf_socketPath(number)) ||
           std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock");
}

bool lf_accepts(int number)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const std::string path = lf_socketPath(number);
    // The address is zeroed and one byte is held back, so the path stays null-terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const bool connected =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

// A true result also collects the child, so it comes once per pid; a second call would return
// false.
bool lf_exited(int pid)
{
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == pid;
}

} // namespace

bool XvfbServer::installed()
{
    const char* const path = std::getenv("PATH");
    std::string_view folders = path ? path : "";
    while (!folders.empty()) {
        const auto end = folders.find(':');
        const std::filesystem::path folder(folders.substr(0, end));
        if (access((folder / program).c_str(), X_OK) == 0)
            return true;
        // The last folder has no colon after it; the empty view then ends the loop.
        folders = end == std::string_view::npos ? std::string_view() : folders.substr(end + 1);
    }
    return false;
}

XvfbServer::XvfbServer()
{
    // Display numbers from the process id, so parallel test processes rarely meet; a number
    // taken meanwhile makes the server fail, and the next one is tried.
    const int first = 100 + static_cast<int>(getpid() % 400);
    // Process id 1234 gives 100 + 34, so displays 134 to 183 are tried. When all of them fail, the
    // constructor returns without throwing.
    for (int number = first; number < first + 50; ++number)
        if (!lf_displayInUse(number) && start(number))
            return;
}

XvfbServer::~XvfbServer() { stop(); }

bool XvfbServer::start(int number)
{
    const std::string display = ":" + std::to_string(number);
    std::vector<std::string> arguments = {std::string(program), display, "-screen", "0",
                                          "1280x1024x24", "-nolisten", "tcp"};
    // The pointers refer to the strings in arguments, which must stay unchanged until the spawn
    // call.
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        return false;

    bool gone = false;
    const bool ready = testing_support::waitFor(
        [&] {
            // The exit is checked first, so another server answering on this number is not
            // mistaken for a child that has already ended.
            gone = lf_exited(pid);
            return gone || lf_accepts(number);
        },
        std::chrono::seconds(15));
    if (ready && !gone) {
        pid_ = pid;
        display_ = display;
        return true;
    }
    // Reached on a timeout with the child still alive; a child that is gone has been collected
    // already and its pid may be reused.
    if (!gone) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    return false;
}

void XvfbServer::stop()
{
    if (pid_ <= 0)
        return;
    // SIGTERM lets Xvfb remove its socket and lock file; SIGKILL follows only after ten seconds.
    kill(pid_, SIGTERM);
    const int pid = pid_;
    if (!testing_support::waitFor([pid] { return lf_exited(pid); }, std::chrono::seconds(10))) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    // Makes a repeated stop() do nothing.
    pid_ = -1;
}

} // namespace window_testing
