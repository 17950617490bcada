// The SimConnect calls, carried out by the simulator stand-in.

#include "platform/simconnect/simconnect.h"

#include "platform/simconnect/simulator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <string_view>
#include <system_error>

namespace {

// Bounds the memory of a long run: once this many calls are kept, the oldest makes room for the
// newest.
constexpr std::size_t kCallsKept = 100000;
constexpr double kEarthRadiusMetres = 6371000;
// How long a created aircraft takes to appear, in simulator seconds.
constexpr double kAppearDelay = 0.5;
// Names are compared exactly, letter case included. A subscription to another name is answered
// with an EXCEPTION record.
constexpr std::array<std::string_view, 5> kSystemEvents = {
    "Sim", "ObjectAdded", "ObjectRemoved", "FlightLoaded", "Frame"};

enum class CallKind {
    Send,  // a packet to the simulator: needs the live connection, takes a packet id
    Query, // answered by the client side: needs the live connection, takes no packet id
    Close, // also on a connection the simulator has quit
};

// A null argument becomes an empty text, because building a std::string from a null pointer is
// undefined.
std::string lf_text(const char* text)
{
    return text ? std::string(text) : std::string();
}

// Uses up one planned failure of the named call. A count of 2 fails two calls: the first lowers it
// to 1, the second to 0 and removes the entry, and the third finds no entry and goes through.
bool lf_takeFailure(SimulatorState& state, std::string_view callName)
{
    const auto failure = state.failures.find(callName);
    if (failure == state.failures.end())
        return false;
    if (--failure->second <= 0)
        state.failures.erase(failure);
    return true;
}

void lf_recordCall(SimulatorState& state, CallRecord record)
{
    if (state.calls.size() >= kCallsKept)
        state.calls.pop_front();
    state.calls.push_back(std::move(record));
}

// One call: holds the simulator's lock for its whole length, brings the world up to now first
// and records the call with its arguments and result when it ends.
class Call {
public:
    // Callers must look at sent() before doing anything else: when it is false there may be no
    // connection, and connection() would dereference nothing.
    Call(SimConnectHandle handle, std::string_view name, std::vector<double> numbers,
         std::vector<std::string> texts = {}, CallKind kind = CallKind::Send)
        : state_(gf_simulatorState()), lock_(state_.mutex),
          record_{std::string(name), std::move(numbers), std::move(texts), S_OK, 0}
    {
        gf_advanceSimulator(state_);
        const auto& connection = state_.connection;
        // The handle must belong to the present connection. After the simulator has quit, the
        // connection still exists but is not alive, and then Close alone is let through.
        const bool open = connection && connection->handle == handle &&
                          (connection->alive || kind == CallKind::Close);
        // The open test comes first, so a call on a dead or wrong handle does not use up a planned
        // failure. Either way the call gets no packet id and its record keeps 0.
        if (!open || lf_takeFailure(state_, name)) {
            record_.result = E_FAIL;
            return;
        }
        // The id is taken before the call's own work, so that an exception queued by that work can
        // name it. A Query leaves the counter alone, and so reports the packet sent before it.
        if (kind == CallKind::Send)
            record_.packetId = ++state_.connection->lastPacketId;
    }
    // Recording here covers every return path of a call and stores the final result, including one
    // set late by fail().
    ~Call() { lf_recordCall(state_, std::move(record_)); }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    bool sent() const { return record_.result == S_OK; }
    HRESULT result() const { return record_.result; }
    // For arguments refused on the client side: the caller sees the error in the return value and
    // no EXCEPTION record is queued. The packet id already taken is not given back.
    HRESULT fail(HRESULT result)
    {
        record_.result = result;
        return result;
    }
    SimulatorState& state() { return state_; }
    Connection& connection() { return *state_.connection; }
    // An EXCEPTION record for this call's packet; the call itself was sent.
    HRESULT exception(std::uint32_t exception, std::uint32_t index)
    {
        // The index counts the arguments after the handle from 1, so 2 in
        // SimConnect_SubscribeToSystemEvent means the event name. The record's result stays S_OK.
        gf_queueException(state_, exception, record_.packetId, index);
        return S_OK;
    }
    // Looks up with find, not with operator[], so that asking for an unknown id does not create an
    // empty definition. The pointer refers into the connection's map and is good while the lock is
    // held and the definition stays there.
    const std::vector<DataField>* definition(std::uint32_t defineId)
    {
        const auto found = connection().definitions.find(defineId);
        return found == connection().definitions.end() ? nullptr : &found->second;
    }
    // An object other than the user aircraft, or null.
    SimulatedObject* aiObject(std::uint32_t objectId)
    {
        // The objects found are compared, not the ids, so the user aircraft is ruled out whichever
        // id led to it.
        SimulatedObject* object = gf_findObject(state_, objectId);
        const SimulatedObject* user = gf_findObject(state_, SIMCONNECT_OBJECT_ID_USER);
        return object == user ? nullptr : object;
    }

private:
    // The order of these members matters. The lock is built from state_, and it is released after
    // the destructor's body has run, so the call is still recorded under the lock.
    SimulatorState& state_;
    std::unique_lock<std::mutex> lock_;
    CallRecord record_;
};

// Great-circle distance by the haversine formula; altitude plays no part. One degree of latitude
// on the same meridian gives 6371000 * pi / 180, about 111195 metres.
double lf_distanceMetres(const AircraftPose& a, const AircraftPose& b)
{
    constexpr double radians = std::numbers::pi / 180;
    const double dLat = (b.latitude - a.latitude) * radians;
    const double dLon = (b.longitude - a.longitude) * radians;
    const double h = std::pow(std::sin(dLat / 2), 2) + std::cos(a.latitude * radians) *
                                                           std::cos(b.latitude * radians) *
                                                           std::pow(std::sin(dLon / 2), 2);
    // Rounding can lift the root slightly above 1 for points on opposite sides of the globe. asin
    // would then give NaN, which fails every radius comparison, hence the cap.
    return 2 * kEarthRadiusMetres * std::asin(std::min(1.0, std::sqrt(h)));
}

// A double holds every 32-bit value exactly. The explicit conversion is needed because the braced
// argument lists do not allow a narrowing one.
double lf_number(std::uint32_t value)
{
    return static_cast<double>(value);
}

// Tells whether a data block of this definition sets the variable, which lets
// SimConnect_SetDataOnSimObject react to what was written.
bool lf_writes(const std::vector<DataField>& definition, SimVariable variable)
{
    return std::ranges::any_of(definition,
                               [&](const DataField& field) { return field.variable == variable; });
}

} // namespace

