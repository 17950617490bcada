// bench_track_error: how closely a live aircraft's object in the simulator follows the track of
// the real aircraft, 30 s behind it. Our own recorded tracks (an approach, a take-off with its
// climb-out, a level turn) are reported every 2 s through the engine's intake as the traffic
// reader queues them; the aircraft is put into the simulator stand-in at its first report (the
// creation itself is not measured) and the engine's ticks move it. Once a second of the track,
// when the simulator thread has delivered that tick's position, the object's position in the
// stand-in is compared with where the real aircraft was 30 s before.
//
// Ticks run back to back, not paced: the figures depend on the ticks, not on the clock.
//
// Counters per track: median_m and max_m of the horizontal distance, median_ft and max_ft of the
// altitude difference; path_median_m and path_max_m of the distance from the nearest point of
// the track's path (its shape without its timing) and median_offset_s, how much earlier (+) the
// aircraft is there than the real one was; the compared seconds, and removed (1 when the object
// was removed after its data ended).
//
// The baseline beside each line: the simplest follower that uses the same reports, which joins
// each report to the next by a straight line at constant speed, 30 s behind; base_median_m and
// base_max_m are its distance at the same seconds. The reports here lie exactly on the track,
// so its error is the chord between two reports: the least any follower of 2-s reports can
// promise without knowing the track.

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "engine/traffic_engine.h"
#include "feed/traffic_queue.h"
#include "foundation/clock.h"
#include "foundation/window_state.h"
#include "platform/simconnect/simulator_control.h"
#include "refdata/dbase.h"
#include "settings/settings_keys.h"
#include "simlink/sim_client.h"
#include "simlink/sim_outbox.h"
#include "tools/flight_tracks.h"

