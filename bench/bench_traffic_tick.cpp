// bench_traffic_tick: one traffic tick (gf_trafficTick) with 500 live aircraft in the simulator,
// airborne and moving from sample to sample (each plans a new segment every 5 s, at staggered
// ticks), and 300 static aircraft, on the simulator stand-in with the simulator
// thread running at 60 frames a second. Ticks are paced 10 ms apart as the main loop paces
// them, and every tick two traffic records come in, as the traffic reader queues them; only the
// tick itself is timed.
//
// Counters: median_us, p99_us and max_us of one tick; live and moved aircraft. Goal: median at
// most 100 us (1 % of the tick's budget). The last line prints the figures beside that bound
// and the 10 ms budget of a tick, and the median's cost per aircraft.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/traffic_engine.h"
#include "feed/traffic_queue.h"
#include "foundation/clock.h"
#include "foundation/window_state.h"
#include "platform/simconnect/simulator_control.h"
#include "refdata/dbase.h"
#include "settings/settings_keys.h"
#include "simlink/sim_client.h"
#include "simlink/sim_outbox.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int liveCount = 500;
constexpr int staticCount = 300;
constexpr double baseLat = 50.0333;
constexpr double baseLon = 8.5706;
constexpr uint32_t firstLiveHexid = 0x400000;
constexpr double reportGap = 5.0;   // s between two reports of one aircraft
constexpr double lonPerReport = 0.006; // about 250 kt eastbound
constexpr int reportTicks = 500;       // the reports' due ticks lie 5 s apart
constexpr int queuedReports = 7;       // each aircraft starts with this many samples
constexpr double goalUs = 100.0;
constexpr double tickBudgetUs = 10000.0;

// The aircraft's report number `report`: eastbound at 250 kt on a row of its own.
TrafficRecord lf_report(int aircraft, int report)
{
    TrafficRecord record;
    record.type = "A320";
    record.callsign = "DLH" + std::to_string(1000 + aircraft);
    record.registration = "D-A" + std::to_string(1000 + aircraft);
    record.origin = "FRA";
    record.destination = "LHR";
    record.sample.lat = baseLat - 0.3 + 0.0012 * aircraft;
    record.sample.lon = baseLon - 0.3 + lonPerReport * report;
    record.sample.altitude = 12000 + 10.0 * aircraft;
    record.sample.groundSpeed = 250;
    record.sample.heading = 90;
    record.sample.trueAirspeed = 260;
    record.sample.airborne = true;
    record.sample.dueTick = g_trafficTick.load() + trafficDelayTicks;
    record.timestamp = 1.7e9 + reportGap * report;
    record.hexid = firstLiveHexid + static_cast<uint32_t>(aircraft);
    return record;
}

uint32_t lf_placeObject(double lat, double lon, double altitude, bool onGround)
{
    SimulatedObject object;
    object.title = "Bench AI";
    object.atcId = "BENCH";
    object.pose.latitude = lat;
    object.pose.longitude = lon;
    object.pose.altitude = altitude;
    object.pose.onGround = onGround;
    return gf_simulatorPlaceObject(object);
}

