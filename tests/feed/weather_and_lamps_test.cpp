/*
 * Feeds weather texts straight into the QNH reader and drives the lamp check and the feed reset by
 * hand, with no sockets or threads. A text goes in through currentDatagram and onDatagram, and the
 * result shows in the stored QNH values, the log and the weather lamp. The lamp tests set the
 * received counts themselves and call the check repeatedly, since its result depends on the call
 * before. All this state is global, so each test first sets the values it relies on.
 */
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "feed/feed_lamps.h"
#include "feed/qnh_reader.h"
#include "feed/traffic_queue.h"
#include "feed/traffic_reader.h"
#include "feed_test_support.h"
#include "foundation/log.h"
#include "foundation/window_state.h"
#include "tests/support/test_support.h"

namespace {

using feed_testing::gf_logLinesWith;

// Lies in the valid range and differs from every value the cases expect to be stored, so an
// unchanged QNH can be told from a new one.
constexpr int32_t previousQnh = 1005;

class Weather : public testing::Test {
protected:
    void SetUp() override { gf_openLog(); }
    void TearDown() override { gf_closeLog(); }

    // Hands the text to the weather reader after a valid QNH of 1005 was stored, with none of
    // its warnings used up yet.
    static void receive(const std::string& datagram)
    {
        qnhReader.warnings.reset();
        qnhReader.lastQnh = previousQnh;
        currentQnh = previousQnh;
        windowState.qnhShown = previousQnh;
        qnhReader.currentDatagram = datagram;
        qnhReader.onDatagram();
    }

