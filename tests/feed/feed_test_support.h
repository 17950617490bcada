#pragma once
// Helpers of the feed tests: traffic lines in RealTraffic's format, free UDP ports, a sender
// and a reader thread that is always stopped.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "feed/udp_reader.h"
#include "platform/net/udp_socket.h"

namespace feed_testing {

// A traffic line of 44 fields: an airborne A320 near (50.0, 8.5) that the parser keeps.
class TrafficLine {
public:
    TrafficLine();
    TrafficLine& set(std::size_t field, std::string_view value);
    // Several fields at once: {index, value} pairs.
    TrafficLine& set(const std::vector<std::pair<std::size_t, std::string>>& edits);
    std::string text() const;

private:
    std::vector<std::string> fields_;
};

// A UDP port on 127.0.0.1 that no socket holds at the moment.
uint16_t gf_freePort();

// Sends one datagram to 127.0.0.1:port.
void gf_sendDatagram(uint16_t port, std::string_view datagram);

// Lines of Log.txt in the working folder that contain the text.
std::vector<std::string> gf_logLinesWith(std::string_view text);

// Runs a reader's thread body on its own thread; the destructor stops the reader unless its
// thread has ended, and joins.
class ReaderThread {
public:
    ReaderThread(UdpReader& reader, void (*body)(int), int port);
    ~ReaderThread();
    ReaderThread(const ReaderThread&) = delete;
    ReaderThread& operator=(const ReaderThread&) = delete;

    // Requests the stop; true when the thread body returned within the timeout.
    bool stop(std::chrono::milliseconds timeout = std::chrono::seconds(2));
    bool ended() const { return ended_.load(); }

private:
    UdpReader& reader_;
    std::atomic<bool> ended_{false};
    std::thread thread_;
};

} // namespace feed_testing
