#pragma once
// The scene of the engine tests: a small database, empty engine lists, no simulator (its
// requests stopped, so the tick asks nothing of it), the log open in a temporary working folder,
// and traffic records as the traffic reader makes them.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/aircraft_records.h"
#include "feed/traffic_record.h"
#include "simlink/sim_outbox.h"
#include "tests/support/test_support.h"

namespace engine_test {

// An airborne A320 report of DLH4AB at 12,000 ft, 250 kt, heading 90, report time 1000 s.
TrafficRecord gf_airborneRecord(uint32_t hexid = 0x484000);
// The same aircraft standing on the ground.
TrafficRecord gf_groundRecord(uint32_t hexid = 0x484000);

// A live aircraft made from the record (as the intake makes it), in the given state.
LiveAircraft gf_liveAircraft(TrafficRecord record, SimObjectState state = SimObjectState::NONE,
                             uint32_t objectId = 0);
// A static aircraft with that callsign and number, in the given state.
StaticAircraft gf_staticAircraft(const std::string& callsign, uint32_t hexid,
                                 SimObjectState state = SimObjectState::NONE,
                                 uint32_t objectId = 0);
// A creation request of that callsign and hex id.
CreateRequest gf_createRequest(const std::string& callsign, uint32_t hexid);

// The client events queued in the outbox, and the removals and creations handed to it.
std::vector<ClientEventRecord> gf_outboxEvents();
std::vector<uint32_t> gf_outboxRemovals();
std::vector<CreateRequest> gf_outboxCreates();
// Empties every outbox list.
void gf_clearOutbox();

// Runs traffic ticks until g_trafficTick reaches the tick.
void gf_tickUntil(int32_t tick);

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Queues the record as the traffic reader does.
    static void queue(TrafficRecord record);
    // Log lines that hold the text.
    std::vector<std::string> logLinesWith(const std::string& text) const;

    testing_support::ProgramFolders folders;
};

} // namespace engine_test
