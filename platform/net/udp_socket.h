#pragma once
// A UDP socket over POSIX sockets, with the operations the program uses of Winsock. Failures
// give the Winsock error number (socket_errors.h).
//
// Threads: one owning thread opens, binds, receives and closes. wake() may be called from
// another thread while the owner holds the socket open (the caller keeps the two apart, for
// example under one mutex with open and close): it ends a blocked receive, and every later
// receive, until the owner closes the socket.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace net {

// IPv4 addresses in host byte order.
inline constexpr uint32_t loopbackAddress = 0x7F000001; // 127.0.0.1
inline constexpr uint32_t anyAddress = 0;              // INADDR_ANY

struct Received {
    // Bytes of the datagram, its full length also when it did not fit into the buffer.
    std::size_t length = 0;
    // The Winsock error number when the receive failed, else 0.
    int error = 0;
    // The socket was woken: no datagram.
    bool woken = false;
};

class UdpSocket {
public:
    UdpSocket() = default;
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // Creates the socket (closing an open one first); 0 or the error number.
    int open();
    // Binds the socket to the address and port (0: a free port); 0 or the error number.
    int bind(uint32_t address, uint16_t port);
    // Blocks until one datagram arrives; only the part that fits is stored into buffer.
    Received receive(std::span<char> buffer);
    // Sends one datagram; 0 or the error number.
    int sendTo(uint32_t address, uint16_t port, std::string_view data);
    // The local port the socket is bound to, 0 when unbound.
    uint16_t localPort() const;
    // Ends a blocked receive (any thread, see above).
    void wake();
    void close();
    bool isOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    std::atomic<bool> woken_{false};
};

} // namespace net
