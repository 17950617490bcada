// realtraffic_peer: plays RealTraffic's side of the program's TCP link, for the tests and the demo.
//
//   realtraffic_peer [--port N] [--version TEXT] [--level N|none] [--silent] [--drop-after N]
//                    [--reconnect-delay MS] [--connect-timeout S] [--out FILE]
//
// Connects to 127.0.0.1 at the port (10747 unless --port names another; it keeps trying until
// the program listens, at most --connect-timeout seconds, 60 by default), answers
// "Qs999=version" with {"version": TEXT, "level": N} ("9.1" and 2 by default; --level none
// leaves the level out, --silent gives no answer), and writes every line it receives to the
// output (standard output unless --out names a file), one line each, flushed at once. Its own
// events are written there too: "connected", "dropped" and "closed". With --drop-after N it
// closes the connection after the N-th position line, waits --reconnect-delay milliseconds (500
// by default) and connects again, once. It ends with exit code 0 after "exit" or when the
// program closes the connection, with 1 when it cannot connect or its arguments are wrong.

#include <charconv>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include <nlohmann/json.hpp>

#include "feed/winsock_error_text.h"
#include "platform/net/tcp_socket.h"
#include "platform/net/udp_socket.h"

namespace {

struct Options {
    uint16_t port = 10747;
    std::string version = "9.1";
    std::optional<int> level = 2;
    bool silent = false;
    int dropAfter = 0;
    int reconnectDelayMs = 500;
    int connectTimeoutS = 60;
    std::string out;
};

template <typename Number>
bool lf_number(std::string_view text, Number& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

std::optional<Options> lf_options(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--silent") {
            options.silent = true;
            continue;
        }
        if (i + 1 >= argc)
            return std::nullopt;
        const std::string_view value = argv[++i];
        bool good = true;
        if (argument == "--port")
            good = lf_number(value, options.port) && options.port != 0;
        else if (argument == "--version")
            options.version = value;
        else if (argument == "--level" && value == "none")
            options.level.reset();
        else if (argument == "--level")
            good = lf_number(value, options.level.emplace());
        else if (argument == "--drop-after")
            good = lf_number(value, options.dropAfter) && options.dropAfter > 0;
        else if (argument == "--reconnect-delay")
            good = lf_number(value, options.reconnectDelayMs) && options.reconnectDelayMs >= 0;
        else if (argument == "--connect-timeout")
            good = lf_number(value, options.connectTimeoutS) && options.connectTimeoutS > 0;
        else if (argument == "--out")
            options.out = value;
        else
            good = false;
        if (!good)
            return std::nullopt;
    }
    return options;
}

std::string lf_versionReply(const Options& options)
{
    nlohmann::json reply{{"version", options.version}};
    if (options.level)
        reply["level"] = *options.level;
    return reply.dump();
}

class Peer {
public:
    Peer(const Options& options, std::ostream& out) : options_(options), out_(out) {}

    int run()
    {
        if (!connect())
            return 1;
        for (;;) {
            const std::optional<std::string> line = nextLine();
            if (!line) {
                note("closed");
                return 0;
            }
            note(*line);
            if (*line == "exit")
                return 0;
            if (*line == "Qs999=version" && !options_.silent)
                connection_.send(lf_versionReply(options_));
            if (line->starts_with("Qs121=") && ++positions_ == options_.dropAfter && !drop())
                return 1;
        }
    }

private:
    void note(std::string_view text) { out_ << text << std::endl; }

    bool connect()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options_.connectTimeoutS);
        int error = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            error = connection_.connectTo(net::loopbackAddress, options_.port);
            if (error == 0) {
                note("connected");
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        std::cerr << "realtraffic_peer: cannot connect to port " << options_.port << ": "
                  << gf_winsockErrorText(error) << '\n';
        return false;
    }

    bool drop()
    {
        connection_.close();
        pending_.clear();
        note("dropped");
        std::this_thread::sleep_for(std::chrono::milliseconds(options_.reconnectDelayMs));
        return connect();
    }

    // The next line without its CR LF; nothing when the connection ended.
    std::optional<std::string> nextLine()
    {
        for (;;) {
            if (const std::size_t end = pending_.find('\n'); end != std::string::npos) {
                std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                if (line.ends_with('\r'))
                    line.pop_back();
                return line;
            }
            char buffer[4096];
            int error = 0;
            const long received = connection_.receive(std::span(buffer), error);
            if (received <= 0)
                return std::nullopt;
            pending_.append(buffer, static_cast<std::size_t>(received));
        }
    }

    const Options& options_;
    std::ostream& out_;
    net::TcpConnection connection_;
    std::string pending_;
    int positions_ = 0;
};

} // namespace

int main(int argc, char** argv)
{
    const std::optional<Options> options = lf_options(argc, argv);
    if (!options) {
        std::cerr << "usage: realtraffic_peer [--port N] [--version TEXT] [--level N|none] [--silent]\n"
                     "                        [--drop-after N] [--reconnect-delay MS] [--connect-timeout S]\n"
                     "                        [--out FILE]\n";
        return 1;
    }
    if (options->out.empty())
        return Peer(*options, std::cout).run();
    std::ofstream out(options->out, std::ios::binary | std::ios::trunc);
    if (!out) {
        std::cerr << "realtraffic_peer: cannot write " << options->out << '\n';
        return 1;
    }
    return Peer(*options, out).run();
}
