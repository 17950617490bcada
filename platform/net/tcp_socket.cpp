/*
 * Wraps POSIX stream sockets in two owners of one descriptor each, where -1 means closed. A
 * listener goes through open, the optional address reuse, bind and listen, then hands each
 * accepted descriptor to a new connection. Blocking calls are repeated when a signal interrupts
 * them, and failures leave as Winsock numbers. Waking shuts the socket down but keeps the
 * descriptor, which only closing gives back.
 */
#include "platform/net/tcp_socket.h"

#include "platform/net/socket_address.h"
#include "platform/net/socket_errors.h"

#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace net {

namespace {

// A signal that reached the calling thread is no failure of the socket.
template <typename Call>
auto lf_retryInterrupted(Call call)
{
    for (;;) {
        const auto result = call();
        if (result >= 0 || errno != EINTR)
            return result;
    }
}

// Whether the socket has something to read (a connection to accept, data or a close) within the
// timeout; an error or a closed socket counts as ready, so that the following call reports it.
bool lf_readable(int fd, std::chrono::milliseconds timeout)
{
    // poll() ignores a negative descriptor and would sit out the whole timeout, so a closed socket
    // is answered here.
    if (fd < 0)
        return true;
    pollfd entry{fd, POLLIN, 0};
    const int milliseconds = static_cast<int>(timeout.count());
    const int result = lf_retryInterrupted([&] { return ::poll(&entry, 1, milliseconds); });
    // Only 0 means the timeout ran out. A failed poll gives -1, and errors or hang-ups are
    // reported even though only POLLIN was asked for; both count as ready.
    return result != 0;
}

} // namespace

TcpConnection::~TcpConnection() { close(); }

// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here.
TcpConnection::TcpConnection(TcpConnection&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

TcpConnection& TcpConnection::operator=(TcpConnection&& other) noexcept
{
    // Without this test a self-move would close the descriptor it is meant to keep.
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

int TcpConnection::connectTo(uint32_t address, uint16_t port)
{
    close();
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd_ < 0)
        return gf_lastWsaError();
    const sockaddr_in socketAddress = gf_socketAddress(address, port);
    const int result = lf_retryInterrupted([&] {
        return ::connect(fd_, reinterpret_cast<const sockaddr*>(&socketAddress), sizeof socketAddress);
    });
    // After a failed connect the descriptor stays held until close(), the next connectTo() or the
    // destructor.
    return result == 0 ? 0 : gf_lastWsaError();
}

int TcpConnection::setNoDelay()
{
    const int on = 1;
    return ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0 ? 0 : gf_lastWsaError();
}

int TcpConnection::setSendTimeout(std::chrono::milliseconds timeout)
{
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
    // The microseconds field must stay below one million, hence the split: 1500 ms becomes 1 s and
    // 500000 µs. A timeout of 0 means no limit to the system.
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(timeout - seconds);
    const timeval limit{static_cast<time_t>(seconds.count()), static_cast<suseconds_t>(micros.count())};
    return ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) == 0 ? 0 : gf_lastWsaError();
}

int TcpConnection::send(std::string_view data)
{
    // The system may take only part of the data: of 1000 bytes it accepts 600, and the next round
    // sends the other 400. On an error, earlier parts may already have gone out. MSG_NOSIGNAL
    // turns the SIGPIPE of a closed peer into EPIPE.
    while (!data.empty()) {
        const ssize_t sent =
            lf_retryInterrupted([&] { return ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL); });
        if (sent < 0)
            return gf_lastWsaError();
        data.remove_prefix(static_cast<std::size_t>(sent));
    }
    return 0;
}

long TcpConnection::receive(std::span<char> buffer, int& error)
{
    const ssize_t received =
        lf_retryInterrupted([&] { return ::recv(fd_, buffer.data(), buffer.size(), 0); });
    // An empty buffer also gives 0, which a caller cannot tell from the peer's close.
    error = received < 0 ? gf_lastWsaError() : 0;
    return static_cast<long>(received);
}

bool TcpConnection::waitReadable(std::chrono::milliseconds timeout) const { return lf_readable(fd_, timeout); }

void TcpConnection::wake()
{
    // Closing here instead would free the number for reuse while another thread is still blocked
    // on it.
    if (fd_ >= 0)
        ::shutdown(fd_, SHUT_RDWR);
}

void TcpConnection::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

TcpListener::~TcpListener() { close(); }

int TcpListener::open()
{
    close();
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    return fd_ < 0 ? gf_lastWsaError() : 0;
}

int TcpListener::setReuseAddress()
{
    const int on = 1;
    // Has to come before bind(), which is where the system looks at the option.
    return ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 ? 0 : gf_lastWsaError();
}

int TcpListener::bind(uint32_t address, uint16_t port)
{
    const sockaddr_in socketAddress = gf_socketAddress(address, port);
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&socketAddress), sizeof socketAddress) != 0)
        return gf_lastWsaError();
    return 0;
}

int TcpListener::listen() { return ::listen(fd_, SOMAXCONN) == 0 ? 0 : gf_lastWsaError(); }

TcpConnection TcpListener::accept(int& error)
{
    error = 0;
    // A wake that came before this call is still honoured; the caller sees 10004, the interrupted
    // number, until close() resets the flag.
    if (woken_.load()) {
        error = gf_wsaErrorCode(EINTR);
        return {};
    }
    // Descriptor flags are not inherited from the listening socket, so close-on-exec is asked for
    // again.
    const int fd = lf_retryInterrupted([&] { return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC); });
    if (fd < 0) {
        // A listening socket that was shut down reports EINVAL; it was woken, not broken.
        error = woken_.load() ? gf_wsaErrorCode(EINTR) : gf_lastWsaError();
        return {};
    }
    return TcpConnection(fd);
}

bool TcpListener::waitReadable(std::chrono::milliseconds timeout) const { return lf_readable(fd_, timeout); }

uint16_t TcpListener::localPort() const
{
    sockaddr_in socketAddress{};
    socklen_t length = sizeof socketAddress;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&socketAddress), &length) != 0)
        return 0;
    // After a bind to port 0 this is the port the system picked.
    return ntohs(socketAddress.sin_port);
}

void TcpListener::wake()
{
    // The flag goes first: the accept that the shutdown ends reads it, and would otherwise report
    // 10022 for EINVAL.
    woken_.store(true);
    if (fd_ >= 0)
        ::shutdown(fd_, SHUT_RDWR);
}

void TcpListener::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    // Lets the listener be opened again. As open() starts with close(), a wake given before open()
    // is forgotten.
    woken_.store(false);
}

} // namespace net
