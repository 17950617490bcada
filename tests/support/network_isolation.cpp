// Gives each test process a network of its own when it may make one (root, as in CI): a new
// network namespace with only its loopback interface up, entered before main() and before any
// thread starts, and inherited by the program and the peers a test starts. Tests that bind the
// fixed ports then run side by side, in one run and across checkouts; without the namespace
// CTest runs them one at a time under a resource lock. In the namespace the ports the system
// picks by itself lie above the program's fixed ports.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <fcntl.h>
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

// A socket that sends before it binds (a test's sender, a name lookup) gets a port the system
// picks; from the usual range it may pick 49004 or 49005 just before the program binds them.
// Best effort: where the setting cannot be written the usual range stays.
void lf_keepPickedPortsAboveFixedOnes()
{
    const int fd = open("/proc/sys/net/ipv4/ip_local_port_range", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    constexpr std::string_view range = "50000 60999\n";
    [[maybe_unused]] const ssize_t written = write(fd, range.data(), range.size());
    close(fd);
}

bool lf_isolateNetwork()
{
    if (unshare(CLONE_NEWNET) != 0 || !lf_bringLoopbackUp()) {
        std::fprintf(stderr, "network isolation failed: %s\n", std::strerror(errno));
        // The build dropped the port lock because namespaces were available: running without
        // one now would let tests on the fixed ports collide.
        std::abort();
    }
    lf_keepPickedPortsAboveFixedOnes();
    return true;
}

[[maybe_unused]] const bool networkIsolated = lf_isolateNetwork();

} // namespace
