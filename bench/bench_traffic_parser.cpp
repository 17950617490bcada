// bench_traffic_parser: TrafficReader::onDatagram and processLine on a realistic mix of traffic
// lines (kept in the air and on the ground, dropped at each filter), beside two other parsers of
// the same lines in the same run. Items are lines.
//
// The baseline is the parser a competent engineer would write first: the fields cut as
// string_views, the numbers read with std::from_chars, the same filters in the same order, the
// kept line copied into a record of strings and queued under a mutex. The naive parser
// (stringstream, getline, std::stod) shows what the first versions cost. After the runs the
// last lines print how many times as fast processLine is as each.
//
// The counter allocs_per_line of the dropped-only run counts the heap allocations a dropped line
// costs: it should be 0.

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <initializer_list>
#include <map>
#include <mutex>
#include <new>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "feed/traffic_queue.h"
#include "feed/traffic_reader.h"
#include "foundation/geometry.h"
#include "parking/park_airport.h"
#include "settings/settings_keys.h"

// The counting operator new below takes its memory from malloc, so its operator delete frees it
// with free; the compiler cannot tell the replaced pair from a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

// Counts the heap allocations of the whole program, the benchmark library's and the reader's
// included, so only the difference between two readings says something. It is atomic because
// operator new can be called from every thread, and its constant initialisation makes it ready
// before the static line lists below allocate.
std::atomic<std::size_t> g_allocations{0};

} // namespace

// Replaces the global operator new for the whole program. The standard array and nothrow forms
// forward to this one, so they are counted too; the forms for over-aligned types are not.
void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like exhausted memory here, so a request for 0
    // bytes asks for 1.
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }
// The compiler may call this sized form where it knows the type. Both forms must end in free,
// since the memory came from malloc.
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

// A line of 44 fields as RealTraffic sends it, with the values that vary between the lines.
std::string lf_line(const char* hexid, const char* lat, const char* lon, const char* altitude,
                    const char* groundSpeed, const char* callsign, const char* type,
                    const char* registration, const char* source, const char* category)
{
    std::ostringstream line;
    // The parsers below read fields by position, counted from 0: hex id 1, position 2 and 3,
    // altitude 4, vertical rate 5, track 7, ground speed 8, callsign 9, type 10, registration 11,
    // timestamp 14, source 15, true airspeed 20, roll 23, true heading 25, category 28. A field
    // added in the middle shifts all those after it.
    line << "qa," << hexid << ',' << lat << ',' << lon << ',' << altitude << ",-640,1000,245.5,"
         << groundSpeed << ',' << callsign << ',' << type << ',' << registration
         << ",FRA,LHR,1736241302.25," << source << ",0,adsb_icao,11975,0,300,0.78,0,4.2,0,244.1,0,0,"
         << category << ",0,0,0,0,0,0,0,0,0,0,0,0,0,0,0";
    return line.str();
}

// Each of these must pass all the filters: BM_simpleBaseline_mix takes the size of this list as
// the number kept in one pass. The last line is the ground case: altitude 364 equals the scene's
// elevation, and the position is within 5 NM of the park airport.
const std::vector<std::string> keptLines{
    lf_line("4840226", "50.0333", "8.5706", "12000", "290", "DLH4AB", "A320", "D-AIPA", "X", "A3"),
    lf_line("4921092", "50.1021", "8.3312", "24000", "410", "BAW907", "A21N", "G-NEOP", "X", "A3"),
    lf_line("3958802", "49.9012", "8.9120", "6500", "250", "EWG7KL", "A319", "D-AGWB", "X", "A3"),
    lf_line("11262434", "50.3120", "8.1002", "36000", "460", "UAE45", "A388", "A6-EOT", "X", "A5"),
    lf_line("4008100", "50.0340", "8.5620", "364", "12", "DLH9CE", "B748", "D-ABYA", "X", "A5"),
};