// Does its own locking and recording instead of using Call, which would fail for want of a
// connection.
HRESULT SimConnect_Open(SimConnectHandle* handle, const char* name, void* window,
                        std::uint32_t userEvent, void* eventHandle, std::uint32_t configIndex)
{
    SimulatorState& state = gf_simulatorState();
    std::lock_guard lock(state.mutex);
    gf_advanceSimulator(state);
    // The result starts as E_FAIL, so a simulator that is not running and a planned failure need
    // no branch of their own. Pointers are recorded as 1 or 0, for given or null.
    CallRecord record{"SimConnect_Open",
                      {window ? 1.0 : 0.0, lf_number(userEvent), eventHandle ? 1.0 : 0.0,
                       lf_number(configIndex)},
                      {lf_text(name)},
                      E_FAIL,
                      0};
    // The null handle and the running state are tested before lf_takeFailure, so a planned failure
    // is spent on an attempt that would otherwise have succeeded.
    if (!handle) {
        record.result = E_INVALIDARG;
    } else if (state.running && !lf_takeFailure(state, record.name)) {
        record.result = S_OK;
        *handle = gf_openConnection(state);
    }
    const HRESULT result = record.result;
    lf_recordCall(state, std::move(record));
    return result;
}

HRESULT SimConnect_Close(SimConnectHandle handle)
{
    Call call(handle, "SimConnect_Close", {}, {}, CallKind::Close);
    if (!call.sent())
        return call.result();
    // Drops the queued records, subscriptions, definitions, event mappings and periodic requests
    // along with the connection. The call is still recorded afterwards, because the record is kept
    // in the simulator's state and not in the connection.
    call.state().connection.reset();
    return S_OK;
}

