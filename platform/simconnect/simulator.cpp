/*
 * Runs a simulated world and queues what a client should hear about it. There is no timer:
 * gf_advanceSimulator works out the simulator time from the steady clock and catches up with
 * script steps, conditional steps, pending objects, the journal, frames and periodic data, in that
 * order. All of it works on one SimulatorState, which gf_startWorld fills and gf_stopWorld
 * empties. Records go through gf_queueRecord, which drops them when no live connection exists.
 * Apart from the start from the environment, the functions take no lock themselves.
 */
#include "platform/simconnect/simulator.h"

#include "platform/simconnect/scenario.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <system_error>

namespace {

// The user's aircraft keeps this id for the life of a world; gf_findObject maps
// SIMCONNECT_OBJECT_ID_USER to it.
constexpr std::uint32_t kUserObjectId = 1;
constexpr std::uint32_t kFirstOtherObjectId = 11;
constexpr std::size_t kEventsKept = 256;

template <std::size_t Size>
void lf_copyText(char (&target)[Size], std::string_view text)
{
    // Leaves room for the terminating zero; a longer text is cut.
    const std::size_t length = std::min(text.size(), Size - 1);
    std::memcpy(target, text.data(), length);
    target[length] = '\0';
}

constexpr double kEventScale = 16383; // an axis event's data at its full deflection

// Gives 100 for 16383, about 50 for 8192, and -100 for 0xFFFFC001, which is -16383 as a signed
// value. Nothing is clamped, so data beyond full deflection gives more than 100.
double lf_percent(std::uint32_t data)
{
    // The data of an axis event is a signed 32-bit value carried in the unsigned field.
    return static_cast<std::int32_t>(data) * 100.0 / kEventScale;
}

void lf_switchLight(SimulatedObject& object, std::int64_t bit, std::uint32_t data)
{
    object.lightStates = data != 0 ? (object.lightStates | bit) : (object.lightStates & ~bit);
}

struct Light {
    std::int64_t bit;
    std::string_view event; // the client event that sets it
    const char* name;       // in the journal
};

constexpr Light kLights[] = {
    {lightBits::nav, "NAV_LIGHTS_SET", "nav"},
    {lightBits::beacon, "BEACON_LIGHTS_SET", "beacon"},
    {lightBits::landing, "LANDING_LIGHTS_SET", "landing"},
    {lightBits::taxi, "TAXI_LIGHTS_SET", "taxi"},
    {lightBits::strobe, "STROBES_SET", "strobe"},
    {lightBits::logo, "LOGO_LIGHTS_SET", "logo"},
    {lightBits::cabin, "CABIN_LIGHTS_SET", "cabin"},
};

// What a client event switches on the object; events the stand-in does not model change nothing.
void lf_applyObjectEvent(SimulatedObject& object, const ObjectEvent& event)
{
    // Event names are compared exactly, case included, unlike the names of simulation variables.
    for (const Light& light : kLights)
        if (event.name == light.event)
            return lf_switchLight(object, light.bit, event.data);
    const std::string_view name = event.name;
    if (name == "ALL_LIGHTS_TOGGLE") {
        // Flips each light by itself rather than switching all to one state: with nav alone on,
        // nav goes off and the other six come on.
        for (const Light& light : kLights)
            object.lightStates ^= light.bit;
    } else if (name == "GEAR_SET") {
        object.gearDown = event.data != 0;
    } else if (name == "FLAPS_SET") {
        object.flaps = lf_percent(event.data);
    } else if (name == "SPOILERS_SET") {
        object.spoilers = lf_percent(event.data);
    } else if (name == "THROTTLE_SET") {
        object.throttle1 = object.throttle2 = lf_percent(event.data);
    } else if (name == "ENGINE_AUTO_START" || name == "ENGINE_AUTO_SHUTDOWN") {
        object.enginesRunning = name == "ENGINE_AUTO_START";
    } else if (name == "PARKING_BRAKE_SET") {
        object.parkingBrake = event.data != 0;
    }
}

// At 25 frames a second this is 40 ms. The division relies on gf_startWorld having refused a frame
// rate that is not above 0.
std::chrono::steady_clock::duration lf_frameInterval(const SimulatorSettings& settings)
{
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(1.0 / settings.frameRate));
}

