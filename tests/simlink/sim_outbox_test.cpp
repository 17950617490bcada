// The outbox and inbox of the simulator thread against the in-process simulator stand-in.

#include "simlink/received_data.h"
#include "simlink/sim_client.h"
#include "simlink/sim_definitions.h"
#include "simlink/sim_inbox.h"
#include "simlink/sim_outbox.h"

#include "foundation/log.h"
#include "foundation/wait_scale.h"
#include "foundation/window_state.h"
#include "platform/simconnect/simulator_control.h"
#include "shell/exit_restart.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using testing_support::readLines;
using testing_support::waitFor;

// The same number reads 4734976 in decimal, which is how the log line in the give-up test below
// spells it.
constexpr uint32_t liveHexid = 0x484000;

// Copies the records under the inbox guard, so a test can walk its copy while the simulator thread
// goes on adding to the original.
std::vector<InboxRecord> lf_inbox()
{
    const std::lock_guard lock(simInbox.guard);
    return simInbox.records;
}

// Keeps the order of the inbox, so element 0 of the result is the oldest record of that kind. Each
// call takes a new copy, which lets waitFor poll it.
std::vector<InboxRecord> lf_inboxOf(InboxKind kind)
{
    std::vector<InboxRecord> found;
    std::ranges::copy_if(lf_inbox(), std::back_inserter(found),
                         [kind](const InboxRecord& record) { return record.kind == kind; });
    return found;
}

bool lf_inboxHas(InboxKind kind, uint32_t objectId)
{
    // The copy needs a name: std::ranges::find on a temporary vector returns
    // std::ranges::dangling, which cannot be compared with end().
    const auto records = lf_inboxOf(kind);
    return std::ranges::find(records, objectId, &InboxRecord::objectId) != records.end();
}

// Another aircraft on the ground beside the user.
uint32_t lf_placeAircraft(std::string_view title)
{
    SimulatedObject object;
    object.title = title;
    // The first three characters of the title make the id, so "Other" becomes "PH-Oth".
    object.atcId = "PH-" + std::string(title.substr(0, 3));
    object.pose.latitude = 52.309;
    object.pose.longitude = 4.764;
    return gf_simulatorPlaceObject(object);
}

std::vector<CallRecord> lf_callsNamed(std::string_view name)
{
    std::vector<CallRecord> found;
    std::ranges::copy_if(gf_simulatorCalls(), std::back_inserter(found),
                         [name](const CallRecord& call) { return call.name == name; });
    return found;
}

