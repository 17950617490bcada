// Floods on the readers' ports: the traffic queue and the log stay within their bounds whatever
// arrives and however fast.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <mutex>
#include <string>
#include <string_view>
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

// A junk datagram on a port, sent as fast as the loop goes, then a marker the reader handles
// visibly: once it has, the reader has taken every datagram of the flood the system kept.
struct PortFlood {
    const char* label;
    UdpReader& reader;
    void (*body)(int);
    std::function<std::string(uint64_t)> datagram;
    int32_t countedEvery; // the reader counts every datagram, or every second one
    std::string marker;
    std::function<bool()> markerHandled;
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

bool lf_lastQueued(std::string_view callsign)
{
    const std::lock_guard lock(g_trafficMutex);
    return !g_trafficQueue.empty() && g_trafficQueue.back().callsign == callsign;
}

// The log's bound holds for a minute (the throttle's period); a flood far larger than the bound,
// sent in well under that, shows it as well as one that lasts. The sender keeps only a few
// datagrams ahead of the reader, so that the system drops none and the reader handles them all.
constexpr int32_t floodDatagrams = 20000;
constexpr int32_t aheadOfTheReader = 8;

TEST_F(ReaderFloods, JunkOnAReaderPortAddsOnlyAFewLogLines)
{
    const PortFlood floods[] = {
        // Four kinds of warning, three lines each a minute.
        {"weather junk", qnhReader, gf_qnhReaderThread, lf_junkWeather, 1, R"({"QNH": 1021})",
         [] { return currentQnh.load() == 1021; }, 4 * LogThrottle::defaultAllowance},
        // The reader counts no oversize datagram: a vehicle line, which it counts and drops
        // without a word, follows each one, so that the sender sees how far the reader is.
        {"oversize traffic datagrams", trafficReader, gf_trafficReaderThread,
         [](uint64_t i) {
             return i % 2 == 0 ? std::string(UdpReader::bufferSize + i % 100, 'x')
                               : TrafficLine().set(9, "FOLLOW VEH").text();
         },
         2,
         TrafficLine().set(9, "MARK1").text(), [] { return lf_lastQueued("MARK1"); },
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
        const int32_t receivedBefore = flood.reader.receivedCount.load();

        net::UdpSocket sender;
        ASSERT_EQ(sender.open(), 0);
        const auto taken = [&] { return flood.reader.receivedCount.load() - receivedBefore; };
        const auto start = std::chrono::steady_clock::now();
        const auto giveUp = start + 60s;
        for (int32_t i = 0; i < floodDatagrams && std::chrono::steady_clock::now() < giveUp; ++i) {
            while (i / flood.countedEvery - taken() >= aheadOfTheReader &&
                   std::chrono::steady_clock::now() < giveUp)
                std::this_thread::yield();
            sender.sendTo(net::loopbackAddress, port, flood.datagram(static_cast<uint64_t>(i)));
        }
        ASSERT_TRUE(waitFor([&] {
            sender.sendTo(net::loopbackAddress, port, flood.marker);
            return flood.markerHandled();
        }));
        const auto time = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        ASSERT_TRUE(reader.stop());
        const int32_t received = taken();
        const std::size_t lines = readLines("Log.txt").size() - linesBefore;
        const auto bytes = std::filesystem::file_size("Log.txt") - bytesBefore;
        std::cout << fmt::format("{}: {} datagrams in {} ms, {} counted by the reader; the log "
                                 "grew by {} lines ({} bytes)\n",
                                 flood.label, floodDatagrams, time.count(), received, lines, bytes);
        EXPECT_GE(received * flood.countedEvery, floodDatagrams / 2);
        // The reader's own stop line comes on top.
        EXPECT_LE(lines, flood.mostLines + 1) << testing::PrintToString(std::vector<std::string>(
            readLines("Log.txt").begin() + static_cast<std::ptrdiff_t>(linesBefore),
            readLines("Log.txt").end()));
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