    testing_support::ProgramFolders folders;
};

struct WeatherCase {
    const char* datagram;
    int32_t qnh;          // currentQnh after it (1005: unchanged)
    const char* logLine;  // a log line it writes, or empty
};

TEST_F(Weather, ReadsQnhInHectopascalsAndKeepsTheLastValidValue)
{
    // 930 and 1080 are still accepted, 925 and 1081 are not. Larger numbers are taken as
    // hundredths of an inch of mercury, at about 33.86 hPa per inch: 2992 gives 29.92 x 33.86 =
    // 1013, while 1081 gives 366, which is the number in its warning. 29.92 itself is only rounded
    // to 30 and refused. 4294968309 is 2^32 + 1013 and would pass as 1013 if it were cut to 32
    // bits before the range check. Strings go through stoi, which skips leading blanks and ignores
    // trailing text such as hPa.
    const std::vector<WeatherCase> cases{
        {R"({"QNH": 1013})", 1013, ""},
        {R"({"QNH": 1020, "wind": 5})", 1020, ""},
        {R"({"QNH": 930})", 930, ""},
        {R"({"QNH": 1080})", 1080, ""},
        {R"({"QNH": 2992})", 1013, ""},
        {R"({"QNH": 1013.6})", 1014, ""},
        {R"({"QNH": 1013.5})", 1014, ""},
        {R"({"QNH": "1009"})", 1009, ""},
        {R"({"QNH": " 1009hPa"})", 1009, ""},
        {R"({"QNH": 29.92})", previousQnh, R"(? Strange QNH 30 found in {"QNH": 29.92})"},
        {R"({"QNH": 925})", previousQnh, R"(? Strange QNH 925 found in {"QNH": 925})"},
        {R"({"QNH": 1081})", previousQnh, R"(? Strange QNH 366 found in {"QNH": 1081})"},
        {R"({"QNH": -1013})", previousQnh, "? Strange QNH -1013 found in"},
        {R"({"QNH": 4294968309})", previousQnh, "? Strange QNH 4294968309 found in"},
        {R"({"QNH": 1e300})", previousQnh, "? Strange QNH 1e+300 found in"},
        {R"({"QNH": "abc"})", previousQnh, "===> QNH string invalid arg: stoi"},
        {R"({"QNH": "99999999999"})", previousQnh, "===> QNH string out of range: stoi"},
        {R"({"QNH": null})", previousQnh, R"(no QNH {"QNH": null})"},
        {R"({"qnh": 1013})", previousQnh, R"(no QNH {"qnh": 1013})"},
        {R"({"QNH": []})", previousQnh, R"(no QNH {"QNH": []})"},
        {R"({"QNH": {}})", previousQnh, R"(no QNH {"QNH": {}})"},
        {R"({"QNH": true})", previousQnh, R"(no QNH {"QNH": true})"},
        {R"({"QNH": [1013]})", previousQnh, R"(no QNH {"QNH": [1013]})"},
        {"null", previousQnh, "no QNH null"},
        {"QNH=1013", previousQnh, "Exception "},
        {"", previousQnh, "Exception "},
        {"[1013]", previousQnh, "Exception the weather text is not a JSON object, in [1013]"},
    };
    for (const WeatherCase& c : cases) {
        SCOPED_TRACE(c.datagram);
        // The log grows through all cases, and some share a search text: the empty datagram looks
        // for the same "Exception " as the case before it. Only the increase by one shows that
        // this case wrote its line.
        const std::size_t before = std::string(c.logLine).empty() ? 0 : gf_logLinesWith(c.logLine).size();
        receive(c.datagram);
        // An accepted value has to reach all three places, and a refused one must leave all three
        // at 1005.
        EXPECT_EQ(currentQnh.load(), c.qnh);
        EXPECT_EQ(qnhReader.lastQnh.load(), c.qnh);
        EXPECT_EQ(windowState.qnhShown.load(), c.qnh);
        if (!std::string(c.logLine).empty()) {
            EXPECT_EQ(gf_logLinesWith(c.logLine).size(), before + 1);
        }
    }
}

TEST_F(Weather, StoredQnhTurnsASilentWeatherLampBackOn)
{
    windowState.weatherLamp = FeedLamp::Silent;
    receive(R"({"QNH": 1020})");
    EXPECT_EQ(windowState.weatherLamp.load(), FeedLamp::Receiving);
    // The same value again is no news, except the standard value, which is stored every time.
    windowState.weatherLamp = FeedLamp::Silent;
    // Not sent through receive(), which would put lastQnh back to 1005 and so make 1020 a new
    // value again.
    qnhReader.currentDatagram = R"({"QNH": 1020})";
    qnhReader.onDatagram();
    EXPECT_EQ(windowState.weatherLamp.load(), FeedLamp::Silent);
    currentQnh = 1013;
    qnhReader.lastQnh = 1013;
    qnhReader.currentDatagram = R"({"QNH": 1013})";
    qnhReader.onDatagram();
    EXPECT_EQ(windowState.weatherLamp.load(), FeedLamp::Receiving);
    // A new QNH wakes a Silent lamp only; one that is Stopped stays so, even though 1021 differs
    // from the stored 1005.
    windowState.weatherLamp = FeedLamp::Stopped;
    receive(R"({"QNH": 1021})");
    EXPECT_EQ(windowState.weatherLamp.load(), FeedLamp::Stopped);
}

TEST(FeedLamps, CheckShowsSilenceAndNewTrafficOnlyWhileRealTrafficIsOn)
{
    windowState.trafficLamp = FeedLamp::Receiving;
    windowState.weatherLamp = FeedLamp::Receiving;
    windowState.rtLampOn = false;
    // Two checks, because silence shows only when a count has not moved since the check before.
    // With the RT lamp off, even the second one changes nothing.
    gf_updateFeedLamps();
    gf_updateFeedLamps();
    EXPECT_EQ(windowState.trafficLamp.load(), FeedLamp::Receiving);
    EXPECT_EQ(windowState.weatherLamp.load(), FeedLamp::Receiving);

    windowState.rtLampOn = true;
    trafficReader.receivedCount = 7;
    qnhReader.receivedCount = 2;
    // This check finds new counts and remembers 7 and 2. The next finds the same numbers and turns
    // both lamps to Silent; after that, traffic at 8 is lit again while weather, still at 2, stays
    // Silent.
    gf_updateFeedLamps();
    EXPECT_EQ(windowState.trafficLamp.load(), FeedLamp::Receiving);
    EXPECT_EQ(windowState.weatherLamp.load(), FeedLamp::Receiving);
    gf_updateFeedLamps();
    EXPECT_EQ(windowState.trafficLamp.load(), FeedLamp::Silent);
    EXPECT_EQ(windowState.weatherLamp.load(), FeedLamp::Silent);
    trafficReader.receivedCount = 8;
    gf_updateFeedLamps();
    EXPECT_EQ(windowState.trafficLamp.load(), FeedLamp::Receiving);
    EXPECT_EQ(windowState.weatherLamp.load(), FeedLamp::Silent);
}

TEST(FeedLamps, ResetPutsTheFeedStateBack)
{
    trafficReader.lastTimestamp = 1736241302.0;
    {
        const std::lock_guard lock(g_trafficMutex);
        trafficReader.callsignsSeen.insert("DLH4AB");
    }
    trafficReader.stopRequested = true;
    qnhReader.stopRequested = true;
    trafficReader.receivedCount = 12;
    qnhReader.receivedCount = 5;
    qnhReader.countAtLastCheck = 4;
    qnhReader.lastQnh = 1020;
    currentQnh = 1020;
    gf_resetFeedState();
    EXPECT_EQ(trafficReader.lastTimestamp.load(), 0.0);
    {
        const std::lock_guard lock(g_trafficMutex);
        EXPECT_TRUE(trafficReader.callsignsSeen.empty());
    }
    EXPECT_FALSE(trafficReader.stopRequested.load());
    EXPECT_FALSE(qnhReader.stopRequested.load());
    // The reset treats the readers differently: the traffic count stays at 12, while the weather
    // count and its remembered value go to 0 together.
    EXPECT_EQ(trafficReader.receivedCount.load(), 12);
    EXPECT_EQ(qnhReader.receivedCount.load(), 0);
    EXPECT_EQ(qnhReader.countAtLastCheck, 0);
    // Only the reader's own memory returns to the standard value; the QNH in use stays at 1020. A
    // report of 1013 after a reset therefore equals lastQnh but not currentQnh, which is where
    // storing 1013 every time matters.
    EXPECT_EQ(qnhReader.lastQnh.load(), 1013);
    EXPECT_EQ(currentQnh.load(), 1020);
}

} // namespace
