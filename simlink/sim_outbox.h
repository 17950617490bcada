#pragma once
// What other threads want the simulator to do with AI objects, sent by the simulator thread once
// per simulator frame; the user aircraft requests; and the count of failed requests that stops
// all sending at the third one.
//
// Every SimConnect call made outside the simulator thread is made holding the outbox guard, so no
// two threads call SimConnect at once. The frame path only tries the guard and skips a busy frame.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/simconnect/simconnect.h"
#include "simlink/received_data.h"

// The data block of the AI position definition (64 bytes), then the object to move.
struct PositionRecord {
    double latitude = 0;      // degrees
    double longitude = 0;     // degrees
    double pitch = 0;         // radians
    double bank = 0;          // radians
    double heading = 0;       // true heading, radians
    double altitude = 0;      // feet
    double verticalSpeed = 0; // feet per second
    double airspeed = 0;      // true airspeed, knots
    uint32_t objectId = 0;
};

struct ClientEventRecord {
    uint32_t objectId = 0;
    uint32_t event = 0; // a client event of SimEvent
    uint32_t data = 0;
};

struct CreateRequest {
    SIMCONNECT_DATA_INITPOSITION initPosition;
    std::string callsign;        // the tail number; recognises the object when it appears
    std::string_view liveryTitle; // into the livery catalogue, which outlives the request
    uint32_t hexid = 0;          // 10000 or less: a static aircraft
};

// A create that was sent and whose object has not been identified yet.
struct PendingCreate {
    uint32_t packetId = 0; // 0 when it could not be read
    uint32_t hexid = 0;
    std::string callsign;
    std::chrono::steady_clock::time_point sentAt;
};

// The states of an aircraft's lights, each sent as a client event's data.
struct LightSet {
    uint32_t nav = 0;
    uint32_t beacon = 0;
    uint32_t landing = 0;
    uint32_t taxi = 0;
    uint32_t strobes = 0;
    uint32_t logo = 0;
    uint32_t cabin = 0;
    friend bool operator==(const LightSet&, const LightSet&) = default;
};

struct SimOutbox {
    std::mutex guard;
    // Double-buffered positions: the engine fills one list (on the main-loop thread, without the
    // guard) while the flush sends the other; the hand-over swaps them under the guard.
    std::array<std::vector<PositionRecord>, 2> positions;
    int filling = 0; // index of the filling list; changed only under the guard
    std::vector<ClientEventRecord> clientEvents;
    std::vector<CreateRequest> creates;
    std::vector<uint32_t> removals;
};

extern SimOutbox simOutbox;
extern std::atomic<bool> simRequestsStopped;
extern std::atomic<int32_t> requestErrorCount;

// A pending create not identified within this time is given up.
inline constexpr std::chrono::seconds pendingCreateLifetime{120};

// Asks for the user aircraft's position (unless the requests are stopped) and returns the last
// known user state; the window's user stand follows that state's position (main-loop thread).
UserAircraftState gf_requestUserPosition();
void gf_requestUserTitleAndModel();
// A failed request: at the third and every later one the sending stops and a restart follows.
void gf_countRequestError();

void gf_queueCreateRequest(const CreateRequest& request);
void gf_queueRemove(uint32_t objectId);
void gf_queueLights(uint32_t objectId, const LightSet& lights);
void gf_queueNavLights(uint32_t objectId, int32_t value);
void gf_queueCabinLights(uint32_t objectId, int32_t value);
void gf_queueClientEvent(uint32_t objectId, uint32_t event, uint32_t data);
// Writes the AI controls of an object (spoilers handle, throttle levers 1 and 2, percent) at
// once, under the outbox guard; nothing while the requests are stopped. A failed write is not
// repeated: the next one sets the controls anew.
void gf_setAiControls(uint32_t objectId, double spoilers, double throttle1, double throttle2);
// Appends to the filling position list: the main-loop thread only, during a traffic tick.
void gf_queuePosition(const PositionRecord& position);
// Hands the filled position list to the flush; drops it when the flush is busy and the
// simulator runs at 50 frames per second or less.
void gf_handOverPositions();
void gf_clearPositionLists();
// Room for the usual traffic: before the simulator thread starts.
void gf_resetSimQueues();

// Calls made at once for a new AI object (any thread but the simulator's, under the outbox
// guard): its static centre-of-gravity height and pitch asked for once (the reply comes as a
// STATIC_CG inbox record), all its lights toggled, its flight-plan file handed to the simulator.
// Nothing is sent once the requests are stopped. A failed request is warned about (and, for the
// data request, counted); the flight plan's answer says whether the simulator took it.
void gf_requestStaticCg(uint32_t objectId);
void gf_toggleAllLights(uint32_t objectId);
bool gf_setAiFlightPlan(uint32_t objectId, const std::string& path);

// Releases AI control of a new object of the program and queues its freeze (simulator thread).
void gf_releaseAndFreeze(uint32_t objectId);
// Sends what is queued; once per Frame event on the simulator thread.
void gf_flushOutbox();

// The pending creates and the aircraft reported added but not yet seen: the simulator thread's.
extern std::vector<PendingCreate> pendingCreates;
extern std::vector<uint32_t> addedObjects;

// The first pending create with exactly this callsign, taken out of the list.
std::optional<PendingCreate> gf_takePendingCreate(std::string_view callsign);
// The pending create sent in that packet, taken out of the list.
std::optional<PendingCreate> gf_takePendingCreateOfPacket(uint32_t packetId);
// Gives up the pending creates sent before now - pendingCreateLifetime (logged, CREATE_FAILED).
void gf_giveUpStalePendingCreates(std::chrono::steady_clock::time_point now);

// A restart's reset of the simulator link, after the simulator thread has ended: no connection,
// no flight, the user object and the error count back to their start and the sending allowed
// again, every queue and list empty, the user aircraft unknown.
void gf_resetSimLink();