// Each line must fail at least one filter of lf_simpleParse, or the count checked in
// BM_simpleBaseline_mix no longer holds. Some would fail several, and the first in the parser's
// order decides: the GLID line already falls on its category B1.
const std::vector<std::string> droppedLines{
    // outside the injection radius
    lf_line("4840301", "52.3600", "13.5000", "35000", "450", "EZY12", "A320", "G-EZOA", "X", "A3"),
    lf_line("4840302", "48.3500", "11.7800", "38000", "470", "RYR4E", "B738", "EI-DCL", "X", "A3"),
    lf_line("4840303", "53.6300", "9.9900", "2000", "160", "TUI3", "B38M", "D-AMAX", "X", "A3"),
    // type, category, hex id, registration, callsign, ground away from the park airport
    lf_line("4840304", "50.0410", "8.5810", "3000", "60", "D-KXYZ", "GLID", "D-KXYZ", "X", "B1"),
    lf_line("4840305", "50.0410", "8.5810", "3000", "90", "BALLON", "BALL", "D-OABC", "X", "B2"),
    lf_line("4840306", "50.0410", "8.5810", "3000", "140", "CHX18", "EC35", "D-HDRD", "X", ""),
    lf_line("9999", "50.0410", "8.5810", "3000", "140", "STATIC1", "A320", "D-AIPB", "X", "A3"),
    lf_line("4840307", "50.0410", "8.5810", "9000", "280", "null", "A320", "null", "F", "A3"),
    lf_line("4840308", "50.0410", "8.5810", "1200", "70", "TOW 33", "DR40", "D-EFGH", "X", "A1"),
    lf_line("4840309", "50.3000", "8.8000", "0", "15", "CFG1", "A320", "D-AICA", "X", "A3"),
    lf_line("4840310", "50.0350", "8.5700", "0", "20", "FOLLOW VEH", "GRND", "null", "X", "C2"),
};

// One pass is 16 lines, the 5 kept ones first and then the 11 dropped ones.
std::vector<std::string> lf_mix()
{
    std::vector<std::string> mix = keptLines;
    mix.insert(mix.end(), droppedLines.begin(), droppedLines.end());
    return mix;
}

// The baselines get the same reference position and 40 NM range, and the simple parser also the
// same park airport and elevation. A value changed here must be changed there too, or the parsers
// no longer filter alike.
void lf_setScene()
{
    trafficReader.referencePosition.set({50.0333, 8.5706});
    lateralRangeNm = 40.0;
    {
        // The inner block releases the park airport's mutex before the reader is called again.
        const std::lock_guard lock(parkAirportMutex);
        currentParkAirport = {"EDDF", 50.0333, 8.5706, 364.0};
    }
    trafficReader.groundElevation.set(364.0);
    gf_setTrafficIntake(true);
}

void lf_emptyQueue()
{
    const std::lock_guard lock(g_trafficMutex);
    g_trafficQueue.clear();
}

// Feeds one line per iteration, going round the list. Setting the datagram and emptying the queue
// every 4096 lines lie inside the timed loop, so both count in the time and in the allocations;
// the emptying keeps the queue from growing with the number of iterations.
void lf_runParser(benchmark::State& state, const std::vector<std::string>& lines)
{
    lf_setScene();
    std::size_t next = 0;
    std::size_t handled = 0;
    // Read after the scene is set, so that the allocations of the setup are left out.
    const std::size_t allocationsBefore = g_allocations.load();
    for (auto _ : state) {
        trafficReader.currentDatagram = lines[next];
        trafficReader.onDatagram();
        next = next + 1 == lines.size() ? 0 : next + 1;
        // The engine takes the records away in the program.
        if (++handled % 4096 == 0)
            lf_emptyQueue();
    }
    // An average over all lines of the run: 2048 allocations in 4096 lines would show as 0.5.
    state.counters["allocs_per_line"] = benchmark::Counter(
        static_cast<double>(g_allocations.load() - allocationsBefore) / static_cast<double>(handled));
    state.SetItemsProcessed(static_cast<int64_t>(handled));
    lf_emptyQueue();
}

// The temporary mix lives until lf_runParser returns, so the reference to it stays valid for the
// whole run.
void BM_processLine_mix(benchmark::State& state) { lf_runParser(state, lf_mix()); }
void BM_processLine_kept(benchmark::State& state) { lf_runParser(state, keptLines); }
void BM_processLine_dropped(benchmark::State& state) { lf_runParser(state, droppedLines); }

// The straightforward way: every field copied into a string, every number read with std::stod.
struct NaiveRecord {
    std::string type, callsign, registration, origin, destination;
    // In the order of the index table in lf_naiveParse, not of the line: 0 hex id, 1 latitude, 2
    // longitude, 3 altitude, and so on.
    double values[12] = {};
};