// Calls makeRecord once for each event id registered under the given name, since every record must
// carry the id the client chose. With no such id nothing is queued.
void lf_queueEventFor(SimulatorState& state, std::string_view systemEvent,
                      const auto& makeRecord)
{
    if (!state.connection || !state.connection->alive)
        return;
    for (const auto& [eventId, name] : state.connection->systemEvents)
        if (name == systemEvent)
            gf_queueRecord(state, QueuedRecord(makeRecord(eventId)));
}

// Reads state.flightRunning for its data, so the flag must be changed before this is called.
void lf_queueSimEvent(SimulatorState& state)
{
    lf_queueEventFor(state, "Sim", [&](std::uint32_t eventId) {
        SIMCONNECT_RECV_EVENT event;
        event.id = SIMCONNECT_RECV_ID_EVENT;
        event.eventId = eventId;
        event.data = state.flightRunning ? 1 : 0;
        return event;
    });
}

void lf_queueAddRemove(SimulatorState& state, std::string_view systemEvent,
                       const SimulatedObject& object)
{
    lf_queueEventFor(state, systemEvent, [&](std::uint32_t eventId) {
        SIMCONNECT_RECV_EVENT_OBJECT_ADDREMOVE event;
        event.id = SIMCONNECT_RECV_ID_EVENT_OBJECT_ADDREMOVE;
        event.eventId = eventId;
        event.data = object.id;
        event.objectType = object.type;
        return event;
    });
}

nlohmann::json lf_lightNames(std::int64_t mask)
{
    nlohmann::json on = nlohmann::json::array();
    for (const Light& light : kLights)
        if (mask & light.bit)
            on.push_back(light.name);
    return on;
}

nlohmann::json lf_objectJson(const SimulatedObject& object)
{
    const AircraftPose& pose = object.pose;
    return {{"id", object.id},
            {"title", object.title},
            {"tail", object.atcId},
            {"lat", pose.latitude},
            {"lon", pose.longitude},
            {"altitude", pose.altitude},
            {"heading", pose.heading},
            {"pitch", pose.pitch},
            {"bank", pose.bank},
            {"groundSpeed", pose.groundSpeed},
            {"verticalSpeed", pose.verticalSpeed},
            {"onGround", pose.onGround},
            {"gear", object.gearDown ? "down" : "up"},
            {"flaps", object.flaps},
            {"lights", lf_lightNames(object.lightStates)},
            {"throttle", {object.throttle1, object.throttle2}},
            {"spoilers", object.spoilers},
            {"brakes", object.parkingBrake},
            {"engines", object.enginesRunning}};
}

void lf_removeByTail(SimulatorState& state, std::string_view tail)
{
    // The ids are gathered first because gf_removeObject erases from state.objects, which must not
    // happen while the loop walks it. Several aircraft sharing the tail all go.
    std::vector<std::uint32_t> ids;
    for (const auto& object : state.objects)
        if (object.id != kUserObjectId && object.atcId == tail)
            ids.push_back(object.id);
    for (const std::uint32_t id : ids)
        gf_removeObject(state, id);
}

void lf_placeAircraft(SimulatorState& state, SimulatedObject object)
{
    // The altitude given for an aircraft on the ground is replaced. With ground at 500 and a
    // static height of 4 it stands at 504.
    if (object.pose.onGround)
        object.pose.altitude = state.settings.groundAltitude + object.staticCgHeight;
    gf_placeObject(state, std::move(object));
}

