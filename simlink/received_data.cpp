/*
 * Receives the SimConnect records in gf_dispatch, checks their size and routes them by record id,
 * then by event or request id. Replies about the user aircraft update the state under
 * userStateGuard and the atomics; news about other objects goes to the engine as inbox events. A
 * created object takes two steps: its added event puts the id into addedObjects, and a later
 * in-range reply supplies the ATC id that links it to the pending create. Frame events drive the
 * outbox and the expiry of stale creates.
 */
#include "simlink/received_data.h"

#include "foundation/window_state.h"

#include "feed/realtraffic_link.h"
#include "foundation/errors.h"
#include "foundation/log.h"
#include "foundation/run_control.h"
#include "foundation/status_line.h"
#include "platform/ui/window.h"
#include "simlink/sim_client.h"
#include "simlink/sim_definitions.h"
#include "simlink/sim_inbox.h"
#include "simlink/sim_outbox.h"
#include "simlink/user_aircraft.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include <fmt/format.h>

// Guards latestUserState, userAircraft and the update of previousUserPosition.
std::mutex userStateGuard;
UserAircraftState latestUserState;
namespace {
// Changes only through gf_storeUserAircraft; a position reply updates latestUserState and leaves
// this one alone.
UserAircraftState userAircraft; // under userStateGuard
} // namespace
GeoPosition previousUserPosition;

// Aircraft with this id or a lower one are not treated as other traffic. The starting value 2
// holds until the first position reply brings the real id.
std::atomic<uint32_t> userObjectId{2};
std::atomic<bool> userOnGround{false};
std::atomic<bool> groundInfoReceived{false};
std::atomic<bool> secondTick{false};
std::atomic<int64_t> simTimeEpoch{0};
std::atomic<bool> userStandRequested{false};
std::atomic<float> frameRate{0};