// Does not go through Call, so a dispatch is not recorded, takes no packet id and does not use up
// planned failures.
HRESULT SimConnect_CallDispatch(SimConnectHandle handle, SimConnectDispatchProc dispatch,
                                void* context)
{
    if (!dispatch)
        return E_INVALIDARG;
    SimulatorState& state = gf_simulatorState();
    std::unique_lock lock(state.mutex);
    gf_advanceSimulator(state);
    // Whether the connection is alive is not asked, so records still queued after the simulator
    // has quit can be fetched.
    if (!state.connection || state.connection->handle != handle)
        return E_FAIL;
    // The program polls every millisecond: a dispatch with nothing queued allocates nothing.
    if (state.connection->records.empty())
        return S_OK;
    // The whole queue moves into a local one, which owns the records during delivery. The callback
    // may therefore even close the connection, and the rest of the batch is still delivered. A
    // record pointer must not be kept beyond this call, since the records go with the local queue.
    std::deque<QueuedRecord> records;
    records.swap(state.connection->records);
    lock.unlock();
    // Delivered without the lock, so that the callback may call again; what its calls cause
    // comes at the next dispatch.
    for (const auto& record : records)
        dispatch(record.record(), record.record()->size, context);
    return S_OK;
}

HRESULT SimConnect_SubscribeToSystemEvent(SimConnectHandle handle, std::uint32_t eventId,
                                          const char* systemEventName)
{
    const std::string name = lf_text(systemEventName);
    Call call(handle, "SimConnect_SubscribeToSystemEvent", {lf_number(eventId)}, {name});
    if (!call.sent())
        return call.result();
    const auto known = std::ranges::find(kSystemEvents, name);
    if (known == kSystemEvents.end())
        return call.exception(SIMCONNECT_EXCEPTION_NAME_UNRECOGNIZED, 2);
    // Subscribing again with the same id replaces the earlier event name.
    call.connection().systemEvents[eventId] = name;
    // The present state is reported at once, so the program knows whether a flight runs without
    // waiting for the next change.
    if (name == "Sim") {
        SIMCONNECT_RECV_EVENT event;
        event.id = SIMCONNECT_RECV_ID_EVENT;
        event.eventId = eventId;
        event.data = call.state().flightRunning ? 1 : 0;
        gf_queueRecord(call.state(), QueuedRecord(event));
    }
    return S_OK;
}

HRESULT SimConnect_UnsubscribeFromSystemEvent(SimConnectHandle handle, std::uint32_t eventId)
{
    // An id without a subscription is no error: the erase finds nothing and the call returns S_OK.
    Call call(handle, "SimConnect_UnsubscribeFromSystemEvent", {lf_number(eventId)});
    if (call.sent())
        call.connection().systemEvents.erase(eventId);
    return call.result();
}

HRESULT SimConnect_AddToDataDefinition(SimConnectHandle handle, std::uint32_t defineId,
                                       const char* datumName, const char* unitsName,
                                       std::uint32_t datumType, float epsilon,
                                       std::uint32_t datumId)
{
    const std::string datum = lf_text(datumName);
    const std::string units = lf_text(unitsName);
    Call call(handle, "SimConnect_AddToDataDefinition",
              {lf_number(defineId), lf_number(datumType), epsilon, lf_number(datumId)},
              {datum, units});
    if (!call.sent())
        return call.result();
    const auto variable = gf_findSimVariable(datum);
    if (!variable)
        return call.exception(SIMCONNECT_EXCEPTION_NAME_UNRECOGNIZED, 2);
    // The name is checked before the data type, so an unknown variable is reported as argument 2
    // even when the type is wrong as well; a rejected type is argument 4.
    const auto field = gf_makeDataField(*variable, units, datumType);
    if (!field)
        return call.exception(SIMCONNECT_EXCEPTION_ERROR, 4);
    // The order of these calls sets the layout of the data block: two FLOAT64 variables and a
    // STRING32 lie at bytes 0, 8 and 16. A rejected variable is not added, so those after it move
    // forward. The first accepted one creates the definition.
    call.connection().definitions[defineId].push_back(*field);
    return S_OK;
}