void lf_applyScriptStep(SimulatorState& state, const ScriptStep& step)
{
    gf_changeUser(state, step.user);
    if (step.flightRunning)
        gf_setFlightRunning(state, *step.flightRunning);
    if (step.loadFlight)
        gf_loadFlight(state, std::nullopt);
    if (step.flightFile)
        gf_loadFlight(state, *step.flightFile);
    // Removal comes before placing, so one step can replace an aircraft with another of the same
    // tail. The other way round, the new one would be removed as well.
    if (step.removeTail)
        lf_removeByTail(state, *step.removeTail);
    if (step.place)
        lf_placeAircraft(state, *step.place);
    if (step.refuseNext)
        state.refuseNextCreates = *step.refuseNext;
    // Last, because stopping clears the objects and ends the connection that the parts above work
    // on.
    if (step.stopSimulator)
        gf_stopWorld(state);
}

bool lf_hasTail(const SimulatorState& state, std::string_view tail)
{
    return std::ranges::any_of(state.objects, [&](const SimulatedObject& object) {
        return object.id != kUserObjectId && object.atcId == tail;
    });
}

// Files are looked at every 20 ms of real time, not at every call.
bool lf_conditionHolds(const SimulatorState& state, const StepCondition& condition,
                       bool lookAtFiles)
{
    if (!condition.tail.empty() && lf_hasTail(state, condition.tail))
        return true;
    // With an error code the lookup does not throw on a file system error; the file then counts as
    // absent and is looked for again later.
    std::error_code error;
    return lookAtFiles && !condition.file.empty() && std::filesystem::exists(condition.file, error);
}

void lf_runConditionalSteps(SimulatorState& state, double now)
{
    const auto wallNow = std::chrono::steady_clock::now();
    // One decision for the whole pass, so all waiting steps see files checked in the same round.
    // Tails are checked on every call.
    const bool lookAtFiles = wallNow >= state.nextFileCheck;
    if (lookAtFiles)
        state.nextFileCheck = wallNow + std::chrono::milliseconds(20);
    for (auto& conditional : state.conditionalSteps) {
        if (conditional.done)
            continue;
        // The first moment the condition holds is kept, and the condition is not asked again: a
        // tail that disappears later does not cancel the step.
        if (!conditional.heldAt && lf_conditionHolds(state, *conditional.step.when, lookAtFiles))
            conditional.heldAt = now;
        // For a conditional step, at is a delay from that moment. Held at 12.5 with at 3, it runs
        // in the first call at 15.5 or later; with at 0 it runs in this same call.
        if (!conditional.heldAt || now < *conditional.heldAt + conditional.step.at)
            continue;
        conditional.done = true;
        lf_applyScriptStep(state, conditional.step);
        if (!state.running)
            return;
    }
}

void lf_appearPendingObjects(SimulatorState& state, double now)
{
    // Looks at the front alone, so an object due now waits behind one that appears later. The list
    // has to be in order of appearsAt for objects to appear on time.
    while (!state.pending.empty() && state.pending.front().appearsAt <= now) {
        PendingObject pending = std::move(state.pending.front());
        state.pending.erase(state.pending.begin());
        gf_writeJournal(state, "created",
                        {{"id", pending.object.id},
                         {"title", pending.object.title},
                         {"tail", pending.object.atcId}});
        SIMCONNECT_RECV_ASSIGNED_OBJECT_ID assigned;
        assigned.id = SIMCONNECT_RECV_ID_ASSIGNED_OBJECT_ID;
        assigned.requestId = pending.requestId;
        // Taken before the object is moved into the world. The client gets the ObjectAdded event
        // first, if it asked for it, and the assigned id after it.
        assigned.objectId = pending.object.id;
        gf_addObject(state, std::move(pending.object));
        gf_queueRecord(state, QueuedRecord(assigned));
    }
}

void lf_writeSnapshot(SimulatorState& state, double now)
{
    if (!state.journal.is_open() || now < state.nextSnapshot)
        return;
    nlohmann::json objects = nlohmann::json::array();
    for (const auto& object : state.objects)
        if (object.id != kUserObjectId)
            objects.push_back(lf_objectJson(object));
    // The front is the user's aircraft: gf_startWorld puts it there, others are added behind it,
    // and gf_removeObject refuses to take it out.
    gf_writeJournal(state, "snapshot",
                    {{"user", lf_objectJson(state.objects.front())},
                     {"objects", std::move(objects)}});
    // The next whole second, so the snapshots do not drift: written at 7.3, the next is due at 8.
    // Seconds missed between two calls are not made up.
    state.nextSnapshot = std::floor(now) + 1;
}