namespace {

constexpr double teleportNm = 10;
constexpr int framesPerMeasure = 30;
constexpr double nearbyMaxHeightFt = 2500;
// The highest hexid of a static aircraft: 10000 is static, 10001 is live.
constexpr uint32_t lastStaticHexid = 10000;

// Touched only on the simulator thread.
int frameCount = 0;

// The record as its kind, or null when it is too short to be one.
template <class Record>
const Record* lf_as(const SIMCONNECT_RECV& record)
{
    // The size has to be checked before the cast, because the handlers read fields that a shorter
    // record would not contain.
    if (record.size < sizeof(Record))
        return nullptr;
    return static_cast<const Record*>(&record);
}

// The data block of a reply read into value; false when the block is too short.
template <class Value>
bool lf_readBlock(const SIMCONNECT_RECV_SIMOBJECT_DATA& data, Value& value)
{
    // A longer block is accepted and its surplus ignored. The copy by memcpy does not depend on
    // how the block is aligned.
    if (data.dataSize() < sizeof(Value))
        return false;
    std::memcpy(&value, data.data(), sizeof(Value));
    return true;
}

void lf_onException(const SIMCONNECT_RECV_EXCEPTION& record)
{
    switch (record.exception) {
    case SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID: {
        // Worth a warning only once the user aircraft has a valid position; before that the
        // exception is dropped silently.
        const UserAircraftState user = gf_latestUserState();
        if (gf_validUserPosition(user.latitude, user.longitude))
            gf_logWarning("SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID");
        return;
    }
    case SIMCONNECT_EXCEPTION_VERSION_MISMATCH:
        throw vtm::UserErrorException(
            95, fmt::format("Simconnect Version Mismatch, dwindex: {} ", record.index));
    case SIMCONNECT_EXCEPTION_TOO_MANY_OBJECTS:
        gf_showStatus("SimConnect: too many objects (max 1000)", true);
        return;
    case 19:
    case 24:
        gf_log(fmt::format("SIMCON EXCEP {}", record.exception));
        return;
    case SIMCONNECT_EXCEPTION_CREATE_OBJECT_FAILED: {
        // The send id leads back to the create that was refused. No object exists, so the event
        // carries object id 0 and names the aircraft by its hexid.
        const auto refused = gf_takePendingCreateOfPacket(record.sendId);
        if (refused && refused->hexid != 0)
            gf_pushSimEvent({0, static_cast<int32_t>(refused->hexid), 0,
                             InboxKind::CREATE_FAILED, 0, 0});
        return;
    }
    case SIMCONNECT_EXCEPTION_LOAD_FLIGHTPLAN_FAILED:
        gf_logWarning("Simconnect Exception: load flight plan failed");
        return;
    default:
        gf_logWarning(fmt::format("SIMCON EXCEP {}", record.exception));
    }
}

// A new flight or flight file: the traffic run starts again around it.
void lf_restartForNewFlight(std::string_view warning)
{
    gf_logWarning(warning);
    // Set before the exit is requested, so whoever sees the request also finds this flag raised.
    userStandRequested = true;
    gf_requestExit(ExitReason::RESTART, 45);
}

void lf_onEvent(const SIMCONNECT_RECV_EVENT& record)
{
    if (record.eventId == EVENT_SIM) {
        const bool running = record.data == 1;
        flightRunning = running;
        windowState.simStateShown = running;
        ui::gf_invalidate(window_bands::statusPanel);
    } else if (record.eventId == EVENT_FLIGHT_LOADED) {
        lf_restartForNewFlight("Flight loaded");
    }
}

// Only aircraft count; an object the simulator removed is never identified any more.
void lf_onObjectAddedOrRemoved(const SIMCONNECT_RECV_EVENT_OBJECT_ADDREMOVE& record)
{
    if (record.objectType != SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT)
        return;
    const uint32_t objectId = record.data;
    if (record.eventId == EVENT_OBJECT_ADDED) {
        // The id only waits here; the object is identified when its in-range reply arrives.
        if (objectId > userObjectId.load())
            addedObjects.push_back(objectId);
        return;
    }
    if (record.eventId != EVENT_OBJECT_REMOVED)
        return;
    std::erase(addedObjects, objectId);
    // Sent for every removed aircraft, without checking whether the program created it.
    gf_pushSimEvent({objectId, 0, 0, InboxKind::OBJECT_REMOVED, 0, 0});
}

void lf_onFrame(const SIMCONNECT_RECV_EVENT_FRAME& record)
{
    gf_flushOutbox();
    // Outside the flush: the inbox guard is never taken while holding the outbox guard here.
    gf_giveUpStalePendingCreates(std::chrono::steady_clock::now());
    // The first 29 frames only count; the 30th stores its own frame rate, which is a sample and
    // not an average.
    if (++frameCount < framesPerMeasure)
        return;
    frameCount = 0;
    frameRate = record.frameRate;
}

void lf_onUserPosition(const SIMCONNECT_RECV_SIMOBJECT_DATA& record)
{
    UserAircraftState user;
    if (!lf_readBlock(record, user))
        return;
    // Clamped before the state is stored, so readers of latestUserState get no negative altitude.
    if (user.altitude < 0)
        user.altitude = 0;
    const GeoPosition now{user.latitude, user.longitude};
    bool teleported = false;
    {
        const std::lock_guard lock(userStateGuard);
        latestUserState = user;
        // The previous position must be valid, so leaving the small area next to 0/0 is no
        // teleport. A step of exactly 10 NM does not count either.
        teleported = gf_validUserPosition(previousUserPosition.lat, previousUserPosition.lon) &&
                     gf_distanceNm(previousUserPosition, now) > teleportNm;
        previousUserPosition = now;
    }
    // Acted on after the guard is released. Unlike a loaded flight, a teleport restarts the run
    // without requesting a user stand.
    if (teleported) {
        gf_log("Teleport");
        gf_requestExit(ExitReason::RESTART, 45);
    }
    if (rtProfessional.load())
        simTimeEpoch = gf_simTimeEpoch(user);
    userObjectId = record.objectId;
}

void lf_onUserOnGround(const SIMCONNECT_RECV_SIMOBJECT_DATA& record)
{
    int64_t onGround = 0;
    const UserAircraftState user = gf_latestUserState();
    if (lf_readBlock(record, onGround) && gf_validUserPosition(user.latitude, user.longitude)) {
        // The value is written before groundInfoReceived, so a reader that sees that flag finds a
        // real ground state.
        userOnGround = onGround != 0;
        groundInfoReceived = true;
    }
    // Raised for every on-ground reply, even one that is too short or comes without a valid
    // position: the reply itself serves as the clock.
    secondTick = true;
}

void lf_onStaticCg(const SIMCONNECT_RECV_SIMOBJECT_DATA& record)
{
    // The block is copied in byte by byte, so the order and types of these fields must match the
    // data requested.
    struct {
        double cgHeight;
        double pitch;
    } block{};
    if (lf_readBlock(record, block))
        gf_pushSimEvent({record.objectId, 0, 0, InboxKind::STATIC_CG, block.cgHeight, block.pitch});
}

void lf_onSimObjectData(const SIMCONNECT_RECV_SIMOBJECT_DATA& record)
{
    // A reply with any other request id is ignored.
    if (record.requestId == REQ_STATIC_CG)
        lf_onStaticCg(record);
    else if (record.requestId == REQ_USER_TITLE)
        gf_onUserTitle(record);
    else if (record.requestId == REQ_USER_MODEL)
        gf_onUserModel(record);
    else if (record.requestId == REQ_USER_ON_GROUND)
        lf_onUserOnGround(record);
    else if (record.requestId == REQ_USER_POSITION)
        lf_onUserPosition(record);
}

// The data block of the aircraft-nearby definition.
struct NearbyBlock {
    double heightAboveGround;
    double groundAltitude;
    int64_t onGround;
    char atcId[32];
};
// 8 + 8 + 8 + 32 bytes without padding; the reply is copied straight over the struct, so its
// layout must not shift.
static_assert(sizeof(NearbyBlock) == 56);

// A new object of the program: released, frozen and reported to the engine.
void lf_onNewObject(uint32_t objectId, const NearbyBlock& block, const std::string& callsign)
{
    // The ATC id is the only link to the create. An empty one is not looked up, and an object
    // without a match is logged and left untouched.
    const auto pending = callsign.empty() ? std::nullopt : gf_takePendingCreate(callsign);
    if (!pending || pending->hexid == 0) {
        gf_logWarning(fmt::format("just created, but not by {}, oid: {}, callsign \"{}\" unknown",
                                  "Morvane", objectId, callsign));
        return;
    }
    gf_releaseAndFreeze(objectId);
    // The hexid decides the kind of event; a static aircraft reports height 0 in place of the
    // measured one.
    const bool live = pending->hexid > lastStaticHexid;
    gf_pushSimEvent({objectId, static_cast<int32_t>(pending->hexid), 0,
                     live ? InboxKind::LIVE_CREATED : InboxKind::STATIC_CREATED, 0,
                     live ? block.heightAboveGround : 0});
}

void lf_onSimObjectDataByType(const SIMCONNECT_RECV_SIMOBJECT_DATA& record)
{
    NearbyBlock block{};
    if (record.requestId != REQ_AIRCRAFT_IN_RANGE || record.objectId <= userObjectId.load() ||
        !lf_readBlock(record, block))
        return;
    // An id that fills all 32 characters has no terminator, so the length is bounded by the array.
    const std::string atcId(block.atcId, strnlen(block.atcId, sizeof block.atcId));
    const auto added = std::ranges::find(addedObjects, record.objectId);
    // The last id overwrites the found one and is then popped, which is cheap because the order of
    // addedObjects does not matter.
    if (added != addedObjects.end()) {
        *added = addedObjects.back();
        addedObjects.pop_back();
        lf_onNewObject(record.objectId, block, atcId);
        return;
    }
    // Known aircraft are reported up to and including 2500 ft, unless the ATC id is empty or ends
    // in an asterisk. The second event field carries the on-ground value here, where the created
    // events carry the hexid.
    if (block.heightAboveGround <= nearbyMaxHeightFt && !atcId.empty() && !atcId.ends_with('*'))
        gf_pushSimEvent({record.objectId, static_cast<int32_t>(block.onGround), 0,
                         InboxKind::AIRCRAFT_NEARBY, block.groundAltitude,
                         block.heightAboveGround});
}

template <class Record, class Handler>
void lf_handle(const SIMCONNECT_RECV& record, Handler handler)
{
    // A record too short for its kind is dropped without a log entry.
    if (const Record* typed = lf_as<Record>(record))
        handler(*typed);
}

} // namespace

