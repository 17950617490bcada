// Floods on the readers' ports: the traffic queue and the log stay within their bounds whatever
// arrives and however fast.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "feed/feed_lamps.h"
#include "feed/qnh_reader.h"
#include "feed/traffic_queue.h"
#include "feed/traffic_reader.h"
#include "feed_test_support.h"
#include "foundation/log.h"
#include "foundation/log_throttle.h"
#include "platform/net/udp_socket.h"
#include "settings/settings_keys.h"
#include "startup/startup_config.h"
#include "tests/support/test_support.h"

namespace {

using namespace std::chrono_literals;
using feed_testing::gf_freePort;
using feed_testing::gf_logLinesWith;
using feed_testing::ReaderThread;
using feed_testing::TrafficLine;
using testing_support::readLines;
using testing_support::waitFor;

class ReaderFloods : public testing::Test {
protected:
    void SetUp() override
    {
        gf_openLog();
        rtOnThisPc = true;
        trafficReader.referencePosition.set({50.0, 8.5});
        lateralRangeNm = 40.0;
        gf_setTrafficIntake(true);
    }
    void TearDown() override { gf_closeLog(); }

    testing_support::ProgramFolders folders;
};

// A junk datagram on a port, sent as fast as the loop goes for the whole time.
struct PortFlood {
    const char* label;
    UdpReader& reader;
    void (*body)(int);
    std::function<std::string(uint64_t)> datagram;
    std::chrono::seconds time;
    std::size_t mostLines; // the log's growth may not exceed this
};

// Weather texts that each make the reader write one warning; the number makes every one new.
std::string lf_junkWeather(uint64_t i)
{
    switch (i % 4) {
    case 0: return fmt::format("QNH={} and a few more bytes of junk", i);
    case 1: return fmt::format(R"({{"QNH": {}}})", 100 + i % 800);
    case 2: return fmt::format(R"({{"qnh": {}}})", i);
    default: return fmt::format(R"({{"QNH": "x{}"}})", i);
    }
}

TEST_F(ReaderFloods, JunkOnAReaderPortAddsOnlyAFewLogLines)
{
    const PortFlood floods[] = {
        // Four kinds of warning, three lines each a minute.
        {"weather junk", qnhReader, gf_qnhReaderThread, lf_junkWeather, 10s,
         4 * LogThrottle::defaultAllowance},
        {"oversize traffic datagrams", trafficReader, gf_trafficReaderThread,
         [](uint64_t i) { return std::string(UdpReader::bufferSize + i % 100, 'x'); }, 3s,
         LogThrottle::defaultAllowance},
    };
    for (const PortFlood& flood : floods) {
        SCOPED_TRACE(flood.label);
        const uint16_t port = gf_freePort();
        ReaderThread reader(flood.reader, flood.body, port);
        const std::string connected = fmt::format("{} connected", flood.reader.names.log);
        ASSERT_TRUE(waitFor([&] { return !gf_logLinesWith(connected).empty(); }));
        const std::size_t linesBefore = readLines("Log.txt").size();
        const auto bytesBefore = std::filesystem::file_size("Log.txt");

        net::UdpSocket sender;
        ASSERT_EQ(sender.open(), 0);
        uint64_t sent = 0;
        const auto until = std::chrono::steady_clock::now() + flood.time;
        while (std::chrono::steady_clock::now() < until) {
            if (sender.sendTo(net::loopbackAddress, port, flood.datagram(sent)) == 0)
                ++sent;
        }
        ASSERT_TRUE(reader.stop());
        const std::size_t lines = readLines("Log.txt").size() - linesBefore;
        const auto bytes = std::filesystem::file_size("Log.txt") - bytesBefore;
        std::cout << fmt::format("{}: {} datagrams in {} s, the log grew by {} lines ({} bytes)\n",
                                 flood.label, sent, flood.time.count(), lines, bytes);
        EXPECT_GT(sent, 1000u);
        // The reader's own stop line comes on top.
        EXPECT_LE(lines, flood.mostLines + 1);
        EXPECT_LE(bytes, (flood.mostLines + 1) * (UdpReader::bufferSize + 100));
        gf_resetFeedState();
    }
}

TEST_F(ReaderFloods, NewAircraftBeyondTheQueueBoundAreDroppedAndCountedOnce)
{
    {
        const std::lock_guard lock(g_trafficMutex);
        g_trafficQueue.clear();
    }
    const std::size_t arrivals = trafficQueueBound + 5000;
    for (std::size_t i = 0; i < arrivals; ++i) {
        const std::string line = TrafficLine()
                                     .set({{1, std::to_string(0x400000 + i)},
                                           {9, fmt::format("FLD{}", i)},
                                           {11, fmt::format("D-F{}", i)}})
                                     .text();
        trafficReader.currentDatagram = line;
        trafficReader.onDatagram();
    }
    std::size_t queued = 0;
    {
        const std::lock_guard lock(g_trafficMutex);
        queued = g_trafficQueue.size();
    }
    const auto dropLines = gf_logLinesWith("The traffic queue is full");
    std::cout << fmt::format("{} new aircraft: {} queued, {} drop lines\n", arrivals, queued,
                             dropLines.size());
    EXPECT_EQ(queued, trafficQueueBound);
    ASSERT_EQ(dropLines.size(), 1u) << "one line a minute at most";
    EXPECT_EQ(dropLines.front(), "The traffic queue is full (20000 records): 1 new record dropped");
}

TEST(LogThrottle, LetsAFewLinesThroughAPeriodAndCountsTheRest)
{
    testing_support::ProgramFolders folders;
    gf_openLog();
    LogThrottle throttle(2, 300ms);
    const auto write = [&](int i) {
        gf_logThrottled(throttle, gf_log, [i] { return fmt::format("line {}", i); });
    };
    for (int i = 0; i < 10; ++i)
        write(i);
    ASSERT_TRUE(waitFor(
        [&] {
            write(10);
            return !gf_logLinesWith("line 10").empty();
        },
        5s));
    gf_closeLog();
    const auto lines = readLines("Log.txt");
    const std::vector<std::string> written(lines.begin() + 1, lines.end() - 1);
    ASSERT_GE(written.size(), 4u);
    EXPECT_EQ(written[0], "line 0");
    EXPECT_EQ(written[1], "line 1");
    EXPECT_TRUE(written[2].ends_with("lines like the next one were left out")) << written[2];
    EXPECT_EQ(written[3], "line 10");
}

} // namespace
