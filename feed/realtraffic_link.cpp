#include "feed/realtraffic_link.h"

#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>
#include <mutex>
#include <numbers>
#include <optional>
#include <span>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "feed/feed_lamps.h"
#include "feed/winsock_error_text.h"
#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/log.h"
#include "foundation/run_control.h"
#include "foundation/status_line.h"
#include "foundation/wait_scale.h"
#include "foundation/window_state.h"
#include "platform/net/tcp_socket.h"
#include "platform/net/udp_socket.h"
#include "platform/ui/window.h"
#include "simlink/received_data.h"
#include "startup/startup_config.h"

std::atomic<bool> rtProfessional{false};
std::atomic<bool> rtConnected{false};
std::atomic<bool> realTrafficGone{false};

namespace {

using namespace std::chrono_literals;

constexpr std::size_t receiveBufferSize = 8192;
// RealTraffic answers the version request at once; a reply that has not come whole by then
// will not come. A fixed wait: tests shorten it with the others (foundation/wait_scale.h).
constexpr auto versionReplyTimeout = 5s;
// The longest a wait holds the link: the exit worker's close waits for it at most this long.
constexpr auto waitStep = 100ms;
// A RealTraffic that stops reading makes the send fail after this long instead of holding the
// main loop (or the close that waits for the link).
constexpr auto sendTimeout = 500ms;
// The goodbye to a RealTraffic that stopped reading is given up after this long.
constexpr auto goodbyeTimeout = 100ms;

// Winsock's getaddrinfo numbers for a missing and for an unknown service.
constexpr int hostNotFound = 11001;
constexpr int typeNotFound = 10109;

// Guards both sockets: the exit worker closes them while the main-loop thread uses them. Held
// only for a send or a wait of at most waitStep.
std::mutex linkMutex;
net::TcpListener rtListenSocket;
net::TcpConnection rtClientSocket;
// Raised by the close before it takes linkMutex, lowered when the server opens again. The
// main-loop thread looks at it before each wait and send and then leaves the link alone: a
// mutex is not fair, and a thread that takes it again at once could keep the close waiting for
// as long as it goes on. So the close waits for the one step under way at most.
std::atomic<bool> linkClosing{false};

void lf_repaintStatusPanel() { ui::gf_invalidate(window_bands::statusPanel); }

bool lf_exitUnderWay() { return gf_exitPending() || exitReason.load() != ExitReason::NOT_YET_SET; }

// The port of a decimal port text, or the getaddrinfo error number.
int lf_portNumber(std::string_view text, uint16_t& port)
{
    if (text.empty())
        return hostNotFound;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (error != std::errc() || end != text.data() + text.size())
        return typeNotFound;
    return 0;
}

// Sends one line on the client socket; linkMutex held. A failed send closes the connection.
bool lf_sendLocked(std::string_view line)
{
    if (!rtClientSocket.isOpen())
        return false;
    const int error = rtClientSocket.send(line);
    if (error == 0)
        return true;
    gf_logString(fmt::format("sendDataPacket to RealTraffic failed: {}", gf_winsockErrorText(error)));
    rtConnected = false;
    rtClientSocket.close();
    gf_logString("RealTraffic client socket closed");
    return false;
}

bool sendDataPacket(std::string_view line)
{
    const std::lock_guard lock(linkMutex);
    return lf_sendLocked(line);
}

// The connection failed during the version exchange: closed on this side too.
void lf_dropClient()
{
    const std::lock_guard lock(linkMutex);
    rtConnected = false;
    rtClientSocket.close();
}

enum class AcceptResult { accepted, none, noServer };

// Takes RealTraffic's connection when one comes within the wait.
AcceptResult waitForClient(std::chrono::milliseconds wait)
{
    if (linkClosing.load())
        return AcceptResult::noServer;
    const std::lock_guard lock(linkMutex);
    if (!rtListenSocket.isOpen())
        return AcceptResult::noServer;
    if (rtConnected || !rtListenSocket.waitReadable(wait))
        return AcceptResult::none;
    int error = 0;
    net::TcpConnection client = rtListenSocket.accept(error);
    if (!client.isOpen())
        return AcceptResult::none;
    error = client.setNoDelay();
    if (error == 0)
        error = client.setSendTimeout(sendTimeout);
    if (error != 0) {
        const vtm::SysErrorException failure(
            7, fmt::format("{} setsockopt failed with error {}", gf_utcClockText(), gf_winsockErrorText(error)));
        gf_logString(fmt::format("waitForClient interrupted: {}", failure.what()));
        return AcceptResult::none;
    }
    rtClientSocket = std::move(client);
    rtConnected = true;
    return AcceptResult::accepted;
}

// The length of the JSON object at the start of the text once it has arrived whole, 0 while
// it is still incomplete. A text that does not begin with an object is taken whole as it is:
// no further bytes can make it an object.
std::size_t lf_wholeObjectLength(std::string_view text)
{
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos)
        return 0;
    if (text[start] != '{')
        return text.size();
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (std::size_t i = start; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '{' || c == '[')
            ++depth;
        else if ((c == '}' || c == ']') && --depth == 0)
            return i + 1;
    }
    return 0;
}

