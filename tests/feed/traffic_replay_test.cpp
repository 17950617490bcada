/*
 * Runs the replay tool as a separate process and checks which datagrams reach a local socket, in
 * what order, and how long the run takes. Each test builds the text of a feed file; lf_replay
 * writes it to a temporary folder, runs the tool on it and returns the datagrams with the elapsed
 * time. Paced runs are checked against a lower time bound, runs that should not wait against an
 * upper one.
 */
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "feed_test_support.h"
#include "platform/net/udp_socket.h"
#include "tests/support/test_support.h"

namespace {

using feed_testing::TrafficLine;

const std::filesystem::path replayTool =
    std::filesystem::path(MORVANE_EXECUTABLE).parent_path() / "traffic_replay";

// Runs the replay tool against a socket of its own; the datagrams it received and the seconds
// the tool took.
struct Replay {
    std::vector<std::string> datagrams;
    double seconds = 0.0;
};

Replay lf_replay(const std::string& content, const std::string& options)
{
    const testing_support::TempFolder folder;
    const auto file = folder.path() / "traffic.txt";
    testing_support::writeFile(file, content);
    net::UdpSocket receiver;
    EXPECT_EQ(receiver.open(), 0);
    // Port 0 lets the system pick a free port. The bind has to come before the tool starts:
    // std::system blocks until the tool ends, and what it sends meanwhile waits in this socket's
    // receive buffer.
    EXPECT_EQ(receiver.bind(net::loopbackAddress, 0), 0);
    const uint16_t port = receiver.localPort();
    const auto start = std::chrono::steady_clock::now();
    const std::string command = replayTool.string() + " --port " + std::to_string(port) + " " +
                                options + " " + file.string() + " >/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
    Replay replay;
    replay.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The end marker keeps the receive below from waiting for a datagram that never comes.
    feed_testing::gf_sendDatagram(port, "end");
    std::array<char, 2048> buffer{};
    for (;;) {
        const net::Received received = receiver.receive(buffer);
        const std::string datagram(buffer.data(), received.length);
        if (received.error != 0 || datagram == "end")
            break;
        replay.datagrams.push_back(datagram);
    }
    return replay;
}

TEST(TrafficReplay, SendsLinesAtThePaceOfTheirTimestamps)
{
    const std::string first = TrafficLine().set(14, "1736241302.0").text();
    const std::string second = TrafficLine().set(14, "1736241302.3").text();
    const std::string third = TrafficLine().set(14, "1736241302.6").text();
    const std::string weather = R"({"QNH": 1013})";
    // The line ends differ: one CRLF, an empty line, then plain LF. The expected datagrams contain
    // no carriage return and no entry for the empty line.
    const std::string content = first + "\r\n" + weather + "\n\n" + second + "\n" + third + "\n";

    const Replay paced = lf_replay(content, "");
    EXPECT_EQ(paced.datagrams, (std::vector<std::string>{first, weather, second, third}));
    // The timestamps run from 302.0 to 302.6, so a paced run lasts at least 0.6 s.
    EXPECT_GE(paced.seconds, 0.6);

    const Replay fast = lf_replay(content, "--fast");
    EXPECT_EQ(fast.datagrams, paced.datagrams);
    EXPECT_LT(fast.seconds, 0.6);
}

TEST(TrafficReplay, SpacesLinesWithoutTimestampsByTheInterval)
{
    const std::string weather = R"({"QNH": 1016})";
    const std::string content = weather + "\n" + weather + "\n" + weather + "\n";

    const Replay paced = lf_replay(content, "--interval 0.3");
    EXPECT_EQ(paced.datagrams, (std::vector<std::string>(3, weather)));
    // Three lines have two gaps between them: 2 x 0.3 s = 0.6 s.
    EXPECT_GE(paced.seconds, 0.6);

    EXPECT_LT(lf_replay(content, "").seconds, 0.6);
    EXPECT_LT(lf_replay(content, "--interval 0.3 --fast").seconds, 0.6);
}

} // namespace