// Each test runs the real simulator thread against a simulator started in this process. A test
// queues work in the outbox, waits with waitFor until the thread has acted, then checks the inbox,
// the calls the simulator recorded or the log. Nothing happens in step with the test, so every
// effect has to be waited for before it is checked.
class SimOutboxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The restart these tests cause counts down at a twentieth of the real seconds.
        gf_setWaitScale(0.05);
        gf_openLog();
        SimulatorSettings settings;
        settings.secondMs = 50;
        settings.frameRate = 100;
        // The user aircraft stands on this same altitude, and the create test subtracts it again
        // to get a height above ground.
        settings.groundAltitude = -11;
        settings.user.latitude = 52.3086;
        settings.user.longitude = 4.7639;
        settings.user.altitude = -11;
        gf_simulatorStart(settings);
        gf_startSimThread();
        // A test may queue requests as soon as it starts, so the connection has to stand first. If
        // it does not come, the failed assertion skips the test body, but TearDown still runs.
        ASSERT_TRUE(waitFor([] { return windowState.simConnected.load(); }));
    }
    void TearDown() override
    {
        // The order matters: first the thread that talks to the simulator, then the exit worker a
        // test may have caused, then the simulator itself. The log closes last because the earlier
        // steps can still write to it.
        gf_stopSimThread();
        gf_joinExitWorker();
        gf_simulatorStop();
        gf_closeLog();
    }

    // Reads the file anew on each call and counts lines equal to the whole text, so a line with a
    // clock time in front does not count.
    int logCount(std::string_view line) const
    {
        const auto lines = readLines(folders.work() / "Log.txt");
        return static_cast<int>(std::ranges::count(lines, line));
    }

    // Asks for the aircraft in range, as the traffic tick does, until the condition holds.
    static bool askAircraftInRangeUntil(const std::function<bool()>& condition)
    {
        // Every poll sends one more request and then looks at the condition, which therefore
        // mostly sees the answer to an earlier poll.
        return waitFor([&] {
            {
                // Sending under the outbox guard keeps this request out of the middle of a flush.
                // The inner block gives the guard back before the condition runs, so a condition
                // may lock it itself.
                const std::lock_guard lock(simOutbox.guard);
                SimConnect_RequestDataOnSimObjectType(simHandle.load(), REQ_AIRCRAFT_IN_RANGE,
                                                      DEF_AIRCRAFT_NEARBY, 20000,
                                                      SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT);
            }
            return condition();
        });
    }

    // The position lies about 300 metres from the user aircraft of SetUp, well inside the 20000
    // metres that askAircraftInRangeUntil asks for.
    static CreateRequest createRequest(std::string_view title, std::string callsign, uint32_t hexid)
    {
        CreateRequest request;
        request.initPosition.latitude = 52.31;
        request.initPosition.longitude = 4.76;
        request.initPosition.heading = 90;
        request.initPosition.onGround = 1;
        request.callsign = std::move(callsign);
        request.liveryTitle = title;
        request.hexid = hexid;
        return request;
    }

    // As a member it is built before SetUp and destroyed after TearDown, so the work folder
    // outlasts the open log.
    testing_support::ProgramFolders folders;
};

TEST_F(SimOutboxTest, ACreateRoundTripReleasesFreezesAndReportsTheLiveObject)
{
    gf_queueCreateRequest(createRequest("Boeing 737-800 KLM", "KLM123", liveHexid));
    ASSERT_TRUE(askAircraftInRangeUntil(
        [] { return !lf_inboxOf(InboxKind::LIVE_CREATED).empty(); }));

    // A copy of the record, so its object id stays usable while the inbox grows.
    const InboxRecord created = lf_inboxOf(InboxKind::LIVE_CREATED).at(0);
    EXPECT_EQ(created.value, static_cast<int32_t>(liveHexid));
    EXPECT_EQ(created.counter, 0);
    const auto object = gf_simulatorObject(created.objectId);
    ASSERT_TRUE(object.has_value());
    EXPECT_EQ(object->atcId, "KLM123");
    EXPECT_EQ(object->title, "Boeing 737-800 KLM");
    EXPECT_DOUBLE_EQ(created.b, object->pose.altitude - (-11)) << "its height above ground";
    EXPECT_TRUE(object->released);
    // Waiting for three or more, not exactly three, lets a surplus event reach the comparison
    // below and fail it. That comparison also fixes the order of the events.
    ASSERT_TRUE(waitFor([&] { return gf_simulatorObject(created.objectId)->events.size() >= 3; }));
    const std::vector<ObjectEvent> freeze{{"FREEZE_LATITUDE_LONGITUDE_SET", 1},
                                          {"FREEZE_ALTITUDE_SET", 1},
                                          {"FREEZE_ATTITUDE_SET", 1}};
    EXPECT_EQ(gf_simulatorObject(created.objectId)->events, freeze);

    // Once identified it is reported like any aircraft around the user, never before.
    ASSERT_TRUE(askAircraftInRangeUntil(
        [&] { return lf_inboxHas(InboxKind::AIRCRAFT_NEARBY, created.objectId); }));
    // One snapshot is searched from its start, so the first record with this object id shows which
    // kind came first.
    const auto inbox = lf_inbox();
    const auto first = std::ranges::find_if(inbox, [&](const InboxRecord& record) {
        return record.objectId == created.objectId;
    });
    ASSERT_NE(first, inbox.end());
    EXPECT_EQ(first->kind, InboxKind::LIVE_CREATED);
}

