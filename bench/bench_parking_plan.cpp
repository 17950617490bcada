// bench_parking_plan: the planning of a large airport's static aircraft (gf_planStands, real and
// soft passes over every fit) with 600 stands in a dense grid, each overlapping its neighbours
// and holding 20 occupancy entries, and 300 static aircraft in the simulator on the first 300
// stands, so that the entries there fail the distance test against their neighbours' static
// aircraft at every fit of both passes.
//
// Counters: median_ms of one planning; planned entries. Goal: median at most 20 ms, so that a
// calculation or a renewal at a large airport does not hold up the 10 ms loop for long. The
// last line prints the median beside that bound and the main-loop passes it holds up.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "airportdata/loaded_airport.h"
#include "engine/traffic_engine.h"
#include "foundation/week_slots.h"
#include "parking/parking_plan.h"
#include "refdata/dbase.h"
#include "settings/settings_keys.h"

namespace {

constexpr int standCount = 600;
constexpr int rowLength = 30;
constexpr int entriesPerStand = 20;
constexpr int staticCount = 300;
constexpr double baseLat = 50.0333;
constexpr double baseLon = 8.5706;
constexpr double spacing = 0.0002; // degrees, about 22 m: neighbours too close for two B738
constexpr int32_t tuesday = 2;
constexpr double goalMs = 20.0;
constexpr double loopPassMs = 10.0;

GeoPosition lf_gridPosition(int index)
{
    return {baseLat + spacing * (index % rowLength), baseLon + spacing * (index / rowLength)};
}

void lf_fillAirport()
{
    dbase = Dbase{};
    dbase.aircrafts = {"B738"};
    dbase.wingspans = {{"B738", 0.009}};
    g_parkStands.clear();
    for (int i = 0; i < standCount; ++i) {
        std::vector<ParkOption> entries;
        for (int e = 0; e < entriesPerStand; ++e) {
            ParkOption& entry = entries.emplace_back();
            entry.airline = "KLM";
            entry.type = "B738";
            entry.callsign = "KLM" + std::to_string(i * entriesPerStand + e);
            entry.sequence = e + 1;
            entry.day = tuesday;
            entry.soft = e % 2 == 1;
            for (int32_t halfHour = 0; halfHour < 48; halfHour += 1 + e % 5)
                entry.halfHours.insert(halfHour);
        }
        const GeoPosition at = lf_gridPosition(i);
        ParkPos& stand = g_parkStands.emplace_back("S" + std::to_string(i), std::move(entries),
                                                   StandPosition{at.lat, at.lon, 0.0}, 30.0,
                                                   false, false, false);
        stand.number = i + 1;
        for (const int neighbour : {i - 1, i + 1, i - rowLength, i + rowLength})
            if (neighbour >= 0 && neighbour < standCount)
                stand.overlaps.push_back(neighbour + 1);
    }
    g_staticAircraft.clear();
    for (int i = 0; i < staticCount; ++i) {
        FlightInfo identity;
        identity.callsign = "S" + std::to_string(i) + "*";
        identity.airline = "KLM";
        identity.type = "B738";
        identity.hexid = static_cast<uint32_t>(i + 1);
        StaticAircraft& parked = g_staticAircraft.emplace_back(std::move(identity), i + 1,
                                                               lf_gridPosition(i), 1.0, false);
        parked.simState = SimObjectState::IN_SIM;
    }
}

void lf_resetStands()
{
    for (ParkPos& stand : g_parkStands) {
        stand.assigned = false;
        stand.blocked = false;
        int32_t sequence = 0;
        for (ParkOption& entry : stand.options)
            entry.sequence = ++sequence;
    }
}

void BM_planStands(benchmark::State& state)
{
    lf_fillAirport();
    RANDOM.current = false;
    PARK_SOFT.current = true;
    MAX_FIT.current = 47;
    std::vector<double> millis;
    for (auto _ : state) {
        lf_resetStands();
        g_parkingPlan.clear();
        const auto start = std::chrono::steady_clock::now();
        gf_planStands({tuesday, 20}, standCount, 0);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        millis.push_back(seconds * 1e3);
    }
    std::ranges::sort(millis);
    const double median = millis[millis.size() / 2];
    state.counters["median_ms"] = median;
    state.counters["planned"] = static_cast<double>(g_parkingPlan.size());
    std::printf("planning %d stands: median %.1f ms, largest %.1f ms (goal: median at most "
                "%.0f ms); the median holds up %.1f passes of the %.0f ms main loop\n",
                standCount, median, millis.back(), goalMs, median / loopPassMs, loopPassMs);
    g_parkingPlan.clear();
    g_staticAircraft.clear();
    g_parkStands.clear();
}

} // namespace

BENCHMARK(BM_planStands)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
