/*
 * Plays both ends of the TCP link to RealTraffic: the gf_ functions run as the program's threads
 * would call them, while a loopback peer records the lines it gets. A typical test opens the
 * server on a free port, starts gf_waitForRealTraffic on a second thread and connects a
 * PeerThread, whose answer to the version question ends the handshake. Positions and times then go
 * out from the test's thread, and the peer's lines, the log and globals such as rtConnected and
 * windowState are compared. The server must be open before a peer connects. Later cases close the
 * link while another thread uses it.
 */
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "feed/realtraffic_link.h"
#include "feed/traffic_reader.h"
#include "feed/winsock_error_text.h"
#include "feed_test_support.h"
#include "foundation/errors.h"
#include "foundation/log.h"
#include "foundation/run_control.h"
#include "foundation/status_line.h"
#include "foundation/wait_scale.h"
#include "foundation/window_state.h"
#include "platform/net/tcp_socket.h"
#include "platform/net/udp_socket.h"
#include "settings/settings_keys.h"
#include "simlink/received_data.h"
#include "startup/startup_config.h"
#include "tests/support/child_process.h"
#include "tests/support/test_support.h"

namespace {

using namespace std::chrono_literals;
using feed_testing::gf_logLinesWith;
using testing_support::waitFor;

// The user at pitch 0.02 rad, bank 0.1 rad, heading 1.5 rad, 5 ft, 3 kt, 51.47 N 0.46 W.
constexpr UserPose exampleUser{51.47, -0.46, 0.02, 0.1, 1.5, 5.0, 3.0};
// The line exampleUser gives: pitch 0.02 and bank 0.1 times 100000 are 2000 and 10000, the heading
// stays in radians, 5 ft and 3 kt times 1000 are 5000 and 3000, and 51.47 and -0.46 degrees become
// 0.898321 and -0.008029 radians. PeerThread strips the CR LF, so it is absent here.
const std::string exampleLine = "Qs121=2000;10000;1.500000;5000;3000;0.898321;-0.008029";
const std::string proReply = R"({"version":"9.1","level":2})";
constexpr std::string_view waitingText = "Waiting for RealTraffic to connect to Morvane ...";

// Binding to port 0 lets the system pick a port, which is then read back. It is known to be free
// just at that moment, because the server under test binds it again later.
uint16_t lf_freeTcpPort()
{
    net::TcpListener probe;
    if (probe.open() != 0 || probe.bind(net::loopbackAddress, 0) != 0)
        throw std::runtime_error("no free TCP port");
    return probe.localPort();
}

// The main-loop thread's copy of the user aircraft, as the simulator would report it.
void lf_setUser(const UserPose& pose)
{
    UserAircraftState user;
    user.latitude = pose.latitude;
    user.longitude = pose.longitude;
    user.pitch = pose.pitch;
    user.bank = pose.bank;
    user.heading = pose.heading;
    user.altitude = pose.altitude;
    user.groundVelocity = pose.groundSpeed;
    gf_storeUserAircraft(user);
}

std::string lf_statusMessage()
{
    // Returns a copy made under the lock, since the handshake thread may be writing the text while
    // a test polls it.
    const std::lock_guard lock(windowState.statusMutex);
    return windowState.message;
}

std::string lf_editionText()
{
    const std::lock_guard lock(windowState.statusMutex);
    return windowState.rtEditionText;
}

// RealTraffic's side, on a thread of its own: connects at once, collects the lines it receives
// (without CR LF) and answers "Qs999=version" with the reply, sent in the pieces given (apart in
// time, so they arrive as separate segments). An empty list gives no answer; a piece "DROP"
// closes the connection instead.
class PeerThread {
public:
    // Connects on the calling thread, so the server must be listening already. A failed connection
    // throws before the reader thread exists, which leaves nothing to join.
    PeerThread(uint16_t port, std::vector<std::string> reply) : reply_(std::move(reply))
    {
        if (connection_.connectTo(net::loopbackAddress, port) != 0)
            throw std::runtime_error("the peer cannot connect");
        thread_ = std::thread([this] { readLines(); });
    }
    ~PeerThread() { drop(); }
    PeerThread(const PeerThread&) = delete;
    PeerThread& operator=(const PeerThread&) = delete;