HRESULT SimConnect_ClearDataDefinition(SimConnectHandle handle, std::uint32_t defineId)
{
    Call call(handle, "SimConnect_ClearDataDefinition", {lf_number(defineId)});
    if (!call.sent())
        return call.result();
    call.connection().definitions.erase(defineId);
    // Periodic requests name their definition by id, so those that use the cleared one end with
    // it.
    std::erase_if(call.connection().periodic,
                  [&](const PeriodicRequest& request) { return request.defineId == defineId; });
    return S_OK;
}

HRESULT SimConnect_MapClientEventToSimEvent(SimConnectHandle handle, std::uint32_t eventId,
                                            const char* eventName)
{
    const std::string name = lf_text(eventName);
    Call call(handle, "SimConnect_MapClientEventToSimEvent", {lf_number(eventId)}, {name});
    // The name is stored without a check and a second mapping replaces the first.
    // SimConnect_TransmitClientEvent looks it up by id.
    if (call.sent())
        call.connection().clientEvents[eventId] = name;
    return call.result();
}

HRESULT SimConnect_AddClientEventToNotificationGroup(SimConnectHandle handle,
                                                     std::uint32_t groupId, std::uint32_t eventId,
                                                     bool maskable)
{
    // Has no effect beyond what Call does: the connection is checked, a packet id taken and the
    // arguments recorded. The same holds for the group priority below.
    Call call(handle, "SimConnect_AddClientEventToNotificationGroup",
              {lf_number(groupId), lf_number(eventId), maskable ? 1.0 : 0.0});
    return call.result();
}

HRESULT SimConnect_SetNotificationGroupPriority(SimConnectHandle handle, std::uint32_t groupId,
                                                std::uint32_t priority)
{
    Call call(handle, "SimConnect_SetNotificationGroupPriority",
              {lf_number(groupId), lf_number(priority)});
    return call.result();
}

HRESULT SimConnect_RequestDataOnSimObject(SimConnectHandle handle, std::uint32_t requestId,
                                          std::uint32_t defineId, std::uint32_t objectId,
                                          std::uint32_t period, std::uint32_t flags,
                                          std::uint32_t origin, std::uint32_t interval,
                                          std::uint32_t limit)
{
    Call call(handle, "SimConnect_RequestDataOnSimObject",
              {lf_number(requestId), lf_number(defineId), lf_number(objectId), lf_number(period),
               lf_number(flags), lf_number(origin), lf_number(interval), lf_number(limit)});
    if (!call.sent())
        return call.result();
    // Tested before the earlier request is removed, so an unsupported period leaves that request
    // running.
    if (period != SIMCONNECT_PERIOD_NEVER && period != SIMCONNECT_PERIOD_ONCE &&
        period != SIMCONNECT_PERIOD_SECOND)
        return call.fail(E_INVALIDARG);
    // A request takes the place of an earlier one with the same id.
    std::erase_if(call.connection().periodic,
                  [&](const PeriodicRequest& request) { return request.requestId == requestId; });
    // The removal above has done the work: this period cancels the request, and the definition and
    // object ids are not looked at. As the removal also precedes the checks below, a replacement
    // that names an unknown id still ends the old request.
    if (period == SIMCONNECT_PERIOD_NEVER)
        return S_OK;
    if (!call.definition(defineId))
        return call.exception(SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, 2);
    const SimulatedObject* object = gf_findObject(call.state(), objectId);
    if (!object)
        return call.exception(SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, 3);
    // A single reply is queued right away as entry 1 of 1, and nothing is kept for later.
    if (period == SIMCONNECT_PERIOD_ONCE) {
        gf_queueObjectData(call.state(), SIMCONNECT_RECV_ID_SIMOBJECT_DATA, requestId, defineId,
                           *object, 1, 1);
        return S_OK;
    }
    // The id of the object found is stored in place of the one passed in, along with the present
    // simulator time. No reply is queued here.
    call.connection().periodic.push_back(
        {requestId, defineId, object->id, gf_simulatorNow(call.state())});
    return S_OK;
}

