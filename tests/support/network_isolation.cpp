// Gives each test process a network of its own when it may make one (root, as in CI): a new
// network namespace with only its loopback interface up, entered before main() and before any
// thread starts, and inherited by the program and the peers a test starts. Tests that bind the
// fixed ports then run side by side, in one run and across checkouts; without the namespace
// CTest runs them one at a time under a resource lock.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool lf_bringLoopbackUp()
{
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return false;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP | IFF_RUNNING);
    up = up && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    close(fd);
    return up;
}

bool lf_isolateNetwork()
{
    if (unshare(CLONE_NEWNET) != 0 || !lf_bringLoopbackUp()) {
        std::fprintf(stderr, "network isolation failed: %s\n", std::strerror(errno));
        // The build dropped the port lock because namespaces were available: running without
        // one now would let tests on the fixed ports collide.
        std::abort();
    }
    return true;
}

[[maybe_unused]] const bool networkIsolated = lf_isolateNetwork();

} // namespace