// Frames are paced in real time, whatever the length of a simulator second.
void lf_queueFrame(SimulatorState& state, Connection& connection)
{
    const auto now = std::chrono::steady_clock::now();
    if (now < connection.nextFrame)
        return;
    const auto interval = lf_frameInterval(state.settings);
    // Counted from the time the frame was due, not from now, which keeps the rate steady. With a
    // 40 ms interval, a frame due at 100 and sent at 110 is followed by one at 140; sent at 150,
    // by one at 190.
    connection.nextFrame += interval;
    // A late dispatch gets one frame, not the frames it missed.
    if (connection.nextFrame <= now)
        connection.nextFrame = now + interval;
    lf_queueEventFor(state, "Frame", [&](std::uint32_t eventId) {
        SIMCONNECT_RECV_EVENT_FRAME frame;
        frame.id = SIMCONNECT_RECV_ID_EVENT_FRAME;
        frame.eventId = eventId;
        frame.frameRate = static_cast<float>(state.settings.frameRate);
        return frame;
    });
}

void lf_queuePeriodicData(SimulatorState& state, Connection& connection, double now)
{
    auto& periodic = connection.periodic;
    for (auto request = periodic.begin(); request != periodic.end();) {
        if (now < request->nextDue) {
            ++request;
            continue;
        }
        const SimulatedObject* object = gf_findObject(state, request->objectId);
        if (!object) {
            // A request for an object that has gone is dropped quietly. The erase hands back the
            // next request, so the loop must not advance as well.
            request = periodic.erase(request);
            continue;
        }
        gf_queueObjectData(state, SIMCONNECT_RECV_ID_SIMOBJECT_DATA, request->requestId,
                           request->defineId, *object, 1, 1);
        // One simulator second after the due time, or after now if that has passed too: due at 5
        // and sent at 5.4 gives 6, sent at 7.2 gives 8.2. A late call thus sends one record, not a
        // burst.
        request->nextDue += 1;
        if (request->nextDue <= now)
            request->nextDue = now + 1;
        ++request;
    }
}

void lf_startFromEnvironment(SimulatorState& state)
{
    const char* scenario = std::getenv("MORVANE_SIMULATOR");
    // Without a scenario the world stays stopped until something else starts it.
    if (!scenario || !*scenario)
        return;
    // Errors end here. An exception leaving std::call_once would not count as done, and the next
    // gf_simulatorState call would try the start again.
    try {
        const SimulatorSettings settings = gf_readScenario(scenario);
        std::lock_guard lock(state.mutex);
        gf_startWorld(state, settings);
    } catch (const std::exception& error) {
        std::cerr << "MORVANE_SIMULATOR: " << error.what() << "\n";
    }
}

} // namespace

// The first call also starts the world if the environment names a scenario; threads arriving
// meanwhile wait in std::call_once until that has finished. The start locks state.mutex, so it
// must not run under a lock the same thread already holds.
SimulatorState& gf_simulatorState()
{
    static SimulatorState state;
    static std::once_flag started;
    std::call_once(started, [] { lf_startFromEnvironment(state); });
    return state;
}

