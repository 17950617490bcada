/*
 * Builds the traffic records, aircraft and creation requests the engine tests start from, and sets
 * the global engine state up and back around a test. A record takes its due tick from the tick
 * counter, which the set-up puts at 1000, so records belong after it. A test then hands records to
 * the shared traffic queue, runs ticks, and reads what the engine did from copies of the simulator
 * outbox or from the log file. Queue and outbox have a mutex each, held here for every access.
 */
#include "tests/engine/engine_fixture.h"

#include "engine/traffic_engine.h"
#include "feed/traffic_queue.h"
#include "foundation/clock.h"
#include "foundation/log.h"
#include "refdata/dbase.h"
#include "refdata/dbase_queries.h"
#include "settings/settings_load.h"

#include <mutex>
#include <utility>

namespace engine_test {

namespace {

void lf_fillDbase()
{
    // Assigning a new Dbase first drops whatever an earlier test added.
    dbase = Dbase{};
    dbase.aircrafts = {"A320", "B744", "C172", "EC35", "F16", "LJ35"};
    dbase.large = {"A320"};
    dbase.heavy = {"B744"};
    dbase.buzjet = {"LJ35"};
    dbase.rotorcraft = {"EC35"};
    dbase.high_performance = {"F16"};
    // Half the span in nautical miles, as the ground tests use it: 0.0096 x 1852 gives 17.8 m.
    dbase.wingspans = {{"A320", 0.0096}};
    dbase.categoryHalfWingspans = {0.0030, 0.0060, 0.0090, 0.0170, 0.0050, 0.0055};
    dbase.dbase["D-AIPA"] = {"DLH", "A320", "", false};
    dbase.dbase["D-EFGH"] = {"", "C172", "", false};
}

} // namespace

TrafficRecord gf_airborneRecord(uint32_t hexid)
{
    TrafficRecord record;
    record.type = "A320";
    record.origin = "FRA";
    record.destination = "LHR";
    record.callsign = "DLH4AB";
    record.registration = "D-AIPA";
    record.sample.lat = 50.0333;
    record.sample.lon = 8.5706;
    record.sample.altitude = 12000;
    record.sample.groundSpeed = 250;
    record.sample.heading = 90;
    record.sample.trueAirspeed = 260;
    record.sample.verticalRate = -640;
    record.sample.airborne = true;
    // Counted from the tick at the call, so two records made 100 ticks apart are also due 100
    // ticks apart.
    record.sample.dueTick = g_trafficTick.load() + trafficDelayTicks;
    record.timestamp = 1000.0;
    record.hexid = hexid;
    return record;
}

TrafficRecord gf_groundRecord(uint32_t hexid)
{
    TrafficRecord record = gf_airborneRecord(hexid);
    record.sample.altitude = 0;
    record.sample.groundSpeed = 0;
    record.sample.trueAirspeed = 0;
    record.sample.verticalRate = 0;
    record.sample.airborne = false;
    return record;
}

LiveAircraft gf_liveAircraft(TrafficRecord record, SimObjectState state, uint32_t objectId)
{
    FlightInfo identity(record);
    identity.hexid = record.hexid;
    identity.category = gf_aircraftCategory(identity.type);
    LiveAircraft aircraft(record.sample, std::move(identity), record.timestamp);
    aircraft.simState = state;
    aircraft.objectId = objectId;
    return aircraft;
}

StaticAircraft gf_staticAircraft(const std::string& callsign, uint32_t hexid,
                                 SimObjectState state, uint32_t objectId)
{
    FlightInfo identity;
    identity.callsign = callsign;
    identity.type = "A320";
    identity.hexid = hexid;
    StaticAircraft aircraft(std::move(identity), 0, {50.03, 8.57}, 1.0, false);
    aircraft.simState = state;
    aircraft.objectId = objectId;
    return aircraft;
}

CreateRequest gf_createRequest(const std::string& callsign, uint32_t hexid)
{
    CreateRequest request;
    request.callsign = callsign;
    request.hexid = hexid;
    return request;
}

std::vector<ClientEventRecord> gf_outboxEvents()
{
    // The copy to return is made before the guard is released, so the caller reads it without the
    // lock.
    const std::lock_guard lock(simOutbox.guard);
    return simOutbox.clientEvents;
}

std::vector<uint32_t> gf_outboxRemovals()
{
    const std::lock_guard lock(simOutbox.guard);
    return simOutbox.removals;
}

std::vector<CreateRequest> gf_outboxCreates()
{
    const std::lock_guard lock(simOutbox.guard);
    return simOutbox.creates;
}

void gf_clearOutbox()
{
    const std::lock_guard lock(simOutbox.guard);
    simOutbox.clientEvents.clear();
    simOutbox.removals.clear();
    simOutbox.creates.clear();
    for (auto& list : simOutbox.positions)
        list.clear();
}

void gf_tickUntil(int32_t tick)
{
    // Does nothing if the tick is already reached; otherwise it relies on gf_trafficTick to
    // advance the counter.
    while (g_trafficTick.load() < tick)
        gf_trafficTick();
}

void EngineTest::SetUp()
{
    // The settings as a start-up loads them from the fresh folder: whatever a test before changed.
    gf_registerAndLoadParameters();
    gf_openLog();
    lf_fillDbase();
    simRequestsStopped = true;
    // A fixed start gives the same due ticks in every test.
    g_trafficTick = 1000;
    gf_startTraffic();
    gf_setTrafficIntake(true);
}

void EngineTest::TearDown()
{
    // The engine is reset first, so that anything the reset queues is emptied with the rest. The
    // log is closed before the fixture's folders member is destroyed.
    gf_resetTraffic();
    gf_clearOutbox();
    gf_closeLog();
}

void EngineTest::queue(TrafficRecord record)
{
    const std::lock_guard lock(g_trafficMutex);
    g_trafficQueue.push_back(std::move(record));
}

std::vector<std::string> EngineTest::logLinesWith(const std::string& text) const
{
    std::vector<std::string> found;
    // The file is read anew at each call and keeps growing, so a test that loops over cases must
    // count from the lines already there.
    for (const std::string& line : testing_support::readLines(folders.work() / "Log.txt"))
        if (line.find(text) != std::string::npos)
            found.push_back(line);
    return found;
}

} // namespace engine_test
