// The static renewal run by the main loop's schedule: requested at second 1,200, its first pass
// at 1,215 locks the parking controls and collects the callsigns heard live, its second at 1,230
// takes them and renews the static aircraft, removing the one whose departure flight was heard.

#include "shell/main_loop.h"

#include "feed/traffic_queue.h"
#include "feed/traffic_reader.h"
#include "foundation/clock.h"
#include "foundation/run_control.h"
#include "parking/static_renewal.h"
#include "shell/window_requests.h"
#include "simlink/received_data.h"
#include "simlink/sim_client.h"
#include "tests/parking/parking_fixture.h"

#include <mutex>
#include <thread>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using parking_test::entry;
using testing_support::waitFor;

// Every half-hour of every weekday: the aircraft stays whenever the renewal runs.
std::vector<ParkOption> lf_alwaysThere()
{
    HalfHourSet allDay;
    for (int32_t halfHour = 0; halfHour < 48; ++halfHour)
        allDay.insert(halfHour);
    std::vector<ParkOption> entries;
    for (int32_t day = 1; day <= 7; ++day)
        entries.push_back(entry(day, day, allDay, "KLM1234", "KLM1235"));
    return entries;
}

class StaticRenewalPasses : public parking_test::ParkingTest {
protected:
    StaticRenewalPasses()
    {
        parking_test::fullParkingSettings();
        parkingActive = true;
        parking_test::loadStands(
            {parking_test::stand("S1", 52.3000, 4.7600, 20, lf_alwaysThere())});
        StaticAircraft parked = parking_test::staticAircraft("KLM1234*", 1, 1);
        parked.coupledCallsign1 = "KLM1234";
        parked.coupledCallsign2 = "KLM1235";
        parked.standPosition = {52.3000, 4.7600};
        parked.arrivalSlot = gf_nowSlot();
        g_staticAircraft.push_back(parked);
        gf_resetMainLoopState();
        exitRequested = false;
        flightRunning = true;
        loop = std::thread([] { gf_mainLoop(); });
        EXPECT_TRUE(waitFor([start = g_trafficTick.load()] { return g_trafficTick > start; }));
    }
    ~StaticRenewalPasses() override
    {
        // The exit request ends the loop; answered again as the end of a restart does.
        exitRequested = true;
        loop.join();
        exitRequested = false;
    }

    // The second ticks up to the count: the counter stands one before it, then one tick.
    static void tickTo(int32_t count)
    {
        secondCounter = count - 1;
        secondTick = true;
        ASSERT_TRUE(waitFor([count] { return secondCounter == count && !secondTick; }));
        // The pass that served the tick is over once its guard is free.
        const std::lock_guard pass(mainLoopPassMutex);
    }

    std::thread loop;
};

TEST_F(StaticRenewalPasses, TheSecondPassRemovesTheStaticWhoseDepartureWasHeard)
{
    tickTo(1200);
    EXPECT_TRUE(staticRenewalRequested);
    EXPECT_FALSE(trafficReader.collectCallsigns);
    tickTo(1215);
    EXPECT_TRUE(renewalInProgress);
    EXPECT_TRUE(parkingBusy);
    EXPECT_TRUE(trafficReader.collectCallsigns) << "the first pass collects the callsigns";
    {
        // What the traffic reader adds while it collects.
        const std::lock_guard lock(g_trafficMutex);
        trafficReader.callsignsSeen.insert("KLM1235");
    }
    tickTo(1230);
    const std::lock_guard pass(mainLoopPassMutex);
    EXPECT_FALSE(staticRenewalRequested);
    EXPECT_FALSE(renewalInProgress);
    EXPECT_FALSE(trafficReader.collectCallsigns);
    EXPECT_TRUE(g_seenCallsigns.contains("KLM1235"));
    EXPECT_EQ(g_staticAircraft.front().simState, SimObjectState::REMOVE_REQUESTED);
    EXPECT_EQ(logCount("Parking adjustments: 1 to be removed, 0 to be added"), 1);
}

TEST_F(StaticRenewalPasses, WithoutItsFlightHeardTheStaticStays)
{
    tickTo(1200);
    tickTo(1215);
    tickTo(1230);
    const std::lock_guard pass(mainLoopPassMutex);
    EXPECT_FALSE(staticRenewalRequested);
    EXPECT_EQ(g_staticAircraft.front().simState, SimObjectState::IN_SIM);
    EXPECT_EQ(g_keptStatics.size(), 1U);
    EXPECT_EQ(logCount("Parking adjustments: 0 to be removed, 0 to be added"), 1);
}

} // namespace