    // Closes the connection from RealTraffic's side.
    void drop()
    {
        // A second call finds the thread already joined and returns, so a test may drop the peer
        // itself and the destructor still works.
        if (!thread_.joinable())
            return;
        // The reader may be blocked in receive(), so it has to be woken before the join. Closing
        // waits until after the join, when the reader no longer uses the connection.
        connection_.wake();
        thread_.join();
        connection_.close();
    }

    std::vector<std::string> lines() const
    {
        const std::lock_guard lock(mutex_);
        return lines_;
    }
    bool waitForLines(std::size_t count) const
    {
        // Counts at least this many lines; a test that needs an exact list compares lines()
        // afterwards.
        return waitFor([&] { return lines().size() >= count; }, 5s);
    }
    // The program closed the connection.
    bool waitForClose() const
    {
        // ended_ is set by whatever ends the receive loop, drop() included, so this tells of the
        // program's close only while the peer has not dropped the connection itself.
        return waitFor([&] { return ended_.load(); }, 5s);
    }

private:
    void readLines()
    {
        // TCP keeps no line borders, so the rest of a received block stays here until its CR LF
        // arrives: "Qs999=ver" followed by "sion\r\n" still gives one line, and two lines in one
        // block give two.
        std::string pending;
        std::array<char, 1024> buffer{};
        for (;;) {
            int error = 0;
            const long received = connection_.receive(std::span(buffer), error);
            if (received <= 0)
                break;
            pending.append(buffer.data(), static_cast<std::size_t>(received));
            for (std::size_t end = pending.find("\r\n"); end != std::string::npos; end = pending.find("\r\n")) {
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 2);
                {
                    // The lock covers just the push_back, so lines() is not held up while answer()
                    // sleeps between its pieces.
                    const std::lock_guard lock(mutex_);
                    lines_.push_back(line);
                }
                // The break leaves the inner loop only. The thread ends when the next receive()
                // returns nothing more, which the wake() in answer() brings about.
                if (line == "Qs999=version" && !answer())
                    break;
            }
        }
        ended_ = true;
    }

    // False when the answer was to drop the connection.
    bool answer()
    {
        for (const std::string& piece : reply_) {
            if (piece == "DROP") {
                // Runs on the reader thread itself, so it cannot call drop(), which would join its
                // own thread. The socket is closed later, from the thread that owns the peer.
                connection_.wake();
                return false;
            }
            connection_.send(piece);
            std::this_thread::sleep_for(50ms);
        }
        return true;
    }

    const std::vector<std::string> reply_;
    net::TcpConnection connection_;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    std::atomic<bool> ended_{false};
    std::thread thread_;
};

class RealTrafficLink : public testing::Test {
protected:
    void SetUp() override
    {
        gf_openLog();
        rtOnThisPc = true;
        port = lf_freeTcpPort();
        PORT_NUMBER.assign(std::to_string(port));
        lf_setUser(exampleUser);
        // The lamp and the status line are globals that outlive a test, so they are put back to a
        // known state before the next one.
        windowState.rtLampOn = false;
        gf_resetStatus();
    }
    void TearDown() override
    {
        // The link is closed while the log is still open, and again after tests that closed it
        // themselves, so closing a closed link has to be harmless.
        gf_closeRealTrafficLink();
        gf_closeLog();
        // Undoes shortenFixedWaits(); otherwise the scale would carry over into the following
        // tests.
        gf_setWaitScale(1);
    }

    // The version reply's timeout of 5 s at a twentieth.
    static void shortenFixedWaits() { gf_setWaitScale(0.05); }

    // The start of a traffic run up to the handshake, bounded: a wait that does not end within
    // the timeout is ended by closing the link, as the exit worker does.
    static std::future<void> startHandshake()
    {
        // The server is opened on the calling thread before the wait starts, so a peer created
        // right after this call finds a listening port however late the new thread runs.
        gf_openRealTrafficServer(PORT_NUMBER.get());
        // The future's destructor blocks until the wait has returned, so a test has to make sure
        // that it ends, as ends() does.
        return std::async(std::launch::async, [] { gf_waitForRealTraffic(); });
    }
    static bool ends(std::future<void>& handshake, std::chrono::milliseconds timeout = 10s)
    {
        // An exception in the handshake also makes the future ready and stays inside it, because
        // get() is not called. The test that expects exceptions therefore calls
        // gf_waitForRealTraffic() directly.
        if (handshake.wait_for(timeout) == std::future_status::ready)
            return true;
        gf_closeRealTrafficLink();
        handshake.wait();
        return false;
    }

