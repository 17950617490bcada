/*
 * Runs the traffic and QNH readers on real UDP sockets and checks what they queue, count, log and
 * show on the lamps, from start to stop or bind error. Most tests start a ReaderThread, wait for a
 * lamp to show Receiving, send datagrams to the reader's port and then wait for the effect of the
 * last one before they check the rest. The readers, the queue, the lamps and the worker count are
 * globals shared by the tests, so leftovers of one run can reach the next. The last test checks
 * the error numbers and texts without any socket.
 */
#include <cerrno>
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "feed/feed_lamps.h"
#include "feed/qnh_reader.h"
#include "feed/traffic_queue.h"
#include "feed/traffic_reader.h"
#include "feed/winsock_error_text.h"
#include "feed_test_support.h"
#include "foundation/log.h"
#include "foundation/reader_error.h"
#include "foundation/run_control.h"
#include "foundation/window_state.h"
#include "platform/net/socket_errors.h"
#include "settings/settings_keys.h"
#include "startup/startup_config.h"
#include "tests/support/test_support.h"

namespace {

using feed_testing::gf_freePort;
using feed_testing::gf_logLinesWith;
using feed_testing::gf_sendDatagram;
using feed_testing::ReaderThread;
using feed_testing::TrafficLine;
using testing_support::waitFor;

std::size_t lf_queued()
{
    const std::lock_guard lock(g_trafficMutex);
    return g_trafficQueue.size();
}

// Waits until the reader has handled a line with that callsign, the last one sent in a test.
bool lf_handled(std::string_view callsign)
{
    // The lock is taken anew for each poll, so the reader can add to the queue between two looks.
    // Only the newest entry is compared, so the awaited line has to be the last one queued.
    return waitFor([&] {
        const std::lock_guard lock(g_trafficMutex);
        return !g_trafficQueue.empty() && g_trafficQueue.back().callsign == callsign;
    });
}

// Real readers on free ports of 127.0.0.1, logging into a temporary working folder.
class UdpReaders : public testing::Test {
protected:
    void SetUp() override
    {
        gf_openLog();
        // With this set, a repeated datagram is handled every time; the test on repeated datagrams
        // switches it for each pass.
        rtOnThisPc = true;
        trafficReader.referencePosition.set({50.0, 8.5});
        lateralRangeNm = 40.0;
        gf_setTrafficIntake(true);
    }
    void TearDown() override { gf_closeLog(); }

    // Has to succeed before a test sends anything: a UDP datagram sent to a port that nobody has
    // bound yet is lost, and the test would then wait in vain for its effect.
    static bool receiving(const std::atomic<FeedLamp>& lamp)
    {
        return waitFor([&] { return lamp.load() == FeedLamp::Receiving; });
    }

