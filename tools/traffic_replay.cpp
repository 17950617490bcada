// traffic_replay: sends the lines of a text file as UDP datagrams to 127.0.0.1, one line per
// datagram, for the tests and the demo.
//
//   traffic_replay [--port N] [--fast] [--interval SECONDS] FILE
//
// Lines are sent at the pace of their timestamps (field 14 of a traffic line), measured from the
// first line that carries one; a line without a readable timestamp (a weather text, say) goes
// out right after the line before it, or the interval after it (a weather stream: --port 49004
// --interval 5). --fast sends every line at once. The port is 49005, the traffic port, unless
// --port names another. Empty lines are skipped.

#include <charconv>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "feed/traffic_fields.h"
#include "feed/traffic_reader.h"
#include "feed/winsock_error_text.h"
#include "platform/net/udp_socket.h"

namespace {

constexpr std::size_t timestampField = 14;

struct Options {
    uint16_t port = trafficPort;
    bool fast = false;
    double interval = 0.0; // seconds before a line without a timestamp
    std::string file;
};

std::optional<Options> lf_options(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--fast") {
            options.fast = true;
        } else if (argument == "--port" && i + 1 < argc) {
            const std::string_view text = argv[++i];
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), options.port);
            if (error != std::errc() || end != text.data() + text.size() || options.port == 0)
                return std::nullopt;
        } else if (argument == "--interval" && i + 1 < argc) {
            const std::string_view text = argv[++i];
            const char* last = text.data() + text.size();
            const auto [end, error] = std::from_chars(text.data(), last, options.interval);
            if (error != std::errc() || end != last || !(options.interval >= 0.0))
                return std::nullopt;
        } else if (options.file.empty() && !argument.starts_with("--")) {
            options.file = argument;
        } else {
            return std::nullopt;
        }
    }
    if (options.file.empty())
        return std::nullopt;
    return options;
}

std::optional<double> lf_timestamp(std::string_view line, std::vector<std::string_view>& fields)
{
    gf_splitTrafficFields(line, fields);
    if (fields.size() <= timestampField)
        return std::nullopt;
    return gf_readNumberField(fields[timestampField]);
}

} // namespace

int main(int argc, char** argv)
{
    const auto options = lf_options(argc, argv);
    if (!options) {
        std::cerr << "usage: traffic_replay [--port N] [--fast] [--interval SECONDS] FILE\n";
        return 2;
    }
    std::ifstream input(options->file, std::ios::binary);
    if (!input) {
        std::cerr << "traffic_replay: cannot open " << options->file << "\n";
        return 1;
    }
    net::UdpSocket socket;
    if (const int error = socket.open(); error != 0) {
        std::cerr << "traffic_replay: " << gf_winsockErrorText(error) << "\n";
        return 1;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const auto seconds = [](double value) {
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(value));
    };
    std::optional<double> firstTimestamp;
    std::optional<Clock::time_point> lastSent;
    std::vector<std::string_view> fields;
    int sent = 0;
    for (std::string line; std::getline(input, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        const auto timestamp = lf_timestamp(line, fields);
        if (timestamp && !options->fast) {
            if (!firstTimestamp)
                firstTimestamp = timestamp;
            std::this_thread::sleep_until(start + seconds(*timestamp - *firstTimestamp));
        } else if (!timestamp && !options->fast && lastSent) {
            std::this_thread::sleep_until(*lastSent + seconds(options->interval));
        }
        if (const int error = socket.sendTo(net::loopbackAddress, options->port, line); error != 0) {
            std::cerr << "traffic_replay: " << gf_winsockErrorText(error) << "\n";
            return 1;
        }
        lastSent = Clock::now();
        ++sent;
    }
    std::cout << "traffic_replay: " << sent << " datagrams sent to 127.0.0.1:" << options->port << "\n";
    return 0;
}