// One receive into the reply: false when RealTraffic closed the connection or the receive
// failed. Stops at a NUL byte, as the reply is a text.
bool receive(std::string& reply, bool& complete)
{
    std::array<char, receiveBufferSize> buffer{};
    const std::size_t room = receiveBufferSize - reply.size();
    int error = 0;
    const long received = rtClientSocket.receive(std::span(buffer.data(), room), error);
    if (received < 0)
        gf_logString(fmt::format("receive: {}", gf_winsockErrorText(error)));
    if (received <= 0)
        return false;
    const std::string_view bytes(buffer.data(), static_cast<std::size_t>(received));
    const std::size_t end = bytes.find('\0');
    reply.append(bytes.substr(0, end));
    complete = end != std::string_view::npos || reply.size() >= receiveBufferSize;
    return true;
}

// The version reply: read until a whole JSON object has arrived, the buffer is full or the
// timeout passes (then what came, maybe nothing). Nothing when the connection ended first.
std::optional<std::string> lf_receiveVersionReply()
{
    const auto deadline = std::chrono::steady_clock::now() + gf_fixedWait(versionReplyTimeout);
    std::string reply;
    bool complete = false;
    while (!complete) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left <= 0ms)
            break;
        if (lf_exitUnderWay() || linkClosing.load())
            return std::nullopt;
        const std::lock_guard lock(linkMutex);
        if (!rtClientSocket.isOpen())
            return std::nullopt;
        if (!rtClientSocket.waitReadable(std::min<std::chrono::milliseconds>(left, waitStep)))
            continue;
        if (!receive(reply, complete))
            return std::nullopt;
        const std::size_t length = lf_wholeObjectLength(reply);
        if (length > 0) {
            reply.resize(length);
            complete = true;
        }
    }
    return reply;
}

// A field's value, or null when the reply lacks it; throws for a reply that is no object.
nlohmann::json lf_field(const nlohmann::json& reply, const char* key)
{
    return reply.value(key, nlohmann::json());
}

void lf_readVersionReply(const std::string& text)
{
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        gf_showStatus("No RealTraffic version received?", true);
        rtProfessional = false;
        return;
    }
    const nlohmann::json reply = nlohmann::json::parse(text);
    const nlohmann::json versionField = lf_field(reply, "version");
    std::string version = versionField.is_null() ? std::string() : versionField.get<std::string>();
    if (version.empty())
        version = "?";
    const nlohmann::json level = lf_field(reply, "level");
    const bool professional =
        level.is_null() || (level.is_string() && level.get<std::string>().empty()) || level.get<int64_t>() == 2;
    rtProfessional = professional;
    {
        const std::lock_guard lock(windowState.statusMutex);
        windowState.rtEditionText = fmt::format("RT{} edition: {}", professional ? " prof" : " stnd", version);
    }
    lf_repaintStatusPanel();
}

// Asks for the version and level; false when RealTraffic went away before it answered.
bool lf_versionHandshake()
{
    if (!sendDataPacket("Qs999=version\r\n")) {
        rtProfessional = false;
        return false;
    }
    const std::optional<std::string> reply = lf_receiveVersionReply();
    if (!reply) {
        lf_dropClient();
        rtProfessional = false;
        return false;
    }
    lf_readVersionReply(*reply);
    return true;
}

// Waits for a connection; false when an exit is under way or the link was closed.
bool lf_waitForConnection()
{
    for (;;) {
        if (lf_exitUnderWay())
            return false;
        switch (waitForClient(waitStep)) {
        case AcceptResult::accepted: return true;
        case AcceptResult::noServer: return false;
        case AcceptResult::none: break;
        }
    }
}

