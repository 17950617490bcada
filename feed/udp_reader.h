#pragma once
// The UDP readers of RealTraffic's datagrams: one object per port, and a worker thread that opens
// the socket, blocks on it and hands every datagram to the object's handler.
//
// Threads: the reader's own thread runs open, bindPort, receiveLoop and the handlers; the stop
// step (requestStop) and the feed reset's clearStopRequest may come from any thread.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "foundation/log_throttle.h"
#include "platform/net/udp_socket.h"

// How a reader names itself.
struct ReaderNames {
    std::string_view log; // in its log lines: "Traffic Reader"
    bool traffic;         // the traffic reader (true) or the weather reader
};

class UdpReader {
public:
    static constexpr std::size_t bufferSize = 16384;

    explicit UdpReader(const ReaderNames& names) : names(names) {}
    virtual ~UdpReader() = default;
    UdpReader(const UdpReader&) = delete;
    UdpReader& operator=(const UdpReader&) = delete;

    // Handles currentDatagram. Catches its own exceptions.
    virtual void onDatagram() = 0;
    // Called once when the receive loop has ended.
    virtual void onStopped() = 0;

    // Creates the socket. Throws vtm::SysErrorException 31.
    void open();
    // Binds 127.0.0.1 when rtOnThisPc is set, else any address. Throws vtm::SysErrorException 32.
    void bindPort(uint16_t port);
    // Receives and hands on datagrams until the stop is requested; then closes the socket and
    // calls onStopped.
    void receiveLoop();

    // The whole life of a reader thread on this object, counted in workerCount: open, bind,
    // lamps on (setLamps), the receive loop; a failure is logged and reported as a reader error.
    void run(int port, void (*setLamps)());

    // The stop step: sets stopRequested and wakes the receive; the reader's thread closes the
    // socket. Any thread.
    void requestStop();
    // Clears stopRequested so that a new thread can run on this object. While a thread still
    // runs here, the request stays until that thread has ended, so a reader being stopped
    // always stops. Any thread.
    void clearStopRequest();
    bool isRunning() const;

    const ReaderNames names;
    // The datagram just received, a view into buffer up to its first NUL; valid until the next
    // receive.
    std::string_view currentDatagram;
    std::atomic<bool> stopRequested{false};
    // +1 for every datagram received, duplicates included; read by the lamp check.
    std::atomic<int32_t> receivedCount{0};
    // receivedCount at the last lamp check; the lamp check's own.
    int32_t countAtLastCheck = 0;
    std::array<char, bufferSize> buffer{};
    // The last datagram handed on, for the duplicate test.
    std::string lastDatagram;
    // "buffer overrun" lines: a stream of oversize datagrams writes a few a minute at most.
    LogThrottle overrunLines;

private:
    void closeSocket();
    void handleReceived(std::size_t length, bool everyDatagram);
    // Waits after a failed receive, longer the more failures in a row; ends early on a stop.
    void backOff(int32_t failures, int error);
    void setRunning(bool running);

    // Guards the socket's opening, waking and closing, and the run state below.
    mutable std::mutex socketMutex_;
    std::condition_variable stopSignal_;
    net::UdpSocket socket_;
    bool running_ = false;
    bool clearStopWhenEnded_ = false;
};