bool gf_validUserPosition(double latitude, double longitude)
{
    // Rejects a small box with its corner at 0/0, limits included: 0.0005/0.03 is invalid,
    // 0.0005/0.06 is valid.
    return !(latitude >= 0 && latitude <= 0.0009 && longitude >= 0 && longitude <= 0.05);
}

int64_t gf_simTimeEpoch(const UserAircraftState& user)
{
    using namespace std::chrono;
    const sys_days newYear{year{static_cast<int>(user.zuluYear)} / January / 1};
    // The day of the year counts from 1, hence the minus one: day 60 of 2024 is 1 January plus 59
    // days, 29 February. With a zuluTime of 3600 the result is 1709168400.
    const sys_days day = newYear + days{user.zuluDayOfYear - 1};
    return day.time_since_epoch().count() * 86400 + user.zuluTime;
}

UserAircraftState gf_latestUserState()
{
    // The copy is made under the guard, so all its fields come from the same reply.
    const std::lock_guard lock(userStateGuard);
    return latestUserState;
}

UserAircraftState gf_userAircraft()
{
    const std::lock_guard lock(userStateGuard);
    return userAircraft;
}

void gf_storeUserAircraft(const UserAircraftState& user)
{
    const std::lock_guard lock(userStateGuard);
    userAircraft = user;
}