// Splits the line and converts all twelve numbers before the distance test, so a line far outside
// the range costs nearly as much as a kept one.
bool lf_naiveParse(const std::string& line, const GeoPosition& reference, NaiveRecord& record)
{
    if (line.find(" VEH") != std::string::npos)
        return false;
    std::vector<std::string> fields;
    std::stringstream stream(line);
    for (std::string field; std::getline(stream, field, ',');)
        fields.push_back(field);
    // The highest index read below is 28, the category, so 29 fields are enough for every access.
    if (fields.size() < 29)
        return false;
    // std::stod throws on a field without a number or with one out of range, and a single such
    // field drops the line.
    try {
        const int numeric[12] = {1, 2, 3, 4, 5, 7, 8, 14, 20, 23, 25, 6};
        for (int i = 0; i < 12; ++i)
            record.values[i] = std::stod(fields[numeric[i]]);
    } catch (const std::exception&) {
        return false;
    }
    if (gf_distanceNm(reference, {record.values[1], record.values[2]}) > 40.0)
        return false;
    if (fields[28].empty() || fields[28] == "B1" || fields[28] == "B2" || fields[28] == "C2")
        return false;
    if (fields[10] == "GLID" || fields[10] == "BALL" || fields[10].size() > 4)
        return false;
    // The hex id was read as a double like the other numbers: 9999 is dropped here, 4840226
    // passes.
    if (record.values[0] <= 10000.0 || fields[9].starts_with("TOW "))
        return false;
    record.type = fields[10];
    record.callsign = fields[9];
    record.registration = fields[11];
    record.origin = fields[12];
    record.destination = fields[13];
    return true;
}

void BM_naiveBaseline_mix(benchmark::State& state)
{
    const std::vector<std::string> lines = lf_mix();
    const GeoPosition reference{50.0333, 8.5706};
    std::deque<NaiveRecord> queue;
    std::size_t next = 0;
    std::size_t handled = 0;
    for (auto _ : state) {
        NaiveRecord record;
        if (lf_naiveParse(lines[next], reference, record))
            queue.push_back(std::move(record));
        next = next + 1 == lines.size() ? 0 : next + 1;
        if (++handled % 4096 == 0)
            queue.clear();
    }
    state.SetItemsProcessed(static_cast<int64_t>(handled));
}

// The competent simple parser: what processLine does, written plainly.
struct SimpleRecord {
    // Owned strings, because the views cut by lf_simpleParse point into the line, while a queued
    // record may outlive it.
    std::string type, callsign, registration, origin, destination;
    PositionSample sample;
    double timestamp = 0.0;
    uint32_t hexid = 0;
};

struct SimpleScene {
    GeoPosition reference;
    double rangeNm = 0.0;
    GeoPosition parkAirport;
    double elevation = 0.0;
};

