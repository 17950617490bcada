#pragma once
// The simulated world behind the SimConnect calls: its clock, its objects, the one connection
// and the records waiting for it. Internal to the stand-in: the program sees simconnect.h, tests
// see simulator_control.h.
//
// One mutex guards it all. The gf_ functions below expect it held; none of them calls back.

#include "platform/simconnect/simconnect.h"
#include "platform/simconnect/simulation_variables.h"
#include "platform/simconnect/simulator_control.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A record waiting for delivery, with its data block behind it. The storage keeps the record
// 8-byte aligned and does not move when the record does.
class QueuedRecord {
public:
    template <class Record>
    explicit QueuedRecord(const Record& record, std::span<const std::byte> data = {})
        : storage_((sizeof(Record) + data.size() + 7) / 8)
    {
        auto* bytes = reinterpret_cast<std::byte*>(storage_.data());
        Record* placed = new (bytes) Record(record);
        placed->size = static_cast<std::uint32_t>(sizeof(Record) + data.size());
        if (!data.empty())
            std::memcpy(bytes + sizeof(Record), data.data(), data.size());
        record_ = placed;
    }
    QueuedRecord(QueuedRecord&&) noexcept = default;
    QueuedRecord& operator=(QueuedRecord&&) noexcept = default;

    SIMCONNECT_RECV* record() const { return record_; }

private:
    std::vector<std::uint64_t> storage_;
    SIMCONNECT_RECV* record_ = nullptr;
};

struct PeriodicRequest {
    std::uint32_t requestId = 0;
    std::uint32_t defineId = 0;
    std::uint32_t objectId = 0;
    double nextDue = 0; // simulator seconds
};

struct Connection {
    SimConnectHandle handle = 0;
    bool alive = true; // false once the simulator quit: only dispatch and close still work
    std::uint32_t lastPacketId = 0;
    std::map<std::uint32_t, std::vector<DataField>> definitions;
    std::map<std::uint32_t, std::string> systemEvents; // subscribed event id -> system event
    std::map<std::uint32_t, std::string> clientEvents; // client event id -> simulator event
    std::vector<PeriodicRequest> periodic;
    std::deque<QueuedRecord> records;
    std::chrono::steady_clock::time_point nextFrame;
};

// A created aircraft that has not appeared yet.
struct PendingObject {
    SimulatedObject object;
    std::uint32_t requestId = 0;
    double appearsAt = 0; // simulator seconds
};

// A step started by its condition: when the condition first held, in simulator seconds.
struct ConditionalStep {
    ScriptStep step;
    std::optional<double> heldAt;
    bool done = false;
};

struct SimulatorState {
    std::mutex mutex;
    // Everything below under the mutex.
    bool running = false;
    SimulatorSettings settings;
    bool flightRunning = false;
    std::chrono::steady_clock::time_point anchor; // the clock reads secondsAtAnchor here
    double secondsAtAnchor = 0;
    std::int64_t zuluAtStart = 0;
    std::vector<SimulatedObject> objects; // the user aircraft first
    std::vector<PendingObject> pending;   // in the order they appear
    std::uint32_t nextObjectId = 0;
    std::size_t nextScriptStep = 0;       // into settings.script: the steps by time alone
    std::vector<ConditionalStep> conditionalSteps;
    std::chrono::steady_clock::time_point nextFileCheck;
    double nextSnapshot = 0;
    int refuseNextCreates = 0;
    std::map<std::string, int, std::less<>> failures; // call name -> calls still to fail
    std::deque<CallRecord> calls;
    std::optional<Connection> connection;
    SimConnectHandle lastHandle = 0;
    std::ofstream journal;
};

// The one simulator. At its first use it starts from the scenario file that MORVANE_SIMULATOR
// names, when set (a bad file is reported on stderr and leaves it not running).
SimulatorState& gf_simulatorState();

void gf_startWorld(SimulatorState& state, const SimulatorSettings& settings);
void gf_stopWorld(SimulatorState& state);
double gf_simulatorNow(const SimulatorState& state);
// Brings the world up to now: script steps, created aircraft that appear, the journal's snapshot,
// and while a flight runs the frames and periodic data of the connection.
void gf_advanceSimulator(SimulatorState& state);

// A new connection, with its OPEN record queued; it takes the place of an earlier one.
SimConnectHandle gf_openConnection(SimulatorState& state);

// The object with that id (SIMCONNECT_OBJECT_ID_USER names the user aircraft), or null.
SimulatedObject* gf_findObject(SimulatorState& state, std::uint32_t objectId);
WorldValues gf_worldValues(const SimulatorState& state);
void gf_setFlightRunning(SimulatorState& state, bool running);
void gf_changeUser(SimulatorState& state, const UserChange& change);
void gf_loadFlight(SimulatorState& state, std::optional<std::string_view> fileName);
void gf_addObject(SimulatorState& state, SimulatedObject object);
// An object the simulator puts there itself (not the program): a new id, a "placed" line.
std::uint32_t gf_placeObject(SimulatorState& state, SimulatedObject object);
void gf_removeObject(SimulatorState& state, std::uint32_t objectId);
// Keeps a client event on the object (the oldest go when many have come) and applies what it
// switches: lights, gear, flaps, spoilers, throttle, engines, parking brake.
void gf_recordObjectEvent(SimulatedObject& object, ObjectEvent event);

// Queue records for the live connection; without one they are dropped.
void gf_queueRecord(SimulatorState& state, QueuedRecord record);
void gf_queueException(SimulatorState& state, std::uint32_t exception, std::uint32_t sendId,
                       std::uint32_t index);
// One data reply laid out from the definition.
void gf_queueObjectData(SimulatorState& state, std::uint32_t recordId, std::uint32_t requestId,
                        std::uint32_t defineId, const SimulatedObject& object,
                        std::uint32_t entryNumber, std::uint32_t outOf);

// A journal line {"t": simulator seconds, "wall": seconds since 1970 (fractional), "type": type,
// ...fields}, when a journal is kept.
void gf_writeJournal(SimulatorState& state, std::string_view type, nlohmann::json fields = {});