TEST_F(SimOutboxTest, ARefusedTitleIsACreateFailedWithItsHexid)
{
    // The refusal has to be in place before the request is queued, or the simulator thread could
    // get the create through first.
    gf_simulatorRefuseTitle("Unknown Livery");
    gf_queueCreateRequest(createRequest("Unknown Livery", "DLH4", liveHexid + 1));
    ASSERT_TRUE(waitFor([] { return !lf_inboxOf(InboxKind::CREATE_FAILED).empty(); }));
    const InboxRecord failed = lf_inboxOf(InboxKind::CREATE_FAILED).at(0);
    EXPECT_EQ(failed.value, static_cast<int32_t>(liveHexid + 1));
    EXPECT_EQ(failed.objectId, 0U);
    EXPECT_EQ(requestErrorCount.load(), 0) << "an exception record is no failed request";
}

TEST_F(SimOutboxTest, TheThirdFailedRequestStopsTheSendingAndAsksForARestart)
{
    const uint32_t object = lf_placeAircraft("Other");
    // One more failure is armed than the three removals use up, so none of them can succeed.
    gf_simulatorFailNext("SimConnect_AIRemoveObject", 4);
    for (int removal = 0; removal < 2; ++removal)
        gf_queueRemove(object);
    // The first two failures are waited for before the third is queued. Otherwise the check that
    // two failures do not yet ask for an exit could come too late.
    ASSERT_TRUE(waitFor([] { return requestErrorCount.load() == 2; }));
    EXPECT_FALSE(exitRequested.load());

    gf_queueRemove(object);
    ASSERT_TRUE(waitFor([] { return exitRequested.load(); }));
    EXPECT_EQ(exitReason.load(), ExitReason::RESTART);
    EXPECT_TRUE(simRequestsStopped.load());
    EXPECT_EQ(logCount("SimConnect request error 3, see Log.txt"), 1);
    const auto lines = readLines(folders.work() / "Log.txt");
    const std::string failure =
        fmt::format("!Simconnect call to remove AI ac from sim failed, id {}?", object);
    // The clock text differs from line to line, so the end is compared, and the greater length
    // proves that something stands before it.
    EXPECT_EQ(std::ranges::count_if(lines, [&](const std::string& line) {
                  return line.ends_with(failure) && line.size() > failure.size();
              }),
              3)
        << "each after the clock text";

    // A later failure before the restart resets the count repeats the message; the restart is
    // already asked for.
    gf_countRequestError();
    EXPECT_EQ(logCount("SimConnect request error 4, see Log.txt"), 1);
    // Joining lets the exit worker finish its countdown, so the count of exit lines is final. One
    // line shows that the fourth error started no second restart.
    gf_joinExitWorker();
    EXPECT_EQ(logCount("Exiting: RESTART"), 1);
}

TEST_F(SimOutboxTest, PositionsAndFlapsAreSentAtTheFrame)
{
    const uint32_t object = lf_placeAircraft("Other");
    PositionRecord position{52.4, 4.8, 0, 0, 1.5, 1200, 0, 140, object};
    gf_queuePosition(position);
    gf_queuePosition({52.5, 4.9, 0, 0, 0, 0, 0, 0, 1}); // the user aircraft: never sent
    // Queued positions wait on the filling side until this call passes them to the simulator
    // thread. Of the two queued here, one may reach the simulator.
    gf_handOverPositions();
    ASSERT_TRUE(waitFor([&] { return gf_simulatorObject(object)->pose.latitude == 52.4; }));
    EXPECT_DOUBLE_EQ(gf_simulatorObject(object)->pose.altitude, 1200);
    const auto moves = lf_callsNamed("SimConnect_SetDataOnSimObject");
    // Exactly one call proves that the record with object id 1 was left out, not merely sent later
    // in the list.
    ASSERT_EQ(moves.size(), 1U);
    EXPECT_EQ(moves[0].numbers.at(0), DEF_AI_POSITION);
    EXPECT_EQ(moves[0].numbers.at(1), object);

    gf_queueClientEvent(object, FLAPS_SET, 2);
    // The flaps event goes out between two releases of control, so the second release is the last
    // of the three calls. Once it is recorded, the whole sequence can be compared.
    ASSERT_TRUE(
        waitFor([] { return lf_callsNamed("SimConnect_AIReleaseControl").size() == 2; }));
    std::vector<std::string> around;
    for (const auto& call : gf_simulatorCalls())
        if (call.name == "SimConnect_AIReleaseControl" || call.name == "SimConnect_TransmitClientEvent")
            around.push_back(call.name);
    EXPECT_EQ(around, (std::vector<std::string>{"SimConnect_AIReleaseControl",
                                                "SimConnect_TransmitClientEvent",
                                                "SimConnect_AIReleaseControl"}));
    EXPECT_EQ(gf_simulatorObject(object)->events.back(), (ObjectEvent{"FLAPS_SET", 2}));
}