void lf_realTrafficGone()
{
    windowState.rtLampOn = false;
    lf_repaintStatusPanel();
    realTrafficGone = true;
    gf_resetFeedState();
    gf_showStatus(fmt::format("{} RealTraffic gone? Wait for RealTraffic to re-connect ...", gf_utcClockText()),
                  true);
}

// Waits for RealTraffic until a version exchange succeeds; a RealTraffic that goes away during
// it is gone and waited for again. False when an exit is under way or the link was closed.
bool lf_connectAndShakeHands()
{
    for (;;) {
        if (!lf_waitForConnection())
            return false;
        if (lf_versionHandshake())
            return true;
        if (lf_exitUnderWay())
            return false;
        lf_realTrafficGone();
    }
}

// The shortest text that reads back as the same double, as "{}" of the standard formatter
// writes it (which may choose the exponent form).
std::string lf_shortestText(double value)
{
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

} // namespace

UserPose gf_userPoseForRealTraffic()
{
    const UserAircraftState user = gf_userAircraft();
    return {user.latitude, user.longitude, user.pitch, user.bank, user.heading, user.altitude, user.groundVelocity};
}

std::string gf_positionLine(const UserPose& user)
{
    constexpr double toRadians = std::numbers::pi / 180.0;
    return fmt::format("Qs121={};{};{:.6f};{};{};{:.6f};{:.6f}\r\n", std::llround(user.pitch * 100000.0),
                       std::llround(user.bank * 100000.0), user.heading, std::llround(user.altitude * 1000.0),
                       lf_shortestText(user.groundSpeed * 1000.0), user.latitude * toRadians,
                       user.longitude * toRadians);
}

void gf_openRealTrafficServer(std::string_view portText)
{
    uint16_t port = 0;
    if (const int error = lf_portNumber(portText, port); error != 0)
        throw vtm::SysErrorException(1, fmt::format("getaddrinfo failed with error {}", error));
    const std::lock_guard lock(linkMutex);
    linkClosing = false;
    const auto fail = [](int32_t code, const std::string& text) {
        rtListenSocket.close();
        throw vtm::SysErrorException(code, text);
    };
    if (const int error = rtListenSocket.open(); error != 0)
        fail(2, "socket failed with error " + gf_winsockErrorText(error));
    if (rtListenSocket.setReuseAddress() != 0)
        fail(4, "setsockopt(SO_REUSEADDR) failed");
    if (const int error = rtListenSocket.bind(net::loopbackAddress, port); error != 0)
        fail(5, fmt::format("Bind failed at port {} with error {}", portText, gf_winsockErrorText(error)));
    if (const int error = rtListenSocket.listen(); error != 0)
        fail(6, "listen failed with error " + gf_winsockErrorText(error));
}

void gf_waitForRealTraffic()
{
    if (!rtOnThisPc)
        return;
    gf_showStatus(fmt::format("Waiting for RealTraffic to connect to {} ...", "Morvane"), true);
    gf_resetFeedState();
    if (lf_connectAndShakeHands()) {
        windowState.rtLampOn = true;
        lf_repaintStatusPanel();
        startUpPhase = false;
        gf_log("RealTraffic connected");
    }
    gf_clearStatus();
}

void gf_sendSimTime(int64_t seconds)
{
    if (linkClosing.load() || !rtConnected || seconds <= 0 ||
        seconds > std::numeric_limits<int64_t>::max() / 1000)
        return;
    if (!sendDataPacket(fmt::format("Qs123={}\r\n", seconds * 1000)))
        lf_realTrafficGone();
}

void gf_sendUserPosition()
{
    if (!rtOnThisPc || linkClosing.load())
        return;
    const UserPose user = gf_userPoseForRealTraffic();
    if (!gf_validUserPosition(user.latitude, user.longitude))
        return;
    if (rtConnected) {
        if (!sendDataPacket(gf_positionLine(user)))
            lf_realTrafficGone();
        return;
    }
    if (lf_exitUnderWay() || waitForClient(0ms) != AcceptResult::accepted)
        return;
    windowState.rtLampOn = true;
    lf_repaintStatusPanel();
    gf_showStatus(fmt::format("{} RealTraffic re-connected", gf_utcClockText()), true);
    gf_clearStatus();
}

void gf_closeRealTrafficLink()
{
    linkClosing = true;
    const std::lock_guard lock(linkMutex);
    if (rtConnected && rtClientSocket.setSendTimeout(goodbyeTimeout) == 0)
        lf_sendLocked("exit\r\n");
    rtClientSocket.close();
    rtListenSocket.close();
    rtConnected = false;
}