    testing_support::ProgramFolders folders;
    uint16_t port = 0;
};

struct ReplyCase {
    std::vector<std::string> pieces;
    const char* edition;
    bool professional;
};

TEST_F(RealTrafficLink, HandshakeReadsTheVersionAndLevelOfAWholeReply)
{
    // Level 1 gives the standard edition; level 2, a null level or no level gives the professional
    // one, and a missing or empty version shows as "?". The later replies check where an object
    // ends: a brace or an escaped quote inside a string does not end it, nested arrays are passed
    // over, and text after the closing brace is ignored.
    const std::vector<ReplyCase> cases{
        {{proReply}, "RT prof edition: 9.1", true},
        {{R"({"version":"9.1"})"}, "RT prof edition: 9.1", true},
        {{R"({"version":"9.1","level":1})"}, "RT stnd edition: 9.1", false},
        {{R"({"level":1})"}, "RT stnd edition: ?", false},
        {{R"({"version":"","level":null})"}, "RT prof edition: ?", true},
        {{R"({"version":"9.)", R"(1","level":2})"}, "RT prof edition: 9.1", true},
        {{R"({"version":"a})", R"(\"}b","level":1} trailing)"}, R"(RT stnd edition: a}"}b)", false},
        {{" \r\n{", R"("tags":[{"a":"]"}],)", R"("level":1, "version":"10"})"}, "RT stnd edition: 10", false},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.edition);
        // Starts from the opposite of the expected value, so the check fails if the handshake
        // leaves the flag untouched.
        rtProfessional = !c.professional;
        startUpPhase = true;
        port = lf_freeTcpPort();
        PORT_NUMBER.assign(std::to_string(port));
        auto handshake = startHandshake();
        PeerThread peer(port, c.pieces);
        ASSERT_TRUE(ends(handshake));
        EXPECT_EQ(lf_editionText(), c.edition);
        EXPECT_EQ(rtProfessional.load(), c.professional);
        EXPECT_TRUE(rtConnected.load());
        EXPECT_TRUE(windowState.rtLampOn.load());
        EXPECT_FALSE(startUpPhase.load());
        EXPECT_EQ(lf_statusMessage(), "");
        EXPECT_EQ(peer.lines(), std::vector<std::string>{"Qs999=version"});
        gf_closeRealTrafficLink();
    }
    // The log runs on through the loop, so the counts are one per case.
    EXPECT_EQ(gf_logLinesWith("Waiting for RealTraffic to connect to Morvane ...").size(), cases.size());
    EXPECT_EQ(gf_logLinesWith("RealTraffic connected").size(), cases.size());
}

TEST_F(RealTrafficLink, AVersionReplyThatNeverComesWholeGivesTheStandardLevel)
{
    shortenFixedWaits();
    rtProfessional = true;
    auto handshake = startHandshake();
    // An empty line counts as no reply: the wait runs out at 5 s times 0.05, or 250 ms, and the
    // link is then connected at the standard level.
    PeerThread peer(port, {"\r\n"});
    ASSERT_TRUE(ends(handshake));
    EXPECT_FALSE(rtProfessional.load());
    EXPECT_EQ(gf_logLinesWith("No RealTraffic version received?").size(), 1u);
    EXPECT_TRUE(rtConnected.load());
    EXPECT_TRUE(windowState.rtLampOn.load());
}

TEST_F(RealTrafficLink, ARealTrafficThatLeavesDuringTheHandshakeIsWaitedForAgain)
{
    auto handshake = startHandshake();
    {
        // The peer stays in this block until the log shows its loss, so it is the "DROP" answer,
        // not its destructor, that the link notices.
        PeerThread leaving(port, {"DROP"});
        ASSERT_TRUE(waitFor([] { return !gf_logLinesWith("RealTraffic gone?").empty(); }));
    }
    EXPECT_FALSE(windowState.rtLampOn.load());
    EXPECT_TRUE(gf_logLinesWith("RealTraffic connected").empty());
    EXPECT_NE(lf_statusMessage().find(" RealTraffic gone? Wait for RealTraffic to re-connect ..."),
              std::string::npos);

    // The same handshake call is still running: it goes back to waiting on the same server and
    // asks the new peer for its version.
    PeerThread back(port, {proReply});
    ASSERT_TRUE(ends(handshake));
    EXPECT_EQ(lf_editionText(), "RT prof edition: 9.1");
    EXPECT_TRUE(windowState.rtLampOn.load());
    EXPECT_EQ(gf_logLinesWith("RealTraffic connected").size(), 1u);
}