void gf_dispatch(SIMCONNECT_RECV* record, std::uint32_t, void*)
{
    switch (record->id) {
    case SIMCONNECT_RECV_ID_EXCEPTION:
        lf_handle<SIMCONNECT_RECV_EXCEPTION>(*record, lf_onException);
        return;
    case SIMCONNECT_RECV_ID_OPEN:
        lf_handle<SIMCONNECT_RECV_OPEN>(*record, gf_onOpen);
        return;
    case SIMCONNECT_RECV_ID_QUIT:
        // Only marks the flight as stopped; no restart or exit is requested here.
        flightRunning = false;
        return;
    case SIMCONNECT_RECV_ID_EVENT:
        lf_handle<SIMCONNECT_RECV_EVENT>(*record, lf_onEvent);
        return;
    case SIMCONNECT_RECV_ID_EVENT_FILENAME:
        // Needs no size check, since nothing is read from the record.
        lf_restartForNewFlight("New file loaded");
        return;
    case SIMCONNECT_RECV_ID_EVENT_FRAME:
        lf_handle<SIMCONNECT_RECV_EVENT_FRAME>(*record, lf_onFrame);
        return;
    case SIMCONNECT_RECV_ID_SIMOBJECT_DATA:
        lf_handle<SIMCONNECT_RECV_SIMOBJECT_DATA>(*record, lf_onSimObjectData);
        return;
    case SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE:
        lf_handle<SIMCONNECT_RECV_EVENT_OBJECT_ADDREMOVE>(*record, lf_onObjectAddedOrRemoved);
        return;
    case SIMCONNECT_RECV_ID_SIMOBJECT_DATA_BYTYPE:
        // The size is checked against the by-type record, while the handler takes it as the plain
        // object data record.
        lf_handle<SIMCONNECT_RECV_SIMOBJECT_DATA_BYTYPE>(*record, lf_onSimObjectDataByType);
        return;
    // The object id given to a create is not used: the new object is known by its ATC id.
    case SIMCONNECT_RECV_ID_ASSIGNED_OBJECT_ID:
    case 16:
    case 27:
        return;
    default:
        gf_log(fmt::format("! Unknown Dispatch dwID {}", record->id));
    }
}
