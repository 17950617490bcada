/*
 * Wraps one IPv4 datagram socket, opened, then bound, then read in a blocking loop. A wake from
 * another thread sets a flag and shuts the socket down; the receive checks the flag both before
 * blocking and after an empty result. Closing clears the flag, so the same object can be opened
 * again.
 */
#include "platform/net/udp_socket.h"

#include "platform/net/socket_address.h"
#include "platform/net/socket_errors.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace net {

UdpSocket::~UdpSocket() { close(); }

int UdpSocket::open()
{
    close();
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    return fd_ < 0 ? gf_lastWsaError() : 0;
}

int UdpSocket::bind(uint32_t address, uint16_t port)
{
    const sockaddr_in socketAddress = gf_socketAddress(address, port);
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&socketAddress), sizeof socketAddress) != 0)
        return gf_lastWsaError();
    return 0;
}

Received UdpSocket::receive(std::span<char> buffer)
{
    for (;;) {
        if (woken_.load())
            return {.woken = true};
        // MSG_TRUNC gives the datagram's full length, so an oversized one can be told apart.
        const ssize_t result = ::recvfrom(fd_, buffer.data(), buffer.size(), MSG_TRUNC, nullptr,
                                          nullptr);
        if (result >= 0) {
            // An empty datagram and a shutdown both give 0 bytes; the flag tells them apart.
            if (result == 0 && woken_.load())
                return {.woken = true};
            // The length can exceed the buffer: 2000 bytes arriving in a buffer of 1500 give 2000,
            // so callers must compare before reading that far.
            return {.length = static_cast<std::size_t>(result)};
        }
        // A signal that reached this thread is no failure of the socket.
        if (errno != EINTR)
            return {.error = gf_lastWsaError()};
    }
}

int UdpSocket::sendTo(uint32_t address, uint16_t port, std::string_view data)
{
    const sockaddr_in socketAddress = gf_socketAddress(address, port);
    // A datagram goes out whole or fails, so no loop over a remainder is needed.
    const ssize_t sent = ::sendto(fd_, data.data(), data.size(), MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&socketAddress),
                                  sizeof socketAddress);
    return sent < 0 ? gf_lastWsaError() : 0;
}

uint16_t UdpSocket::localPort() const
{
    sockaddr_in socketAddress{};
    socklen_t length = sizeof socketAddress;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&socketAddress), &length) != 0)
        return 0;
    return ntohs(socketAddress.sin_port);
}

void UdpSocket::wake()
{
    // Set before the shutdown, so that the receiver it releases finds the flag and does not report
    // an empty datagram.
    woken_.store(true);
    // Shutting an unconnected UDP socket down reports ENOTCONN but still wakes its receivers.
    if (fd_ >= 0)
        ::shutdown(fd_, SHUT_RDWR);
}

void UdpSocket::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    woken_.store(false);
}

} // namespace net