namespace {

using Clock = std::chrono::steady_clock;
using flight_tracks::Track;
using flight_tracks::TrackPoint;

constexpr int32_t reportTicks = 200; // a report every 2 s
constexpr int32_t settleTicks = 500; // the first 5 s after the first report is reached
constexpr int32_t afterDataTicks = 9000;
constexpr double reportEpoch = 1.7e9;
const GeoPosition runway{50.0379, 8.5622};

struct Replay {
    const char* name;
    Track track;
    bool onGround;
};

Replay lf_replay(int which)
{
    switch (which) {
    case 0: return {"approach", flight_tracks::gf_approach(runway, 250, 0), false};
    case 1: return {"climb-out", flight_tracks::gf_climbOut(runway, 250, 0), true};
    default: return {"turn", flight_tracks::gf_levelTurn(runway, 90), false};
    }
}

TrafficRecord lf_record(const TrackPoint& point)
{
    TrafficRecord record;
    record.type = "A320";
    record.callsign = "DLH4AB";
    record.registration = "D-AIPA";
    record.origin = "FRA";
    record.destination = "LHR";
    record.sample.lat = point.position.lat;
    record.sample.lon = point.position.lon;
    record.sample.altitude = point.airborne ? point.altitude : 0;
    record.sample.airborne = point.airborne;
    record.sample.groundSpeed = point.groundSpeed;
    record.sample.trueAirspeed = point.groundSpeed;
    record.sample.heading = point.track;
    record.sample.verticalRate = point.verticalRate;
    record.sample.dueTick = g_trafficTick.load() + trafficDelayTicks;
    record.timestamp = reportEpoch + point.t;
    record.hexid = 0x49d2a2;
    return record;
}

void lf_startSimulator()
{
    SimulatorSettings settings;
    settings.frameRate = 60;
    settings.groundAltitude = 0;
    // The user stands 20 NM away: nothing of the user aircraft interferes.
    settings.user.latitude = runway.lat + 20.0 / 60;
    settings.user.longitude = runway.lon;
    gf_simulatorStart(settings);
    gf_resetSimQueues();
    gf_startSimThread();
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (!windowState.simConnected.load() && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void lf_queue(TrafficRecord record)
{
    const std::lock_guard lock(g_trafficMutex);
    g_trafficQueue.push_back(std::move(record));
}

// The aircraft made from the first report, put into the simulator at it as the creation would.
LiveAircraft* lf_startAircraft(const Replay& replay)
{
    if (g_liveAircraft.empty())
        return nullptr;
    LiveAircraft& aircraft = g_liveAircraft.front();
    const PositionSample& first = aircraft.stream.front();
    SimulatedObject object;
    object.title = "Lufthansa Airbus A320-200";
    object.atcId = aircraft.callsign;
    object.pose.latitude = first.lat;
    object.pose.longitude = first.lon;
    object.pose.altitude = first.altitude;
    object.pose.onGround = replay.onGround;
    aircraft.objectId = gf_simulatorPlaceObject(object);
    aircraft.simState = SimObjectState::IN_SIM;
    aircraft.phase = replay.onGround ? MovementPhase::TAXI : MovementPhase::AIRBORNE;
    aircraft.onGround = replay.onGround;
    aircraft.heightAboveGround = first.altitude;
    aircraft.staticCgHeight = object.staticCgHeight;
    aircraft.pose.latitude = first.lat;
    aircraft.pose.longitude = first.lon;
    aircraft.pose.altitude = first.altitude;
    aircraft.pose.heading = first.heading * flight_tracks::degree;
    return &aircraft;
}

// Waits until the simulator thread has written the aircraft's latest position to its object.
bool lf_delivered(const LiveAircraft& aircraft)
{
    const auto until = Clock::now() + std::chrono::seconds(2);
    while (Clock::now() < until) {
        const auto object = gf_simulatorObject(aircraft.objectId);
        if (object && object->pose.latitude == aircraft.pose.latitude &&
            object->pose.longitude == aircraft.pose.longitude)
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

struct Errors {
    std::vector<double> metres; // from where the aircraft was 30 s before
    std::vector<double> feet;
    std::vector<double> baselineMetres; // the reports joined by straight lines
    std::vector<double> baselineFeet;
    std::vector<double> pathMetres; // from the nearest point of its path
    std::vector<double> offsets;    // s: the time of that point less the time 30 s before
    bool removed = false;
};

// How far off the track's path the position lies, and how much ahead of the real aircraft.
void lf_notePath(const Track& track, double t, const GeoPosition& at, Errors& errors)
{
    const flight_tracks::PathPoint nearest = flight_tracks::gf_nearestOnPath(track, t, at);
    // An aircraft ahead of the real one flies on past the end of the track: no path there.
    if (nearest.t >= track.back().t)
        return;
    errors.pathMetres.push_back(nearest.metres);
    errors.offsets.push_back(nearest.t - t);
}

// Where the straight line between the two reports around the time puts the aircraft.
TrackPoint lf_betweenReports(const Track& track, double t)
{
    const double reportGap = reportTicks / 100.0;
    const double before = std::floor(t / reportGap) * reportGap;
    const TrackPoint from = flight_tracks::gf_pointAt(track, before);
    const TrackPoint to = flight_tracks::gf_pointAt(track, before + reportGap);
    const double share = (t - before) / reportGap;
    TrackPoint point = from;
    point.position = {from.position.lat + share * (to.position.lat - from.position.lat),
                      from.position.lon + share * (to.position.lon - from.position.lon)};
    point.altitude = from.altitude + share * (to.altitude - from.altitude);
    return point;
}

void lf_noteBaseline(const Track& track, double t, const TrackPoint& truth, Errors& errors)
{
    const TrackPoint joined = lf_betweenReports(track, t);
    errors.baselineMetres.push_back(flight_tracks::gf_metres(joined.position, truth.position));
    errors.baselineFeet.push_back(std::abs(joined.altitude - truth.altitude));
}

Errors lf_fly(const Replay& replay)
{
    Errors errors;
    const Track& track = replay.track;
    const int32_t start = g_trafficTick.load();
    const int32_t lastReport = static_cast<int32_t>(track.back().t * 100);
    LiveAircraft* aircraft = nullptr;
    for (int32_t k = 0; k <= lastReport + trafficDelayTicks + afterDataTicks; ++k) {
        if (k % reportTicks == 0 && k <= lastReport)
            lf_queue(lf_record(flight_tracks::gf_pointAt(track, k / 100.0)));
        gf_trafficTick();
        if (k == 0)
            aircraft = lf_startAircraft(replay);
        if (aircraft == nullptr || aircraft->simState != SimObjectState::IN_SIM) {
            errors.removed = aircraft != nullptr;
            break;
        }
        // The pose after this tick is where the report queued 30 s before the next tick lies.
        const int32_t reported = g_trafficTick.load() - start - trafficDelayTicks;
        if (reported % 100 != 0 || reported < settleTicks || reported > lastReport)
            continue;
        if (!lf_delivered(*aircraft))
            continue;
        const auto object = gf_simulatorObject(aircraft->objectId);
        const TrackPoint truth = flight_tracks::gf_pointAt(track, reported / 100.0);
        const GeoPosition at{object->pose.latitude, object->pose.longitude};
        errors.metres.push_back(flight_tracks::gf_metres(at, truth.position));
        errors.feet.push_back(std::abs(object->pose.altitude - truth.altitude));
        lf_notePath(track, reported / 100.0, at, errors);
        lf_noteBaseline(track, reported / 100.0, truth, errors);
    }
    return errors;
}

void BM_trackError(benchmark::State& state)
{
    const Replay replay = lf_replay(static_cast<int>(state.range(0)));
    dbase = Dbase{};
    dbase.aircrafts = {"A320"};
    dbase.large = {"A320"};
    dbase.wingspans = {{"A320", 0.0096}};
    lateralRangeNm = 40.0;
    lateralRangeMetres = 40 * 1852;
    Errors errors;
    for (auto _ : state) {
        lf_startSimulator();
        gf_startTraffic();
        gf_setTrafficIntake(true);
        errors = lf_fly(replay);
        gf_stopSimThread();
        gf_resetTraffic();
        gf_simulatorStop();
    }
    const auto metres = flight_tracks::gf_spread(errors.metres);
    const auto feet = flight_tracks::gf_spread(errors.feet);
    state.SetLabel(replay.name);
    state.counters["median_m"] = metres.median;
    state.counters["max_m"] = metres.largest;
    state.counters["median_ft"] = feet.median;
    state.counters["max_ft"] = feet.largest;
    const auto path = flight_tracks::gf_spread(errors.pathMetres);
    const auto offset = flight_tracks::gf_spread(errors.offsets);
    state.counters["path_median_m"] = path.median;
    state.counters["path_max_m"] = path.largest;
    state.counters["median_offset_s"] = offset.median;
    const auto baseMetres = flight_tracks::gf_spread(errors.baselineMetres);
    const auto baseFeet = flight_tracks::gf_spread(errors.baselineFeet);
    state.counters["base_median_m"] = baseMetres.median;
    state.counters["base_max_m"] = baseMetres.largest;
    state.counters["seconds"] = static_cast<double>(errors.metres.size());
    state.counters["removed"] = errors.removed ? 1 : 0;
    std::printf("%s\n",
                fmt::format("track error {:9}: 30 s behind median {:5.1f} m, largest {:5.1f} m, "
                            "altitude median {:5.1f} ft, largest {:5.1f} ft; off the path median "
                            "{:5.1f} m, largest {:5.1f} m; ahead by {:4.1f} s; {} s compared",
                            replay.name, metres.median, metres.largest, feet.median, feet.largest,
                            path.median, path.largest, offset.median, errors.metres.size())
                    .c_str());
    std::printf("%s\n",
                fmt::format("  baseline {:9}: the reports joined by straight lines median "
                            "{:5.1f} m, largest {:5.1f} m, altitude median {:5.1f} ft, largest "
                            "{:5.1f} ft",
                            replay.name, baseMetres.median, baseMetres.largest, baseFeet.median,
                            baseFeet.largest)
                    .c_str());
}

} // namespace

BENCHMARK(BM_trackError)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