TEST_F(SimOutboxTest, ARemovedObjectLeavesTheAddedObjects)
{
    const uint32_t kept = lf_placeAircraft("Kept");
    const uint32_t removed = lf_placeAircraft("Removed");
    gf_simulatorRemoveObject(removed);
    ASSERT_TRUE(waitFor([] { return !lf_inboxOf(InboxKind::OBJECT_REMOVED).empty(); }));
    EXPECT_EQ(lf_inboxOf(InboxKind::OBJECT_REMOVED).at(0).objectId, removed);
    // With the thread stopped the vector can be read without a lock. TearDown calls the stop
    // again, so it has to bear a second call.
    gf_stopSimThread(); // addedObjects is the simulator thread's
    EXPECT_EQ(addedObjects, std::vector<uint32_t>{kept});
}

// Runs without simulator or thread, so pendingCreates can be filled and read directly from the
// test.
TEST(PendingCreates, OneNeverSeenIsGivenUpAfterItsLifetime)
{
    testing_support::ProgramFolders folders;
    gf_openLog();
    const auto now = std::chrono::steady_clock::now();
    // Measured from the same now, the entries are one second over, one second under and one second
    // over the lifetime. The first and third are given up and the second stays.
    pendingCreates = {{7, liveHexid, "KLM1", now - pendingCreateLifetime - 1s},
                      {8, liveHexid + 1, "KLM2", now - pendingCreateLifetime + 1s},
                      {9, 0, "NOHEX", now - pendingCreateLifetime - 1s}};
    gf_giveUpStalePendingCreates(now);
    ASSERT_EQ(pendingCreates.size(), 1U);
    EXPECT_EQ(pendingCreates[0].callsign, "KLM2");
    const auto failed = lf_inboxOf(InboxKind::CREATE_FAILED);
    // Two creates were given up but one record is expected: the entry with hexid 0 is dropped
    // without a CREATE_FAILED.
    ASSERT_EQ(failed.size(), 1U);
    EXPECT_EQ(failed[0].value, static_cast<int32_t>(liveHexid));
    gf_closeLog();
    const auto lines = readLines(folders.work() / "Log.txt");
    EXPECT_NE(std::ranges::find(lines, "! Create of KLM1 (hexid 4734976) given up: its object never appeared"),
              lines.end());
}

TEST_F(SimOutboxTest, ABusyFrameSendsNothingAndTheNextFreeFrameSendsAll)
{
    const uint32_t object = lf_placeAircraft("Other");
    {
        // The test itself plays the busy flush by holding the guard, and so it puts the entries
        // straight into the lists.
        const std::lock_guard lock(simOutbox.guard);
        simOutbox.clientEvents.push_back({object, NAV_LIGHTS_SET, 1});
        simOutbox.removals.push_back(object);
        const double start = gf_simulatorSeconds();
        // Two simulator seconds pass with the guard held. Frames go by in that time, so an empty
        // call list means they skipped the outbox.
        ASSERT_TRUE(waitFor([start] { return gf_simulatorSeconds() > start + 2; }));
        EXPECT_TRUE(lf_callsNamed("SimConnect_AIRemoveObject").empty());
    }
    ASSERT_TRUE(waitFor([] { return !lf_callsNamed("SimConnect_AIRemoveObject").empty(); }));
    // The wait was for the removal alone, so this also requires the event to be sent no later than
    // the removal.
    EXPECT_EQ(lf_callsNamed("SimConnect_TransmitClientEvent").size(), 1U);
}