void lf_startSimulator()
{
    SimulatorSettings settings;
    settings.frameRate = 60;
    settings.groundAltitude = 364;
    settings.user.latitude = baseLat;
    settings.user.longitude = baseLon;
    settings.user.altitude = 364;
    gf_simulatorStart(settings);
    gf_resetSimQueues();
    gf_startSimThread();
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (!windowState.simConnected.load() && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void lf_fillTraffic()
{
    dbase.aircrafts = {"A320"};
    dbase.large = {"A320"};
    lateralRangeNm = 40.0;
    lateralRangeMetres = 40 * 1852;
    gf_startTraffic();
    const int32_t start = g_trafficTick.load();
    for (int i = 0; i < liveCount; ++i) {
        TrafficRecord record = lf_report(i, 0);
        // The stream is under way at once, each aircraft reaching its samples at its own ticks.
        const int32_t stagger = i % reportTicks;
        record.sample.dueTick = start + stagger;
        const PositionSample first = record.sample;
        FlightInfo identity(record);
        identity.hexid = record.hexid;
        LiveAircraft& aircraft =
            g_liveAircraft.emplace_back(first, std::move(identity), record.timestamp);
        aircraft.objectId =
            lf_placeObject(first.lat, first.lon, first.altitude, false);
        aircraft.simState = SimObjectState::IN_SIM;
        aircraft.phase = MovementPhase::AIRBORNE;
        aircraft.pose = {first.lat, first.lon, -0.05, 0, 1.5708, first.altitude, 0, 260};
        aircraft.segmentTas = 260;
        for (int report = 1; report < queuedReports; ++report) {
            PositionSample sample = lf_report(i, report).sample;
            sample.dueTick = start + stagger + report * reportTicks;
            aircraft.addSample(sample);
        }
    }
    for (int i = 0; i < staticCount; ++i) {
        FlightInfo identity;
        identity.callsign = "S" + std::to_string(i) + "*";
        identity.type = "A320";
        identity.hexid = static_cast<uint32_t>(i + 1);
        const GeoPosition stand{baseLat + 0.0003 * (i % 30), baseLon + 0.0003 * (i / 30)};
        StaticAircraft& aircraft =
            g_staticAircraft.emplace_back(std::move(identity), i + 1, stand, 1.0, false);
        aircraft.objectId = lf_placeObject(stand.lat, stand.lon, 364, true);
        aircraft.simState = SimObjectState::IN_SIM;
    }
    gf_setTrafficIntake(true);
}

void lf_queueTwoReports(int64_t tick)
{
    const std::lock_guard lock(g_trafficMutex);
    for (int64_t k = 2 * tick; k < 2 * tick + 2; ++k) {
        const int aircraft = static_cast<int>(k % liveCount);
        const int report = static_cast<int>(k / liveCount) + queuedReports;
        g_trafficQueue.push_back(lf_report(aircraft, report));
    }
}

double lf_percentile(std::vector<double> values, double fraction)
{
    std::ranges::sort(values);
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[index];
}

void BM_trafficTick(benchmark::State& state)
{
    lf_startSimulator();
    lf_fillTraffic();
    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(state.max_iterations));
    auto deadline = Clock::now();
    int64_t tick = 0;
    for (auto _ : state) {
        lf_queueTwoReports(tick++);
        const auto start = Clock::now();
        gf_trafficTick();
        const auto end = Clock::now();
        const double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        micros.push_back(seconds * 1e6);
        deadline += std::chrono::milliseconds(10);
        std::this_thread::sleep_until(deadline);
    }
    const double median = lf_percentile(micros, 0.5);
    const double p99 = lf_percentile(micros, 0.99);
    const double largest = lf_percentile(micros, 1.0);
    state.counters["median_us"] = median;
    state.counters["p99_us"] = p99;
    state.counters["max_us"] = largest;
    std::printf("a tick with %d live and %d static aircraft: median %.0f us (goal: at most %.0f "
                "us), p99 %.0f us, largest %.0f us, of a tick's budget of %.0f us; %.2f us per "
                "aircraft\n",
                liveCount, staticCount, median, goalUs, p99, largest, tickBudgetUs,
                median / (liveCount + staticCount));
    state.counters["live"] = static_cast<double>(g_liveAircraft.size());
    // Aircraft that have left their first position (all of them, when the stream moves them).
    state.counters["moved"] = static_cast<double>(
        std::ranges::count_if(g_liveAircraft, [](const LiveAircraft& aircraft) {
            return aircraft.pose.longitude > baseLon - 0.3 + 1e-9;
        }));
    gf_stopSimThread();
    gf_resetTraffic();
    gf_simulatorStop();
}

} // namespace

BENCHMARK(BM_trafficTick)->UseManualTime()->Iterations(1500)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