TEST_F(RealTrafficLink, AReplyThatIsNoVersionObjectEndsTheHandshakeWithAnException)
{
    // The last reply never comes whole: the handshake waits out the reply's timeout.
    shortenFixedWaits();
    // In turn: plain text, an array instead of an object, a version that is a number, a level that
    // is a string, and an object without its end. The last one throws after the timeout, unlike a
    // bare line end, which gives the standard level.
    const std::vector<std::string> replies{"version 9.1\r\n", "[2]", R"({"version":9.1})",
                                           R"({"version":"9.1","level":"2"})", R"({"version":"9.1",)"};
    for (const std::string& reply : replies) {
        SCOPED_TRACE(reply);
        port = lf_freeTcpPort();
        PORT_NUMBER.assign(std::to_string(port));
        gf_openRealTrafficServer(PORT_NUMBER.get());
        // The peer connects before anyone accepts; its connection waits at the listening socket
        // until gf_waitForRealTraffic() runs on this same thread.
        PeerThread peer(port, {reply});
        EXPECT_THROW(gf_waitForRealTraffic(), std::exception);
        EXPECT_FALSE(windowState.rtLampOn.load());
        gf_closeRealTrafficLink();
    }
    EXPECT_TRUE(gf_logLinesWith("RealTraffic connected").empty());
}