TEST_F(SimOutboxTest, StoppedRequestsAreDroppedUnsent)
{
    // Set before anything is queued, or a frame in between could still send the removal.
    simRequestsStopped = true;
    gf_queueRemove(lf_placeAircraft("Other"));
    gf_requestUserPosition();
    // An emptied list shows that the thread has taken the removal, so the missing call below means
    // dropped and not merely late.
    ASSERT_TRUE(waitFor([] {
        const std::lock_guard lock(simOutbox.guard);
        return simOutbox.removals.empty();
    }));
    EXPECT_TRUE(lf_callsNamed("SimConnect_AIRemoveObject").empty());
    // The first number of this call is the request id. Counting by it leaves out requests made for
    // other data.
    EXPECT_EQ(std::ranges::count(lf_callsNamed("SimConnect_RequestDataOnSimObject"),
                                 static_cast<double>(REQ_USER_POSITION),
                                 [](const CallRecord& call) { return call.numbers.at(0); }),
              0);
}

// Holds the outbox guard on a thread of its own until released, as a flush in progress.
class GuardHolder {
public:
    // Returns once the thread really holds the guard, so code after the declaration can rely on
    // the outbox being busy.
    GuardHolder()
        : thread_([this] {
              const std::lock_guard lock(simOutbox.guard);
              held_ = true;
              held_.notify_all();
              // Sleeps as long as the flag is false. The guard is unlocked when the lambda
              // returns.
              release_.wait(false);
          })
    {
        held_.wait(false);
    }
    // The flag must be set before the members are destroyed, because the jthread joins there and
    // would otherwise wait forever. After an earlier release() this second one changes nothing.
    ~GuardHolder() { release(); }
    void release()
    {
        // The value is stored before the notify, since a woken waiter looks at it again and goes
        // back to sleep if it is unchanged.
        release_ = true;
        release_.notify_all();
    }

private:
    std::atomic<bool> held_{false};
    std::atomic<bool> release_{false};
    // Declared last so that both flags exist before the thread starts, and so that it is joined
    // before they are destroyed.
    std::jthread thread_;
};

// The two position lists swap roles, and filling ^ 1 is the index of the other one: 0 gives 1 and
// 1 gives 0. It locks the guard, so calling it while a GuardHolder still holds on would block.
std::size_t lf_sendingPositions()
{
    const std::lock_guard lock(simOutbox.guard);
    return simOutbox.positions[simOutbox.filling ^ 1].size();
}

TEST(PositionHandOver, ABusyFlushDropsTheTickAtFiftyFramesOrLessAndIsWaitedForAbove)
{
    frameRate = 45;
    {
        GuardHolder flush;
        // Queuing works although another thread holds the guard; the hand-over is the step that
        // needs it.
        gf_queuePosition({.latitude = 1, .objectId = 5});
        gf_handOverPositions(); // returns at once
    }
    EXPECT_EQ(lf_sendingPositions(), 0U);
    EXPECT_TRUE(simOutbox.positions[simOutbox.filling].empty()) << "the tick's positions dropped";

    frameRate = 60;
    GuardHolder flush;
    gf_queuePosition({.latitude = 2, .objectId = 5});
    std::atomic<bool> handedOver{false};
    // This thread is destroyed before flush, in reverse order of declaration, and its join needs
    // the hand-over to finish. That is why flush is released by hand below and not left to its
    // destructor.
    std::jthread engine([&] {
        gf_handOverPositions();
        handedOver = true;
    });
    EXPECT_FALSE(waitFor([&] { return handedOver.load(); }, 200ms)) << "it waits for the guard";
    flush.release();
    ASSERT_TRUE(waitFor([&] { return handedOver.load(); }));
    // One position, not two: the one dropped at 45 frames has not come back.
    EXPECT_EQ(lf_sendingPositions(), 1U);
}

} // namespace