    testing_support::ProgramFolders folders;
    const uint16_t port = gf_freePort();
};

TEST_F(UdpReaders, QueuesATrafficLineAndIgnoresVehicles)
{
    // The feed reset leaves the traffic reader's count alone: counted from here.
    const int32_t countBefore = trafficReader.receivedCount.load();
    ReaderThread reader(trafficReader, gf_trafficReaderThread, port);
    ASSERT_TRUE(receiving(windowState.trafficLamp));
    EXPECT_EQ(windowState.weatherLamp.load(), FeedLamp::Receiving);
    // The vehicle line is received and counted but not queued: two datagrams raise the count by 2
    // and leave one queue entry. It is sent first, so it has been dealt with once DLH4AB is in the
    // queue.
    gf_sendDatagram(port, TrafficLine().set(9, "FOLLOW VEH").text());
    gf_sendDatagram(port, TrafficLine().text());
    ASSERT_TRUE(lf_handled("DLH4AB"));
    EXPECT_EQ(trafficReader.receivedCount.load(), countBefore + 2);
    EXPECT_EQ(lf_queued(), 1u);
    EXPECT_EQ(gf_logLinesWith("          Traffic Reader connected").size(), 1u);
}

// Identical datagrams in a row: handled every time when RealTraffic runs on this PC, else once;
// counted every time.
TEST_F(UdpReaders, HandlesARepeatedDatagramOnceWhenRealTrafficRunsElsewhere)
{
    for (const bool onThisPc : {false, true}) {
        SCOPED_TRACE(onThisPc);
        rtOnThisPc = onThisPc;
        // Both passes start with a zero count, no remembered datagram and an empty queue, so the
        // absolute numbers below hold for each of them.
        trafficReader.receivedCount = 0;
        trafficReader.lastDatagram.clear();
        {
            const std::lock_guard lock(g_trafficMutex);
            g_trafficQueue.clear();
        }
        const uint16_t readerPort = gf_freePort();
        ReaderThread reader(trafficReader, gf_trafficReaderThread, readerPort);
        ASSERT_TRUE(receiving(windowState.trafficLamp));
        const std::string line = TrafficLine().text();
        gf_sendDatagram(readerPort, line);
        gf_sendDatagram(readerPort, line);
        gf_sendDatagram(readerPort, TrafficLine().set(9, "LAST1").text());
        ASSERT_TRUE(lf_handled("LAST1"));
        EXPECT_EQ(trafficReader.receivedCount.load(), 3);
        // Three datagrams arrive: the line, the same line again, and LAST1. Elsewhere the repeat
        // is left out, which gives 2 entries; on this PC all 3 are queued.
        EXPECT_EQ(lf_queued(), onThisPc ? 3u : 2u);
        ASSERT_TRUE(reader.stop());
        // A lamp still at Receiving would let the next pass send before its own reader is
        // listening.
        windowState.trafficLamp = FeedLamp::Stopped;
        gf_resetFeedState();
    }
}

TEST_F(UdpReaders, HandsOnADatagramUpToItsFirstNulAndDropsOneThatFillsTheBuffer)
{
    ReaderThread reader(qnhReader, gf_qnhReaderThread, port);
    ASSERT_TRUE(receiving(windowState.weatherLamp));
    // A datagram of exactly the buffer size already counts as an overrun. It is logged and dropped
    // without being counted, so the count below is 1 although two were sent.
    gf_sendDatagram(port, std::string(UdpReader::bufferSize, ' '));
    // The length is given because a plain literal would end at the NUL: 13 characters of JSON, the
    // NUL and one stray brace make 15. Were the brace handed on too, the text would no longer be
    // valid JSON.
    gf_sendDatagram(port, std::string("{\"QNH\": 1020}\0{", 15));
    ASSERT_TRUE(waitFor([] { return currentQnh.load() == 1020; }));
    EXPECT_EQ(qnhReader.receivedCount.load(), 1);
    EXPECT_EQ(gf_logLinesWith("buffer overrun: 16384 bytes").size(), 1u);
}

TEST_F(UdpReaders, StopEndsABlockedReaderWithinABound)
{
    {
        ReaderThread reader(trafficReader, gf_trafficReaderThread, port);
        ASSERT_TRUE(receiving(windowState.trafficLamp));
        EXPECT_EQ(workerCount.load(), 1);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(reader.stop(std::chrono::seconds(1)));
        // No datagram is sent, so the reader has to be woken from its wait by the stop itself. The
        // limit is tighter than the one second that stop() may wait.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    }
    EXPECT_EQ(workerCount.load(), 0);
    EXPECT_EQ(windowState.trafficLamp.load(), FeedLamp::Stopped);
    EXPECT_EQ(gf_logLinesWith("Traffic Reader has stopped").size(), 1u);
    {
        ReaderThread reader(qnhReader, gf_qnhReaderThread, gf_freePort());
        ASSERT_TRUE(receiving(windowState.weatherLamp));
        ASSERT_TRUE(reader.stop(std::chrono::seconds(1)));
    }
    // Unlike the traffic lamp, which goes to Stopped with its reader, the weather lamp keeps its
    // state when the QNH reader ends.
    EXPECT_EQ(windowState.weatherLamp.load(), FeedLamp::Receiving);
    EXPECT_EQ(gf_logLinesWith("QNH Reader has stopped").size(), 1u);
}

// The feed reset may come while a reader is being stopped: that reader still stops, and the
// next thread on the same object runs.
TEST_F(UdpReaders, FeedResetDuringTheStopDoesNotKeepTheReaderRunning)
{
    {
        ReaderThread reader(trafficReader, gf_trafficReaderThread, port);
        ASSERT_TRUE(receiving(windowState.trafficLamp));
        trafficReader.requestStop();
        // The reset clears stopRequested, perhaps before the reader has looked at it, so a reader
        // that relied on this flag alone could miss the stop and run on.
        gf_resetFeedState();
        ASSERT_TRUE(waitFor([&] { return reader.ended(); }, std::chrono::seconds(1)));
    }
    EXPECT_FALSE(trafficReader.stopRequested.load());
    ReaderThread again(trafficReader, gf_trafficReaderThread, port);
    ASSERT_TRUE(receiving(windowState.trafficLamp));
    gf_sendDatagram(port, TrafficLine().text());
    EXPECT_TRUE(lf_handled("DLH4AB"));
}

// The one test on the program's own traffic port; another program holding it skips the test.
TEST_F(UdpReaders, TrafficPortQueuesALine)
{
    {
        // The probe lives in its own block so that it is gone before the reader binds the same
        // port.
        net::UdpSocket probe;
        ASSERT_EQ(probe.open(), 0);
        if (probe.bind(net::loopbackAddress, trafficPort) != 0)
            GTEST_SKIP() << "port 49005 is in use";
    }
    ReaderThread reader(trafficReader, gf_trafficReaderThread, trafficPort);
    ASSERT_TRUE(receiving(windowState.trafficLamp));
    gf_sendDatagram(trafficPort, TrafficLine().text());
    EXPECT_TRUE(lf_handled("DLH4AB"));
}

TEST_F(UdpReaders, PortInUseEndsTheReaderWithTheBindError)
{
    net::UdpSocket holder;
    ASSERT_EQ(holder.open(), 0);
    ASSERT_EQ(holder.bind(net::loopbackAddress, port), 0);
    // Called directly on the test's thread: the failing bind makes the function return, so
    // everything below can be checked without waiting.
    gf_qnhReaderThread(port);
    const std::string text = "The WeatherReader has stopped with an error: sys error 32: bind to "
                             "stream socket failed with error: 10048 Address already in use";
    EXPECT_EQ(gf_logLinesWith(text).size(), 1u);
    EXPECT_EQ(gf_logLinesWith("          QNH Reader disconnected").size(), 1u);
    EXPECT_TRUE(readerError.load());
    EXPECT_FALSE(qnhReader.isRunning());
    EXPECT_EQ(workerCount.load(), 0);
    const std::lock_guard lock(windowState.statusMutex);
    EXPECT_EQ(windowState.message, text);
}

TEST(WinsockErrors, NumbersAndTexts)
{
    EXPECT_EQ(net::gf_wsaErrorCode(EADDRINUSE), 10048);
    EXPECT_EQ(net::gf_wsaErrorCode(ECONNREFUSED), 10061);
    EXPECT_EQ(net::gf_wsaErrorCode(ECONNABORTED), 10053);
    // An errno without a Winsock counterpart in the mapping comes back unchanged.
    EXPECT_EQ(net::gf_wsaErrorCode(ENOMEM), ENOMEM);
    EXPECT_EQ(gf_winsockErrorText(10053), "10053 Software caused connection abort");
    EXPECT_EQ(gf_winsockErrorText(10061), "10061 Connection refused");
    EXPECT_EQ(gf_winsockErrorText(11004), "11004 No host data of that type was found");
    EXPECT_EQ(gf_winsockErrorText(5), "5 Unknown errror code");
}

} // namespace