void gf_startWorld(SimulatorState& state, const SimulatorSettings& settings)
{
    // Checked before anything changes, so bad settings leave a running world as it was.
    // gf_simulatorNow divides by secondMs and lf_frameInterval by frameRate; the negated
    // comparison also refuses a NaN frame rate.
    if (settings.secondMs <= 0 || !(settings.frameRate > 0))
        throw std::invalid_argument("secondMs and frameRate must be above 0");
    // Must come before the settings and the journal are replaced, so that the old world's last
    // line goes to its own journal with its own time.
    if (state.running)
        gf_stopWorld(state);
    // A fresh world has seen no call, and no injected failure waits in it.
    state.calls.clear();
    state.failures.clear();
    state.settings = settings;
    auto& script = state.settings.script;
    state.conditionalSteps.clear();
    // Steps with a condition move to a list of their own and leave the script, since their at is a
    // delay and has no place in the script's time order.
    for (const auto& step : script)
        if (step.when)
            state.conditionalSteps.push_back({step, std::nullopt, false});
    std::erase_if(script, [](const ScriptStep& step) { return step.when.has_value(); });
    // gf_advanceSimulator stops at the first step that is not due, so the script must be sorted.
    // The stable sort keeps steps of equal time in the order the scenario gave.
    std::stable_sort(script.begin(), script.end(),
                     [](const ScriptStep& a, const ScriptStep& b) { return a.at < b.at; });
    if (!settings.journal.empty()) {
        // Appends, so lines of earlier worlds in the same journal stay. If it cannot be opened,
        // the throw comes before running is set and the world remains stopped.
        state.journal.open(settings.journal, std::ios::app);
        if (!state.journal)
            throw std::runtime_error("cannot open the journal " + settings.journal.string());
    }
    state.running = true;
    state.flightRunning = settings.flightRunning;
    state.anchor = std::chrono::steady_clock::now();
    state.secondsAtAnchor = 0;
    // Simulator UTC begins at the computer's present time and from there advances with simulator
    // seconds.
    state.zuluAtStart = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    SimulatedObject user;
    user.id = kUserObjectId;
    user.title = settings.userTitle;
    user.model = settings.userModel;
    user.pose = settings.user;
    state.objects = {std::move(user)};
    state.pending.clear();
    // Ids begin again in each world, so an id from a previous world can name a different object.
    state.nextObjectId = kFirstOtherObjectId;
    state.nextScriptStep = 0;
    state.nextSnapshot = 0;
    state.refuseNextCreates = 0;
}

void gf_stopWorld(SimulatorState& state)
{
    if (state.connection && state.connection->alive) {
        SIMCONNECT_RECV_QUIT quit;
        quit.id = SIMCONNECT_RECV_ID_QUIT;
        // Queued while the connection still counts as alive, because gf_queueRecord drops records
        // for a dead one. The connection itself is kept, with the records waiting in it.
        gf_queueRecord(state, QueuedRecord(quit));
        state.connection->alive = false;
    }
    // Every object goes with the simulator: the journal's last line says so.
    gf_writeJournal(state, "stopped");
    // After the journal line, since gf_simulatorNow gives 0 once running is false and the line
    // would lose its time.
    state.running = false;
    state.flightRunning = false;
    state.objects.clear();
    state.pending.clear();
    state.journal.close();
}

double gf_simulatorNow(const SimulatorState& state)
{
    if (!state.running)
        return 0;
    const std::chrono::duration<double, std::milli> elapsed =
        std::chrono::steady_clock::now() - state.anchor;
    // secondMs is the real length of a simulator second in milliseconds: at 100, 2500 ms of real
    // time are 25 simulator seconds.
    return state.secondsAtAnchor + elapsed.count() / state.settings.secondMs;
}

// Brings the world up to the present; nothing scripted or periodic happens between calls. A long
// gap is caught up in one call, with the overdue script steps run in order.
void gf_advanceSimulator(SimulatorState& state)
{
    if (!state.running)
        return;
    // Read once, so that steps, objects and data in this call agree on what is due.
    const double now = gf_simulatorNow(state);
    const auto& script = state.settings.script;
    while (state.nextScriptStep < script.size() && script[state.nextScriptStep].at <= now) {
        // The index moves on before the step is applied, so a step is not run twice.
        lf_applyScriptStep(state, script[state.nextScriptStep++]);
        // A stop empties the objects, and a further step would look for a user's aircraft that is
        // no longer there.
        if (!state.running)
            return;
    }
    lf_runConditionalSteps(state, now);
    if (!state.running)
        return;
    lf_appearPendingObjects(state, now);
    lf_writeSnapshot(state, now);
    // A paused flight holds back frames and periodic data, while the script, appearing objects and
    // the journal carry on.
    if (!state.connection || !state.connection->alive || !state.flightRunning)
        return;
    lf_queueFrame(state, *state.connection);
    lf_queuePeriodicData(state, *state.connection, now);
}

