#include "platform/ui/close_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <iterator>

namespace ui::detail {
namespace {

// A closed terminal (SIGHUP) ends the program the way a logout (SIGTERM) and Ctrl-C do.
constexpr int caughtSignals[] = {SIGTERM, SIGINT, SIGHUP};

// The pipe lives as long as the process: a signal may still arrive on another thread while the
// handlers are being restored, and its write must find an open descriptor.
class SignalPipe {
public:
    SignalPipe()
    {
        int fds[2];
        if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
            return;
        readFd_ = fds[0];
        writeFd_.store(fds[1]);
    }
    ~SignalPipe()
    {
        const int writeFd = writeFd_.exchange(-1);
        if (writeFd >= 0)
            close(writeFd);
        if (readFd_ >= 0)
            close(readFd_);
    }
    SignalPipe(const SignalPipe&) = delete;
    SignalPipe& operator=(const SignalPipe&) = delete;

    int readFd() const { return readFd_; }
    // Async-signal-safe: an atomic load of a lock-free int and write().
    void notify()
    {
        const int fd = writeFd_.load();
        if (fd < 0)
            return;
        const int savedErrno = errno;
        const char byte = 1;
        [[maybe_unused]] const auto written = write(fd, &byte, 1);
        errno = savedErrno;
    }

private:
    int readFd_ = -1;
    std::atomic<int> writeFd_{-1};
};

static_assert(std::atomic<int>::is_always_lock_free);

SignalPipe& lf_pipe()
{
    static SignalPipe pipe;
    return pipe;
}

void lf_onCloseSignal(int) { lf_pipe().notify(); }

struct sigaction lf_previous[std::size(caughtSignals)];

} // namespace

CloseSignalCatcher::CloseSignalCatcher()
{
    lf_pipe();
    struct sigaction action = {};
    action.sa_handler = lf_onCloseSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(caughtSignals); ++i)
        sigaction(caughtSignals[i], &action, &lf_previous[i]);
}

CloseSignalCatcher::~CloseSignalCatcher()
{
    for (std::size_t i = 0; i < std::size(caughtSignals); ++i)
        sigaction(caughtSignals[i], &lf_previous[i], nullptr);
}

int gf_closeSignalFd() { return lf_pipe().readFd(); }

bool gf_takeCloseSignals()
{
    const int fd = gf_closeSignalFd();
    if (fd < 0)
        return false;
    bool arrived = false;
    char buffer[64];
    while (read(fd, buffer, sizeof buffer) > 0)
        arrived = true;
    return arrived;
}

} // namespace ui::detail