// Empty when the field is empty, does not start with a number or overflows. from_chars also
// accepts "inf" and "nan", which the finite test rejects. Characters after the number are ignored:
// "12x" gives 12.
std::optional<double> lf_number(std::string_view field)
{
    double value = 0.0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool lf_isAny(std::string_view text, std::initializer_list<std::string_view> list)
{
    return std::ranges::find(list, text) != list.end();
}

// Returns at the first filter that fails and fills the strings only once all have passed. The
// sample is written earlier, so the record is meaningful only when the result is true. The caller
// lends the field vector so that its capacity is reused; its views are valid only as long as the
// line.
bool lf_simpleParse(std::string_view line, const SimpleScene& scene,
                    std::vector<std::string_view>& fields, SimpleRecord& record)
{
    if (line.find(" VEH") != std::string_view::npos)
        return false;
    fields.clear();
    for (std::size_t start = 0;;) {
        const std::size_t comma = line.find(',', start);
        if (comma == std::string_view::npos) {
            // An empty field between two commas is kept, but a comma at the very end adds none:
            // "a,,b" gives three fields, "a,b," gives two, as std::getline does.
            if (start < line.size())
                fields.push_back(line.substr(start));
            break;
        }
        fields.push_back(line.substr(start, comma - start));
        start = comma + 1;
    }
    // A field beyond the end reads as empty, so a short line fails at a filter instead of reading
    // outside the vector.
    const auto field = [&](std::size_t i) {
        return i < fields.size() ? fields[i] : std::string_view{};
    };
    const auto timestamp = lf_number(field(14));
    if (!timestamp)
        return false;
    std::string_view registration = field(11);
    // An unusable registration is only blanked: the line can still be kept by its callsign, unless
    // its source is "F".
    if (registration == "null" || registration.size() > 12)
        registration = {};
    if (registration.empty() && field(15) == "F")
        return false;
    const auto lat = lf_number(field(2));
    const auto lon = lf_number(field(3));
    if (!lat || !lon || std::abs(*lat) > 90.0 || std::abs(*lon) > 180.0)
        return false;
    // Drops positions in a small box at latitude 0, longitude 0, edges included.
    if (*lat >= 0.0 && *lat <= 0.0009 && *lon >= 0.0 && *lon <= 0.05)
        return false;
    if (gf_distanceNm(scene.reference, {*lat, *lon}) > scene.rangeNm)
        return false;
    std::string_view type = field(10);
    // Placeholder types become empty, and an empty type drops the line in the next test.
    if (lf_isAny(type, {"null", "0", "ZZZZ"}))
        type = {};
    const std::string_view category = field(28);
    if (category.empty() || lf_isAny(category, {"B1", "B2", "B4", "C1", "C2"}) || type.empty() ||
        type.size() > 4 || lf_isAny(type, {"GRND", "GLID", "SERV", "BALL", "PARA", "SHIP", "EMER"}))
        return false;
    PositionSample& sample = record.sample;
    sample = PositionSample{};
    // Only these lines carry a heading that is used. One above 360 drops the line, while a
    // negative one keeps it with hasTrueHeading false. 244.1 degrees become about 4.26 radians.
    if (field(17) == "adsb_icao") {
        const auto heading = lf_number(field(25));
        if (!heading || *heading > 360.0)
            return false;
        sample.hasTrueHeading = *heading >= 0.0;
        sample.trueHeading = *heading * std::numbers::pi / 180.0;
    }
    uint32_t hexid = 0;
    const std::string_view hexField = field(1);
    // Read in base 10, the from_chars default, although it is a hex id: the feed writes 0x49DB22
    // as 4840226. A minus sign or a value beyond 32 bits is an error and drops the line.
    if (std::from_chars(hexField.data(), hexField.data() + hexField.size(), hexid).ec !=
            std::errc() ||
        hexid <= 10000)
        return false;
    const auto groundSpeed = lf_number(field(8));
    const auto altitudeRead = lf_number(field(4));
    if (!groundSpeed || !altitudeRead)
        return false;
    double altitude = *altitudeRead;
    const double height = altitude - scene.elevation;
    // The nearer to the elevation, the faster an aircraft may be and still count as on the ground.
    // At altitude 424 the height is 60: with speed 70 the second band applies, with 100 none does.
    const bool nearGround = height <= 0.0 || (std::abs(height) <= 45.0 && *groundSpeed <= 120.0) ||
                            (std::abs(height) <= 90.0 && *groundSpeed <= 80.0) ||
                            (std::abs(height) <= 120.0 && *groundSpeed <= 43.0);
    // From here on altitude 0 means on the ground. A speed of 35 or less is enough at any
    // altitude, while the height bands count only below 14000.
    if (altitude <= 0.0 || *groundSpeed <= 35.0 || (altitude < 14000.0 && nearGround))
        altitude = 0.0;
    std::string_view callsign = field(9) == "null" ? std::string_view{} : field(9);
    if (callsign.starts_with("TOW ") || callsign == "ERARMTR0")
        return false;
    // A callsign with '@' is blanked, not refused, so the next test keeps the line if it has a
    // registration.
    if (callsign.find('@') != std::string_view::npos)
        callsign = {};
    if (registration.empty() && callsign.empty())
        return false;
    // Works on the altitude as corrected above, so it must follow that step. The DLH9CE line lies
    // well under 1 NM from the park airport and stays; the CFG1 line, about 18 NM away, is
    // dropped.
    if (altitude == 0.0 && gf_distanceNm({*lat, *lon}, scene.parkAirport) > 5.0)
        return false;
    // An empty track counts as 0, but an unreadable one drops the line. Roll is required only in
    // the air.
    const auto track = field(7).empty() ? std::optional<double>(0.0) : lf_number(field(7));
    const auto verticalRate = lf_number(field(5));
    const auto roll = lf_number(field(23));
    const auto trueAirspeed = lf_number(field(20));
    if (!track || !verticalRate || (altitude != 0.0 && !roll) || !trueAirspeed)
        return false;
    sample.lat = *lat;
    sample.lon = *lon;
    sample.altitude = altitude;
    sample.airborne = altitude != 0.0;
    sample.groundSpeed = *groundSpeed;
    sample.heading = *track;
    sample.verticalRate = *verticalRate;
    // The sign is turned and degrees become radians: 4.2 gives about -0.073. On the ground roll
    // may be empty, so it must not be dereferenced there.
    sample.roll = altitude != 0.0 ? -*roll * std::numbers::pi / 180.0 : 0.0;
    sample.trueAirspeed = *trueAirspeed;
    record.type = type;
    record.callsign = callsign;
    record.registration = registration;
    record.origin = field(12) == "null" ? std::string_view{} : field(12);
    record.destination = field(13) == "null" ? std::string_view{} : field(13);
    record.timestamp = *timestamp;
    record.hexid = hexid;
    return true;
}

void BM_simpleBaseline_mix(benchmark::State& state)
{
    const std::vector<std::string> lines = lf_mix();
    const SimpleScene scene{{50.0333, 8.5706}, 40.0, {50.0333, 8.5706}, 364.0};
    // Declared outside the loop, so that after the first lines the splitting no longer allocates.
    std::vector<std::string_view> fields;
    std::mutex queueMutex;
    std::deque<SimpleRecord> queue;
    std::size_t next = 0;
    std::size_t handled = 0;
    std::size_t kept = 0;
    for (auto _ : state) {
        SimpleRecord record;
        if (lf_simpleParse(lines[next], scene, fields, record)) {
            // No other thread takes this mutex; it is there so that each kept line pays for a
            // lock.
            const std::lock_guard lock(queueMutex);
            queue.push_back(std::move(record));
            ++kept;
        }
        next = next + 1 == lines.size() ? 0 : next + 1;
        if (++handled % 4096 == 0)
            queue.clear();
    }
    // Every pass over the mix keeps its kept lines and drops the rest, as processLine does.
    const std::size_t passes = handled / lines.size();
    // The run may stop in the middle of a pass, hence the two bounds. After 40 lines there are 2
    // full passes and 8 lines more, which include all 5 kept ones: 15 kept, within 10 to 15. A run
    // marked as failed here is left out of the comparison.
    if (kept < passes * keptLines.size() || kept > (passes + 1) * keptLines.size())
        state.SkipWithError("the simple parser keeps other lines than processLine");
    state.SetItemsProcessed(static_cast<int64_t>(handled));
}

// Keeps each run's lines a second for the comparison lines.
class ComparisonReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // With repetitions the library also reports aggregates such as the mean; only real
        // iteration runs are noted, and the last one of a name wins. at() throws if the counter is
        // missing, so every benchmark here must call SetItemsProcessed.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                linesPerSecond_[run.benchmark_name()] = run.counters.at("items_per_second").value;
        ConsoleReporter::ReportRuns(runs);
    }

    // Call it after the runs. It prints nothing without the processLine mix, and skips a baseline
    // that was filtered out or failed.
    void printComparison() const
    {
        const auto processLine = linesPerSecond_.find("BM_processLine_mix");
        if (processLine == linesPerSecond_.end())
            return;
        // These names must match the registered functions exactly, or their comparison line
        // silently disappears.
        for (const auto& [name, label] :
             {std::pair{"BM_simpleBaseline_mix", "the competent simple parser (baseline)"},
              std::pair{"BM_naiveBaseline_mix", "the naive parser"}}) {
            const auto other = linesPerSecond_.find(name);
            if (other == linesPerSecond_.end())
                continue;
            std::printf("the mix: processLine %.2f times as fast as %s (%.2f M lines/s against "
                        "%.2f M lines/s)\n",
                        processLine->second / other->second, label, processLine->second / 1e6,
                        other->second / 1e6);
        }
    }

private:
    std::map<std::string, double> linesPerSecond_;
};

} // namespace

// The mix benchmarks must stay registered without arguments: those would be added to the run's
// name, and printComparison would no longer find it.
BENCHMARK(BM_processLine_mix);
BENCHMARK(BM_processLine_kept);
BENCHMARK(BM_processLine_dropped);
BENCHMARK(BM_simpleBaseline_mix);
BENCHMARK(BM_naiveBaseline_mix);

// Written out instead of BENCHMARK_MAIN because the reporter must outlive the runs to print its
// comparison.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the options it knows from argv; whatever is left is reported and ends
    // the program with 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ComparisonReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printComparison();
    benchmark::Shutdown();
    return 0;
}