SimulatedObject* gf_findObject(SimulatorState& state, std::uint32_t objectId)
{
    const std::uint32_t id = objectId == SIMCONNECT_OBJECT_ID_USER ? kUserObjectId : objectId;
    const auto found = std::ranges::find(state.objects, id, &SimulatedObject::id);
    // Points into state.objects, so look the object up again after objects have been added or
    // removed.
    return found == state.objects.end() ? nullptr : &*found;
}

WorldValues gf_worldValues(const SimulatorState& state)
{
    // Whole seconds only: at simulator time 12.9, UTC stands 12 seconds after the start.
    return {state.settings.groundAltitude,
            state.zuluAtStart + static_cast<std::int64_t>(gf_simulatorNow(state))};
}

void gf_setFlightRunning(SimulatorState& state, bool running)
{
    // Setting the flag to what it already is sends no Sim event.
    if (state.flightRunning == running)
        return;
    state.flightRunning = running;
    lf_queueSimEvent(state);
}

void gf_changeUser(SimulatorState& state, const UserChange& change)
{
    // Dereferenced without a test: the user's aircraft exists from gf_startWorld to gf_stopWorld,
    // and this must be called within that time.
    SimulatedObject& user = *gf_findObject(state, SIMCONNECT_OBJECT_ID_USER);
    gf_applyUserChange(change, user.pose, user.title, user.model);
}

void gf_loadFlight(SimulatorState& state, std::optional<std::string_view> fileName)
{
    // Without a file name the client gets a plain event record; with one, the record type that
    // carries the name. A receiver has to tell them apart by the record's id.
    if (!fileName) {
        lf_queueEventFor(state, "FlightLoaded", [](std::uint32_t eventId) {
            SIMCONNECT_RECV_EVENT event;
            event.id = SIMCONNECT_RECV_ID_EVENT;
            event.eventId = eventId;
            return event;
        });
        return;
    }
    lf_queueEventFor(state, "FlightLoaded", [&](std::uint32_t eventId) {
        SIMCONNECT_RECV_EVENT_FILENAME event;
        event.id = SIMCONNECT_RECV_ID_EVENT_FILENAME;
        event.eventId = eventId;
        lf_copyText(event.fileName, *fileName);
        return event;
    });
}

void gf_addObject(SimulatorState& state, SimulatedObject object)
{
    // Queued first, because the object is moved away on the next line. Its id and type must be set
    // by now.
    lf_queueAddRemove(state, "ObjectAdded", object);
    state.objects.push_back(std::move(object));
}

std::uint32_t gf_placeObject(SimulatorState& state, SimulatedObject object)
{
    // Replaces whatever id the caller's object had; ids are handed out upwards and not used again
    // within a world.
    object.id = state.nextObjectId++;
    gf_writeJournal(state, "placed",
                    {{"id", object.id}, {"title", object.title}, {"tail", object.atcId}});
    gf_addObject(state, std::move(object));
    return state.objects.back().id;
}

void gf_removeObject(SimulatorState& state, std::uint32_t objectId)
{
    const auto found = std::ranges::find(state.objects, objectId, &SimulatedObject::id);
    // The user's aircraft stays even when asked for by its id. An unknown id does nothing, so
    // removing an object twice is harmless and sends one event.
    if (found == state.objects.end() || objectId == kUserObjectId)
        return;
    // Moved out before the erase, so that the ObjectRemoved event can still tell its id and type.
    const SimulatedObject removed = std::move(*found);
    state.objects.erase(found);
    gf_writeJournal(state, "removed", {{"id", objectId}});
    lf_queueAddRemove(state, "ObjectRemoved", removed);
}