TEST_F(RealTrafficLink, PositionLineTakesTheUserValuesInTheirUnits)
{
    struct Case {
        UserPose user;
        const char* line;
    };
    // Pitch and bank are scaled by 100000, so -0.0123 becomes -1230; altitude and speed by 1000,
    // so 35000.4 becomes 35000400. The speed is written with six significant digits and no
    // trailing zeros: 300 kt is 300000 and comes out as 3e+05, while 451.3 kt stays 451300.
    const std::vector<Case> cases{
        {exampleUser, "Qs121=2000;10000;1.500000;5000;3000;0.898321;-0.008029\r\n"},
        {{-33.9, 151.2, -0.0123, -0.5, 6.0, 35000.4, 451.3},
         "Qs121=-1230;-50000;6.000000;35000400;451300;-0.591667;2.638938\r\n"},
        {{1.0, 1.0, 0.0, 0.0, 0.0, 0.0, 300.0}, "Qs121=0;0;0.000000;0;3e+05;0.017453;0.017453\r\n"},
        {{1.0, 1.0, 0.0, 0.0, 0.0, 0.0, 0.25}, "Qs121=0;0;0.000000;0;250;0.017453;0.017453\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gf_positionLine(c.user), c.line);
}

TEST_F(RealTrafficLink, SendsThePositionAndTheSimulatorTimeWhileConnected)
{
    auto handshake = startHandshake();
    PeerThread peer(port, {proReply});
    ASSERT_TRUE(ends(handshake));

    // Seconds go out as milliseconds, so 1700000000 becomes 1700000000000. Zero and negative
    // times, sent further down, produce no line.
    gf_sendSimTime(1700000000);
    for (int second = 0; second < 3; ++second)
        gf_sendUserPosition();
    gf_sendSimTime(0);
    gf_sendSimTime(-15);
    // These poses close to 0/0 are held back. The next one, latitude -0.0005, is sent and comes
    // out as -0.000009 radians.
    for (const UserPose invalid : {UserPose{}, UserPose{0.0009, 0.05}, UserPose{0.0005, 0.0}}) {
        lf_setUser(invalid);
        gf_sendUserPosition();
    }
    lf_setUser({-0.0005, 0.0});
    gf_sendUserPosition();
    // Serves as an end marker: TCP keeps the order, so a line wrongly sent for one of the refused
    // values would stand before it in the peer's list.
    gf_sendSimTime(1700000015);

    // Seven lines: the version question, the first time, three equal positions that are not
    // merged, the position just south of the equator and the last time.
    ASSERT_TRUE(peer.waitForLines(7));
    EXPECT_EQ(peer.lines(), (std::vector<std::string>{"Qs999=version", "Qs123=1700000000000", exampleLine,
                                                      exampleLine, exampleLine,
                                                      "Qs121=0;0;0.000000;0;0;-0.000009;0.000000",
                                                      "Qs123=1700000015000"}));
    EXPECT_TRUE(rtConnected.load());
}

struct GoneCase {
    const char* name;
    std::function<void()> send;
};

TEST_F(RealTrafficLink, AFailedSendMeansRealTrafficIsGoneUntilItConnectsAgain)
{
    const std::vector<GoneCase> cases{
        {"position", [] { gf_sendUserPosition(); }},
        {"simulator time", [] { gf_sendSimTime(1700000000); }},
    };
    for (const GoneCase& c : cases) {
        SCOPED_TRACE(c.name);
        port = lf_freeTcpPort();
        PORT_NUMBER.assign(std::to_string(port));
        auto handshake = startHandshake();
        PeerThread peer(port, {proReply});
        ASSERT_TRUE(ends(handshake));
        // A value other than 0, so that the reset to 0 on the loss of RealTraffic can be seen.
        trafficReader.lastTimestamp = 1700000000.5;
        // The log keeps the messages of earlier cases, so the checks below expect one more than
        // this count.
        const std::size_t goneBefore = gf_logLinesWith("RealTraffic gone?").size();

        peer.drop();
        // A send just after the peer has gone can still succeed, because the system takes the data
        // before it learns of the close. The send is therefore repeated until one fails.
        ASSERT_TRUE(waitFor([&] {
            c.send();
            return !rtConnected.load();
        }));
        EXPECT_FALSE(windowState.rtLampOn.load());
        EXPECT_EQ(trafficReader.lastTimestamp.load(), 0.0);
        EXPECT_EQ(gf_logLinesWith("sendDataPacket to RealTraffic failed: ").size(), 1u + goneBefore);
        EXPECT_EQ(gf_logLinesWith("RealTraffic client socket closed").size(), 1u + goneBefore);
        EXPECT_EQ(gf_logLinesWith(" RealTraffic gone? Wait for RealTraffic to re-connect ...").size(),
                  1u + goneBefore);

        // Nobody there: the look for RealTraffic does not hold the main loop.
        const auto start = std::chrono::steady_clock::now();
        gf_sendUserPosition();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
        EXPECT_FALSE(rtConnected.load());

        PeerThread back(port, {proReply});
        // In both cases it is gf_sendUserPosition() that picks up the returning peer, and it may
        // take several passes until the new connection is there.
        ASSERT_TRUE(waitFor([] {
            gf_sendUserPosition();
            return rtConnected.load();
        }));
        EXPECT_TRUE(windowState.rtLampOn.load());
        EXPECT_EQ(gf_logLinesWith(" RealTraffic re-connected").size(), 1u + goneBefore);
        EXPECT_EQ(lf_statusMessage(), "");
        gf_sendUserPosition();
        ASSERT_TRUE(back.waitForLines(1));
        // A re-connect asks for no version: the first line the new peer gets is a position.
        EXPECT_EQ(back.lines(), std::vector<std::string>{exampleLine});
        gf_closeRealTrafficLink();
    }
}

TEST_F(RealTrafficLink, ARealTrafficThatStopsReadingIsGoneAfterABoundedSend)
{
    auto handshake = startHandshake();
    net::TcpConnection stalled;
    ASSERT_EQ(stalled.connectTo(net::loopbackAddress, port), 0);
    // The handshake is answered by hand here, since a PeerThread would go on reading and the
    // buffers would not fill.
    ASSERT_TRUE(stalled.waitReadable(5s));
    std::array<char, 64> request{};
    int error = 0;
    ASSERT_GT(stalled.receive(std::span(request), error), 0);
    ASSERT_EQ(stalled.send(proReply), 0);
    ASSERT_TRUE(ends(handshake));

    // It reads nothing more: once its buffers are full, a send gives up instead of blocking.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    // The deadline keeps the test from running forever should the sends go on succeeding; the
    // check after the loop then fails.
    while (rtConnected.load() && std::chrono::steady_clock::now() < deadline)
        gf_sendUserPosition();
    EXPECT_FALSE(rtConnected.load());
    EXPECT_EQ(gf_logLinesWith(" RealTraffic gone? Wait for RealTraffic to re-connect ...").size(), 1u);
}

TEST_F(RealTrafficLink, ClosingSaysExitAndTheNextRunShakesHandsAgain)
{
    auto handshake = startHandshake();
    PeerThread peer(port, {proReply});
    ASSERT_TRUE(ends(handshake));

    gf_closeRealTrafficLink();
    EXPECT_FALSE(rtConnected.load());
    ASSERT_TRUE(peer.waitForClose());
    EXPECT_EQ(peer.lines(), (std::vector<std::string>{"Qs999=version", "exit"}));
    // Sends after the close must do nothing. The next peer's list, which holds just the version
    // question, shows that nothing was kept for later.
    gf_sendUserPosition();
    gf_sendSimTime(1700000000);

    auto next = startHandshake();
    PeerThread again(port, {R"({"version":"9.2","level":1})"});
    ASSERT_TRUE(ends(next));
    EXPECT_EQ(lf_editionText(), "RT stnd edition: 9.2");
    EXPECT_EQ(again.lines(), std::vector<std::string>{"Qs999=version"});
}

TEST_F(RealTrafficLink, TheExitWorkersCloseMeetsTheMainLoopsSendsCleanly)
{
    auto handshake = startHandshake();
    PeerThread peer(port, {proReply});
    ASSERT_TRUE(ends(handshake));
    std::atomic<bool> stop{false};
    std::thread mainLoop([&] {
        while (!stop.load())
            gf_sendUserPosition();
    });
    // A hundred lines show that the main loop is in full flow. This is an EXPECT because an ASSERT
    // would return with mainLoop still joinable, and destroying such a thread ends the process.
    EXPECT_TRUE(peer.waitForLines(100));
    std::thread exitWorker([] { gf_closeRealTrafficLink(); });
    exitWorker.join();
    EXPECT_TRUE(peer.waitForClose());
    // The main loop is stopped only after the peer has seen the close, so its sends overlap the
    // closing and go on after it.
    stop = true;
    mainLoop.join();
    // No position may follow or cut into the farewell line, even though both threads were writing
    // to the same connection.
    EXPECT_EQ(peer.lines().back(), "exit");
    EXPECT_FALSE(rtConnected.load());
}

TEST_F(RealTrafficLink, AWaitForRealTrafficEndsAtAnExitRequest)
{
    auto handshake = startHandshake();
    // The request is made only once the status line shows that the handshake thread has reached
    // its wait.
    ASSERT_TRUE(waitFor([] { return lf_statusMessage() == waitingText; }));
    exitRequested = true;
    EXPECT_EQ(handshake.wait_for(2s), std::future_status::ready);
    exitRequested = false;
    EXPECT_FALSE(windowState.rtLampOn.load());
    EXPECT_FALSE(rtConnected.load());
    EXPECT_TRUE(gf_logLinesWith("RealTraffic connected").empty());
}

// The main-loop thread of a case: makes its step again and again until it goes, counting the
// steps that ended.
class MainLoopThread {
public:
    // The thread starts in the initializer list and uses stop_ and steps_ at once. Members are
    // built in the order of their declaration, so thread_ has to stay the last one.
    explicit MainLoopThread(std::function<void()> step)
        : thread_([this, step = std::move(step)] {
              while (!stop_.load()) {
                  step();
                  ++steps_;
              }
          })
    {
    }
    ~MainLoopThread()
    {
        // The flag is looked at between steps, so the join lasts until the step under way has
        // returned.
        stop_ = true;
        thread_.join();
    }
    MainLoopThread(const MainLoopThread&) = delete;
    MainLoopThread& operator=(const MainLoopThread&) = delete;

    // The step under way ends within the time.
    bool stepEndsWithin(std::chrono::milliseconds time) const
    {
        // Waits for the count to pass its present value. Fast steps make it true almost at once; a
        // blocked step leaves the count standing and gives false.
        const int now = steps_.load();
        return waitFor([&] { return steps_.load() > now; }, time);
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<int> steps_{0};
    std::thread thread_;
};

// A case's RealTraffic (one that answers, or one that stops reading after its reply) and
// main-loop thread; the thread goes first.
struct LinkScene {
    // Members are destroyed in reverse order, so loop must stay last: its thread is joined while
    // the connections it sends to still exist.
    std::optional<PeerThread> peer;
    net::TcpConnection stalled;
    std::optional<MainLoopThread> loop;
};

// What the main-loop thread may be doing with the link when the exit worker closes it: the
// preparation returns once the thread is at it.
struct LinkUse {
    const char* name;
    // An ASSERT inside returns from this function only, so the test has to check for itself that a
    // loop was started.
    std::function<void(LinkScene&, uint16_t port)> prepare;
    int rounds;
};

// Needs the server to be open already. The wait runs on another thread because the peer must
// connect and answer while it is going on.
void lf_shakeHands(LinkScene& scene, uint16_t port)
{
    auto handshake = std::async(std::launch::async, [] { gf_waitForRealTraffic(); });
    scene.peer.emplace(port, std::vector<std::string>{proReply});
    ASSERT_EQ(handshake.wait_for(10s), std::future_status::ready);
    ASSERT_TRUE(rtConnected.load());
}

const LinkUse linkUses[] = {
    {"waiting for RealTraffic to connect",
     [](LinkScene& scene, uint16_t) {
         scene.loop.emplace([] { gf_waitForRealTraffic(); });
         ASSERT_TRUE(waitFor([] { return lf_statusMessage() == waitingText; }));
     },
     5},
    {"waiting for a version reply that never comes",
     [](LinkScene& scene, uint16_t port) {
         scene.loop.emplace([] { gf_waitForRealTraffic(); });
         // With an empty reply the peer stays silent. Its first line is the version question, so
         // once that is in, the link is waiting for the answer, at full scale for 5 s, far longer
         // than the second allowed for the close.
         scene.peer.emplace(port, std::vector<std::string>{});
         ASSERT_TRUE(scene.peer->waitForLines(1));
     },
     5},
    {"looking for a RealTraffic that went away, pass after pass",
     [](LinkScene& scene, uint16_t port) {
         lf_shakeHands(scene, port);
         scene.peer->drop();
         scene.loop.emplace([] { gf_sendUserPosition(); });
         ASSERT_TRUE(waitFor([] { return !rtConnected.load(); }));
     },
     5},
    {"sending positions to a RealTraffic that reads them",
     [](LinkScene& scene, uint16_t port) {
         lf_shakeHands(scene, port);
         scene.loop.emplace([] { gf_sendUserPosition(); });
         ASSERT_TRUE(scene.peer->waitForLines(50));
     },
     5},
    // Its buffers fill within seconds; then a send blocks until its timeout.
    {"sending a position to a RealTraffic that stopped reading",
     [](LinkScene& scene, uint16_t port) {
         auto handshake = std::async(std::launch::async, [] { gf_waitForRealTraffic(); });
         ASSERT_EQ(scene.stalled.connectTo(net::loopbackAddress, port), 0);
         ASSERT_TRUE(scene.stalled.waitReadable(5s));
         std::array<char, 64> request{};
         int error = 0;
         ASSERT_GT(scene.stalled.receive(std::span(request), error), 0);
         ASSERT_EQ(scene.stalled.send(proReply), 0);
         ASSERT_EQ(handshake.wait_for(10s), std::future_status::ready);
         scene.loop.emplace([] { gf_sendUserPosition(); });
         // A step that has not ended after 100 ms is taken as a send blocked on full buffers.
         // rtConnected must still be true, since a send that had timed out would have marked
         // RealTraffic as gone.
         ASSERT_TRUE(waitFor([&] { return !scene.loop->stepEndsWithin(100ms); }, 60s));
         ASSERT_TRUE(rtConnected.load()) << "the blocked send has not given up yet";
     },
     1},
};

// The exit worker's close ends within a second whatever the main-loop thread is doing with the
// link, and so does that thread's step. Each case runs a few times: a close that only sometimes
// gets hold of the link shows as one that does not.
TEST_F(RealTrafficLink, ACloseEndsWithinASecondWhateverTheLinkIsDoing)
{
    for (const LinkUse& use : linkUses) {
        for (int round = 0; round < use.rounds; ++round) {
            SCOPED_TRACE(fmt::format("{}, round {}", use.name, round));
            port = lf_freeTcpPort();
            PORT_NUMBER.assign(std::to_string(port));
            gf_openRealTrafficServer(PORT_NUMBER.get());
            LinkScene scene;
            use.prepare(scene, port);
            // The clock starts after the preparation, so just the close itself is timed.
            const auto start = std::chrono::steady_clock::now();
            gf_closeRealTrafficLink();
            EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
            ASSERT_TRUE(scene.loop);
            // The close must also release the blocked call in the other thread, or the step count
            // would stand still and the scene's destructor would wait for it.
            EXPECT_TRUE(scene.loop->stepEndsWithin(1s));
            EXPECT_FALSE(rtConnected.load());
        }
    }
}

TEST_F(RealTrafficLink, ServerSetUpFailuresAreSystemErrors)
{
    net::TcpListener holder;
    // Listening on a port of its own keeps it taken, so binding to it again fails with Winsock's
    // 10048, address already in use. The holder has to live until the loop is done.
    ASSERT_EQ(holder.open(), 0);
    ASSERT_EQ(holder.bind(net::loopbackAddress, 0), 0);
    ASSERT_EQ(holder.listen(), 0);
    const std::string held = std::to_string(holder.localPort());
    // A taken port fails at the bind with system error 5. A port text that is empty, no number or
    // above 65535 already fails in the address lookup with system error 1.
    const std::vector<std::pair<std::string, std::string>> cases{
        {held, "sys error 5: Bind failed at port " + held + " with error " + gf_winsockErrorText(10048)},
        {"", "sys error 1: getaddrinfo failed with error 11001"},
        {"port", "sys error 1: getaddrinfo failed with error 10109"},
        {"70000", "sys error 1: getaddrinfo failed with error 10109"},
    };
    for (const auto& [portText, text] : cases) {
        SCOPED_TRACE(portText);
        try {
            gf_openRealTrafficServer(portText);
            ADD_FAILURE() << "no failure";
        } catch (const vtm::SysErrorException& error) {
            EXPECT_EQ(std::string(error.what()), text);
        }
    }
}

TEST_F(RealTrafficLink, WithoutRealTrafficOnThisPcNothingIsServed)
{
    rtOnThisPc = false;
    // Runs on the test's own thread with no server open: the call has to return at once, as
    // nothing here would end a wait.
    gf_waitForRealTraffic();
    gf_sendUserPosition();
    EXPECT_EQ(lf_statusMessage(), "");
    EXPECT_FALSE(rtConnected.load());
    EXPECT_TRUE(gf_logLinesWith("RealTraffic").empty());
}

TEST_F(RealTrafficLink, ThePeerToolAnswersReadsAndDropsAndReconnects)
{
    const auto peerTool = std::filesystem::path(MORVANE_EXECUTABLE).parent_path() / "realtraffic_peer";
    const auto out = folders.work() / "peer.txt";
    auto handshake = startHandshake();
    // The tool leaves after two positions and comes back 100 ms later, writing what happens to its
    // output file.
    testing_support::ChildProcess tool(peerTool, folders.work(),
                                       {"--port", std::to_string(port), "--drop-after", "2", "--reconnect-delay",
                                        "100", "--out", out.string()});
    ASSERT_TRUE(ends(handshake));
    EXPECT_EQ(lf_editionText(), "RT prof edition: 9.1");
    EXPECT_TRUE(rtProfessional.load());

    // One loop covers the two positions, the failed send and the re-connect, since the same call
    // does all three.
    ASSERT_TRUE(waitFor([] {
        gf_sendUserPosition();
        return !gf_logLinesWith(" RealTraffic re-connected").empty();
    }));
    gf_sendSimTime(1700000000);
    gf_closeRealTrafficLink();
    // The file is read after the tool has exited, when its last lines are written.
    EXPECT_EQ(tool.waitForExit(5s), std::optional<int>(0));

    std::vector<std::string> lines = testing_support::readLines(out);
    // Five lines from the start and three from the end are compared, so fewer than eight would
    // make the ranges overlap or run outside. What lies between them is left open, because the
    // number of positions sent around the re-connect depends on timing.
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 5),
              (std::vector<std::string>{"connected", "Qs999=version", exampleLine, exampleLine, "dropped"}));
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{"connected", "Qs123=1700000000000", "exit"}));
}

} // namespace