HRESULT SimConnect_RequestDataOnSimObjectType(SimConnectHandle handle, std::uint32_t requestId,
                                              std::uint32_t defineId, std::uint32_t radiusMetres,
                                              std::uint32_t objectType)
{
    Call call(handle, "SimConnect_RequestDataOnSimObjectType",
              {lf_number(requestId), lf_number(defineId), lf_number(radiusMetres),
               lf_number(objectType)});
    if (!call.sent())
        return call.result();
    if (!call.definition(defineId))
        return call.exception(SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, 2);
    SimulatorState& state = call.state();
    // The radius is measured from the user aircraft's present position.
    const AircraftPose& centre = gf_findObject(state, SIMCONNECT_OBJECT_ID_USER)->pose;
    std::vector<const SimulatedObject*> found;
    for (const auto& object : state.objects)
        if (object.type == objectType && lf_distanceMetres(centre, object.pose) <= radiusMetres)
            found.push_back(&object);
    // The objects are gathered first because every reply carries the total. Three found objects
    // give entries 1, 2 and 3 out of 3; when none is found, no reply is queued and no exception
    // either, so the program must not wait for one.
    const auto outOf = static_cast<std::uint32_t>(found.size());
    for (std::uint32_t entry = 0; entry < outOf; ++entry)
        gf_queueObjectData(state, SIMCONNECT_RECV_ID_SIMOBJECT_DATA_BYTYPE, requestId, defineId,
                           *found[entry], entry + 1, outOf);
    return S_OK;
}

HRESULT SimConnect_SetDataOnSimObject(SimConnectHandle handle, std::uint32_t defineId,
                                      std::uint32_t objectId, std::uint32_t flags,
                                      std::uint32_t arrayCount, std::uint32_t unitSize,
                                      const void* data)
{
    Call call(handle, "SimConnect_SetDataOnSimObject",
              {lf_number(defineId), lf_number(objectId), lf_number(flags), lf_number(arrayCount),
               lf_number(unitSize)});
    if (!call.sent())
        return call.result();
    // An array count of 0 or 1 both mean one block. These faults return an error directly, while
    // those found further down come back as EXCEPTION records.
    if (!data || arrayCount > 1)
        return call.fail(E_INVALIDARG);
    const auto* definition = call.definition(defineId);
    if (!definition)
        return call.exception(SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, 1);
    SimulatedObject* object = gf_findObject(call.state(), objectId);
    if (!object)
        return call.exception(SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, 2);
    // A block whose size does not fit the definition is reported against unitSize, the fifth
    // argument after the handle.
    if (!gf_storeDataBlock(*definition, static_cast<const std::byte*>(data), unitSize, *object))
        return call.exception(SIMCONNECT_EXCEPTION_SIZE_MISMATCH, 5);
    // The user aircraft takes the written values as they are; the derived ones below are for AI
    // aircraft. The ground test allows one foot: with the ground at -11 and a CG height of 9, an
    // altitude of -1 is on the ground and 0 is not.
    if (!call.aiObject(objectId))
        return S_OK;
    // An AI aircraft stands on the ground when its reference point is at its CG height; with
    // no wind its ground speed is its true airspeed.
    object->pose.onGround = object->pose.altitude - call.state().settings.groundAltitude <=
                            object->staticCgHeight + 1;
    // Without an airspeed in the block, the ground speed keeps its earlier value.
    if (lf_writes(*definition, SimVariable::AirspeedTrue))
        object->pose.groundSpeed = object->pose.airspeed;
    // Blocks that set neither of these write no journal line, which keeps plain position updates
    // out of it. The line gives both throttles, although the first alone is tested.
    if (lf_writes(*definition, SimVariable::Spoilers) ||
        lf_writes(*definition, SimVariable::Throttle1))
        gf_writeJournal(call.state(), "controls",
                        {{"id", object->id},
                         {"spoilers", object->spoilers},
                         {"throttle", {object->throttle1, object->throttle2}}});
    return S_OK;
}

