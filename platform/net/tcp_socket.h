#pragma once
// TCP sockets over POSIX sockets, with the operations the program uses of Winsock: a listening
// socket and the connections it accepts (and, for test peers, connections made to it). Failures
// give the Winsock error number (socket_errors.h).
//
// Threads: as with UdpSocket, one thread owns a socket and closes it; wake() may come from
// another thread while the owner holds it open (the caller keeps wake and close apart): it ends a
// blocked accept or receive.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace net {

class TcpConnection {
public:
    TcpConnection() = default;
    ~TcpConnection();
    TcpConnection(TcpConnection&& other) noexcept;
    TcpConnection& operator=(TcpConnection&& other) noexcept;
    TcpConnection(const TcpConnection&) = delete;
    TcpConnection& operator=(const TcpConnection&) = delete;

    // Connects to the address (host byte order) and port; 0 or the error number.
    int connectTo(uint32_t address, uint16_t port);
    // Switches Nagle's delay off; 0 or the error number.
    int setNoDelay();
    // A send that cannot go out within the timeout (a peer that stopped reading) fails; 0 or the
    // error number.
    int setSendTimeout(std::chrono::milliseconds timeout);
    // Sends the whole text; 0 or the error number. A peer that has gone gives an error, never
    // a signal.
    int send(std::string_view data);
    // Blocks for data: the bytes received (0 when the peer closed the connection or the socket
    // was woken), or -1 with error set.
    long receive(std::span<char> buffer, int& error);
    // Waits at most the timeout for data or the peer's close: true when a receive would not
    // block (also when it would fail).
    bool waitReadable(std::chrono::milliseconds timeout) const;
    void wake();
    void close();
    bool isOpen() const { return fd_ >= 0; }

private:
    friend class TcpListener;
    explicit TcpConnection(int fd) : fd_(fd) {}
    int fd_ = -1;
};

class TcpListener {
public:
    TcpListener() = default;
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    // Each step gives 0 or the error number.
    int open();
    int setReuseAddress();
    int bind(uint32_t address, uint16_t port);
    int listen();
    // Blocks until a client connects or the socket is woken; an open connection on success.
    TcpConnection accept(int& error);
    // Waits at most the timeout for a client: true when an accept would not block (also when it
    // would fail). A timeout of 0 only looks.
    bool waitReadable(std::chrono::milliseconds timeout) const;
    uint16_t localPort() const;
    void wake();
    void close();
    bool isOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    std::atomic<bool> woken_{false};
};

} // namespace net
