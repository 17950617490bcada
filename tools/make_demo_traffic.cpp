// make_demo_traffic: writes a recorded RealTraffic stream of a demo scene around an airport,
// one traffic line a line in the traffic program's 44 fields, and optionally the weather texts
// of the weather port, for the demo and its tests.
//
//   make_demo_traffic [--start EPOCH] [--short] [--scene FILE] [--airport FILE]
//                     [--weather FILE] OUT
//
// The scene (tools/demo/demo_flights.txt by default) describes the flights as legs; the stands
// come from the airport file (runtime/sources/archive/stock/EHAM.xml by default). Timestamps
// count from EPOCH (seconds since 1970, default now). --short writes the short scene: the
// flights marked for it, each from its mark on, for the scene's short length. The weather file
// holds one text for every 5 seconds: replay it with traffic_replay --port 49004 --interval 5.
// A summary of what each aircraft does, and when, goes to the standard output.

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <numbers>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <pugixml.hpp>

#include "airportdata/airport_reader.h"
#include "tools/make_demo_traffic/flight_builder.h"
#include "tools/make_demo_traffic/report_lines.h"
#include "tools/make_demo_traffic/scene_description.h"

namespace {

struct Options {
    std::optional<double> start;
    bool shortScene = false;
    std::string scene = "tools/demo/demo_flights.txt";
    std::string airport = "runtime/sources/archive/stock/EHAM.xml";
    std::string weather;
    std::string output;
};

std::optional<Options> lf_options(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        const bool valued = i + 1 < argc;
        if (argument == "--short") {
            options.shortScene = true;
        } else if (argument == "--start" && valued) {
            const std::string_view text = argv[++i];
            double start = 0.0;
            const auto [end, error]
                = std::from_chars(text.data(), text.data() + text.size(), start);
            if (error != std::errc() || end != text.data() + text.size() || start < 0.0)
                return std::nullopt;
            options.start = start;
        } else if (argument == "--scene" && valued) {
            options.scene = argv[++i];
        } else if (argument == "--airport" && valued) {
            options.airport = argv[++i];
        } else if (argument == "--weather" && valued) {
            options.weather = argv[++i];
        } else if (options.output.empty() && !argument.starts_with("--")) {
            options.output = argument;
        } else {
            return std::nullopt;
        }
    }
    if (options.output.empty())
        return std::nullopt;
    return options;
}

std::map<std::string, demo::Stand> lf_readStands(const std::string& file)
{
    pugi::xml_document document;
    if (const pugi::xml_parse_result loaded = document.load_file(file.c_str()); !loaded)
        throw std::runtime_error(
            fmt::format("cannot read the airport {}: {}", file, loaded.description()));
    std::vector<ParkPos> stands;
    gf_readParkPositions(document, stands);
    std::map<std::string, demo::Stand> byName;
    for (const ParkPos& stand : stands)
        byName[stand.id]
            = {{stand.latitude, stand.longitude}, stand.heading * 180.0 / std::numbers::pi};
    return byName;
}

// The same jitter in every run of the same scene: one random source per aircraft, seeded by
// its callsign (FNV-1a).
std::mt19937 lf_randomFor(const std::string& callsign)
{
    std::uint32_t seed = 2166136261u;
    for (const char c : callsign)
        seed = (seed ^ static_cast<unsigned char>(c)) * 16777619u;
    return std::mt19937(seed);
}

// Written whole: into a temporary file beside it, then renamed.
void lf_writeLines(const std::string& file, const std::vector<std::string>& lines)
{
    const std::filesystem::path target(file);
    std::filesystem::path temporary = target;
    temporary += ".part";
    {
        std::ofstream output(temporary, std::ios::binary | std::ios::trunc);
        for (const auto& line : lines)
            output << line << '\n';
        output.flush();
        if (!output)
            throw std::runtime_error("cannot write " + temporary.string());
    }
    std::filesystem::rename(temporary, target);
}

void lf_printSummary(const demo::Flight& flight, const demo::Trajectory& trajectory,
                     const demo::ListeningWindow& window, std::size_t reports)
{
    std::cout << fmt::format("{:8} {:4} {:7} {}-{}, {} reports\n", flight.callsign, flight.type,
                             flight.registration, flight.origin.empty() ? "?" : flight.origin,
                             flight.destination.empty() ? "?" : flight.destination, reports);
    for (const auto& event : trajectory.events)
        if (event.t >= window.from && event.t <= window.until)
            std::cout << fmt::format("  {:6.1f} s  {}\n", event.t - window.from, event.text);
}

} // namespace

int main(int argc, char** argv)
{
    const auto options = lf_options(argc, argv);
    if (!options) {
        std::cerr << "usage: make_demo_traffic [--start EPOCH] [--short] [--scene FILE] "
                     "[--airport FILE] [--weather FILE] OUT\n";
        return 2;
    }
    try {
        const demo::Scene scene = demo::gf_readScene(options->scene);
        const auto stands = lf_readStands(options->airport);
        const double start = options->start.value_or(
            std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
                .count());
        const double length = options->shortScene ? scene.shortSeconds : scene.lengthSeconds;
        std::vector<demo::Report> reports;
        for (const demo::Flight& flight : scene.flights) {
            if (options->shortScene && !flight.shortFrom)
                continue;
            const demo::Trajectory trajectory = demo::gf_buildTrajectory(scene, stands, flight);
            const double from = options->shortScene ? *flight.shortFrom : 0.0;
            const demo::ListeningWindow window{from, from + length, start};
            std::mt19937 random = lf_randomFor(flight.callsign);
            const auto heard = demo::gf_flightReports(scene, flight, trajectory, window, random);
            lf_printSummary(flight, trajectory, window, heard.size());
            reports.insert(reports.end(), heard.begin(), heard.end());
        }
        std::stable_sort(reports.begin(), reports.end(),
                         [](const auto& a, const auto& b) { return a.timestamp < b.timestamp; });
        std::vector<std::string> lines;
        for (const auto& report : reports)
            lines.push_back(report.line);
        lf_writeLines(options->output, lines);
        if (!options->weather.empty())
            lf_writeLines(options->weather, demo::gf_weatherLines(scene, start, length));
        std::cout << fmt::format("make_demo_traffic: {} lines over {:.0f} s from {:.0f} to {}\n",
                                 lines.size(), length, start, options->output);
    } catch (const std::exception& error) {
        std::cerr << "make_demo_traffic: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