HRESULT SimConnect_TransmitClientEvent(SimConnectHandle handle, std::uint32_t objectId,
                                       std::uint32_t eventId, std::uint32_t data,
                                       std::uint32_t groupId, std::uint32_t flags)
{
    Call call(handle, "SimConnect_TransmitClientEvent",
              {lf_number(objectId), lf_number(eventId), lf_number(data), lf_number(groupId),
               lf_number(flags)});
    if (!call.sent())
        return call.result();
    // Unlike the AI calls below, this one accepts the user aircraft too.
    SimulatedObject* object = gf_findObject(call.state(), objectId);
    if (!object)
        return call.exception(SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, 1);
    const auto mapped = call.connection().clientEvents.find(eventId);
    if (mapped == call.connection().clientEvents.end())
        return call.exception(SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, 2);
    // The journal and the object get the event's mapped name, since the numeric id has a meaning
    // only within this connection.
    gf_writeJournal(call.state(), "event",
                    {{"id", object->id}, {"event", mapped->second}, {"data", data}});
    gf_recordObjectEvent(*object, {mapped->second, data});
    return S_OK;
}

HRESULT SimConnect_AICreateNonATCAircraft(SimConnectHandle handle, const char* containerTitle,
                                          const char* tailNumber,
                                          SIMCONNECT_DATA_INITPOSITION init,
                                          std::uint32_t requestId)
{
    const std::string title = lf_text(containerTitle);
    const std::string tail = lf_text(tailNumber);
    Call call(handle, "SimConnect_AICreateNonATCAircraft",
              {init.latitude, init.longitude, init.altitude, init.pitch, init.bank, init.heading,
               lf_number(init.onGround), lf_number(init.airspeed), lf_number(requestId)},
              {title, tail});
    if (!call.sent())
        return call.result();
    SimulatorState& state = call.state();
    // Call has just raised this counter and still holds the lock, so it is this call's own packet.
    // It ties the journal lines to the EXCEPTION record of a refusal.
    const std::uint32_t packetId = state.connection->lastPacketId;
    // Written before the refusal test, so a refused creation leaves two lines with the same
    // packet, "create" and then "refused".
    gf_writeJournal(state, "create",
                    {{"title", title},
                     {"tail", tail},
                     {"lat", init.latitude},
                     {"lon", init.longitude},
                     {"altitude", init.altitude},
                     {"heading", init.heading},
                     {"onGround", init.onGround != 0},
                     {"packet", packetId}});
    const bool refusedTitle = std::ranges::find(state.settings.refuseTitles, title) !=
                              state.settings.refuseTitles.end();
    // A title on the refusal list does not use up the count. With a count of 2, a listed title
    // leaves it at 2, and the next unlisted one is refused and lowers it to 1.
    if (refusedTitle || state.refuseNextCreates > 0) {
        if (!refusedTitle)
            --state.refuseNextCreates;
        gf_writeJournal(state, "refused", {{"title", title}, {"tail", tail}, {"packet", packetId}});
        return call.exception(SIMCONNECT_EXCEPTION_CREATE_OBJECT_FAILED, 1);
    }
    PendingObject pending;
    SimulatedObject& object = pending.object;
    // The id is fixed now, though the aircraft appears later. Refused creations return earlier and
    // use up no id.
    object.id = state.nextObjectId++;
    object.title = title;
    object.atcId = tail;
    // Values are given by position, so they must follow the order of the fields in AircraftPose.
    // The airspeed is set by name afterwards.
    object.pose = {init.latitude, init.longitude, init.altitude, init.pitch,
                   init.bank,     init.heading,   init.onGround != 0};
    object.pose.airspeed = init.airspeed;
    object.gearDown = object.pose.onGround;
    // On the ground the altitude passed in is replaced: with the ground at -11 feet and a CG
    // height of 9, the aircraft stands at -2.
    if (object.pose.onGround)
        object.pose.altitude = state.settings.groundAltitude + object.staticCgHeight;
    pending.requestId = requestId;
    // Asked for at second 100, the aircraft is due at 100.5. Until then it waits in pending, where
    // a by-type request does not find it. The move below empties pending, so object must not be
    // used after it.
    pending.appearsAt = gf_simulatorNow(state) + kAppearDelay;
    state.pending.push_back(std::move(pending));
    return S_OK;
}