SimConnectHandle gf_openConnection(SimulatorState& state)
{
    // One connection at a time: a new one takes the place of the one before.
    state.connection.emplace();
    // The count goes on across connections and worlds, so the handle of a replaced connection does
    // not match the new one.
    state.connection->handle = ++state.lastHandle;
    state.connection->nextFrame = std::chrono::steady_clock::now();
    const SimulatorSettings& settings = state.settings;
    SIMCONNECT_RECV_OPEN open;
    open.id = SIMCONNECT_RECV_ID_OPEN;
    lf_copyText(open.applicationName, settings.applicationName.value_or(
                                          settings.family == "2024" ? "SunRise" : "KittyHawk"));
    open.applicationVersionMajor = settings.version[0];
    open.applicationVersionMinor = settings.version[1];
    open.applicationBuildMajor = settings.version[2];
    open.applicationBuildMinor = settings.version[3];
    gf_queueRecord(state, QueuedRecord(open));
    return state.connection->handle;
}

void gf_queueRecord(SimulatorState& state, QueuedRecord record)
{
    // The single way into the connection's queue; callers may queue without first asking whether a
    // client is there.
    if (state.connection && state.connection->alive)
        state.connection->records.push_back(std::move(record));
}

void gf_queueException(SimulatorState& state, std::uint32_t exception, std::uint32_t sendId,
                       std::uint32_t index)
{
    SIMCONNECT_RECV_EXCEPTION record;
    record.id = SIMCONNECT_RECV_ID_EXCEPTION;
    record.exception = exception;
    record.sendId = sendId;
    record.index = index;
    gf_queueRecord(state, QueuedRecord(record));
}

void gf_queueObjectData(SimulatorState& state, std::uint32_t recordId, std::uint32_t requestId,
                        std::uint32_t defineId, const SimulatedObject& object,
                        std::uint32_t entryNumber, std::uint32_t outOf)
{
    if (!state.connection)
        return;
    const auto definition = state.connection->definitions.find(defineId);
    // A definition the connection does not know yields no record and no exception here.
    if (definition == state.connection->definitions.end())
        return;
    const auto block = gf_dataBlock(definition->second, object, gf_worldValues(state));
    // Fills what both record types share. They are built separately below so that QueuedRecord
    // receives the full type, not just the common part.
    const auto fill = [&](SIMCONNECT_RECV_SIMOBJECT_DATA& record) {
        record.id = recordId;
        record.requestId = requestId;
        record.objectId = object.id;
        record.defineId = defineId;
        record.entryNumber = entryNumber;
        record.outOf = outOf;
        // The number of fields, not the size of the block in bytes.
        record.defineCount = static_cast<std::uint32_t>(definition->second.size());
    };
    if (recordId == SIMCONNECT_RECV_ID_SIMOBJECT_DATA_BYTYPE) {
        SIMCONNECT_RECV_SIMOBJECT_DATA_BYTYPE record;
        fill(record);
        gf_queueRecord(state, QueuedRecord(record, block));
        return;
    }
    SIMCONNECT_RECV_SIMOBJECT_DATA record;
    fill(record);
    gf_queueRecord(state, QueuedRecord(record, block));
}

void gf_writeJournal(SimulatorState& state, std::string_view type, nlohmann::json fields)
{
    if (!state.journal.is_open())
        return;
    const std::chrono::duration<double> wall = std::chrono::system_clock::now().time_since_epoch();
    nlohmann::json line = {{"t", gf_simulatorNow(state)}, {"wall", wall.count()}, {"type", type}};
    // Calls without fields bring no object and write the three common entries alone. A field named
    // t, wall or type would replace the common one.
    if (fields.is_object())
        line.update(fields);
    // Flushed line by line, so someone reading the file while the world runs sees each entry at
    // once.
    state.journal << line.dump() << '\n' << std::flush;
}

void gf_recordObjectEvent(SimulatedObject& object, ObjectEvent event)
{
    // Applied before the event is moved into the list. Events that change nothing on the object
    // are recorded too.
    lf_applyObjectEvent(object, event);
    // Makes room by dropping the oldest: with 256 kept, the 257th event pushes out the first.
    if (object.events.size() >= kEventsKept)
        object.events.erase(object.events.begin());
    object.events.push_back(std::move(event));
}