HRESULT SimConnect_AIRemoveObject(SimConnectHandle handle, std::uint32_t objectId,
                                  std::uint32_t requestId)
{
    Call call(handle, "SimConnect_AIRemoveObject", {lf_number(objectId), lf_number(requestId)});
    if (!call.sent())
        return call.result();
    // The user aircraft is answered like an unknown id, so a program cannot remove it.
    if (!call.aiObject(objectId))
        return call.exception(SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, 1);
    gf_writeJournal(call.state(), "remove", {{"id", objectId}});
    gf_removeObject(call.state(), objectId);
    return S_OK;
}

HRESULT SimConnect_AIReleaseControl(SimConnectHandle handle, std::uint32_t objectId,
                                    std::uint32_t requestId)
{
    Call call(handle, "SimConnect_AIReleaseControl", {lf_number(objectId), lf_number(requestId)});
    if (!call.sent())
        return call.result();
    SimulatedObject* object = call.aiObject(objectId);
    if (!object)
        return call.exception(SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, 1);
    gf_writeJournal(call.state(), "release", {{"id", objectId}});
    // Sets a flag and nothing more: the aircraft stays in the world with its pose.
    object->released = true;
    return S_OK;
}

HRESULT SimConnect_AISetAircraftFlightPlan(SimConnectHandle handle, std::uint32_t objectId,
                                           const char* flightPlanPath, std::uint32_t requestId)
{
    const std::string path = lf_text(flightPlanPath);
    Call call(handle, "SimConnect_AISetAircraftFlightPlan",
              {lf_number(objectId), lf_number(requestId)}, {path});
    if (!call.sent())
        return call.result();
    SimulatedObject* object = call.aiObject(objectId);
    if (!object)
        return call.exception(SIMCONNECT_EXCEPTION_UNRECOGNIZED_ID, 1);
    gf_writeJournal(call.state(), "plan", {{"id", objectId}, {"path", path}});
    std::error_code error;
    // The overload with an error code returns false for a path that cannot be examined, where the
    // other would throw out of the call. A relative path is taken from the process's working
    // directory. On failure the earlier flight plan stays in place.
    if (path.empty() || !std::filesystem::is_regular_file(path, error))
        return call.exception(SIMCONNECT_EXCEPTION_LOAD_FLIGHTPLAN_FAILED, 2);
    object->flightPlan = path;
    return S_OK;
}

HRESULT SimConnect_GetLastSentPacketID(SimConnectHandle handle, std::uint32_t* packetId)
{
    // As a Query this takes no packet id itself; otherwise it would report its own number and not
    // that of the call the program asks about.
    Call call(handle, "SimConnect_GetLastSentPacketID", {}, {}, CallKind::Query);
    if (!call.sent())
        return call.result();
    if (!packetId)
        return call.fail(E_INVALIDARG);
    *packetId = call.connection().lastPacketId;
    return S_OK;
}
