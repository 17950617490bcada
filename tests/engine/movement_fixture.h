#pragma once
// The scene of the movement tests: one A320 in the simulator (object 7) that the test places and
// moves by hand, the user aircraft far away unless a test moves it, no park airport unless a
// test sets one, and readers of what the movement queued for the simulator.

#include <cstdint>
#include <vector>

#include "engine/aircraft_records.h"
#include "engine/traffic_engine.h"
#include "foundation/geometry.h"
#include "simlink/sim_outbox.h"
#include "tests/engine/engine_fixture.h"

namespace engine_test {

inline constexpr uint32_t movingObjectId = 7;

// A sample at the position with its ground speed and due tick; airborne at a positive altitude,
// flying toward the heading (degrees).
PositionSample gf_sample(const GeoPosition& position, double groundSpeed, int32_t dueTick,
                         double altitude = 0, double heading = 0);
// The point a distance (NM) away on a bearing (degrees).
GeoPosition gf_offset(const GeoPosition& from, double bearingDegrees, double distanceNm);
double gf_metresBetween(const GeoPosition& a, const GeoPosition& b);
// Where the aircraft's object is.
GeoPosition gf_posePosition(const LiveAircraft& aircraft);

class MovementTest : public EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The aircraft, alone in the list, in the simulator in that phase, its pose at the sample
    // (heading along it), its stream that sample alone.
    static LiveAircraft& placeAircraft(const PositionSample& first, MovementPhase phase,
                                       bool onGround);
    static LiveAircraft& aircraft() { return g_liveAircraft.front(); }
    static int32_t now();
    // Runs ticks until the engine clock reaches the tick.
    static void runUntil(int32_t tick) { gf_tickUntil(tick); }

    static void setUser(const GeoPosition& position, double altitude, double aboveGround,
                        double headingDegrees, bool onGround);
    static void setParkAirport(const GeoPosition& position, double elevation);

    // The values of the client events of that kind queued for the aircraft, oldest first.
    static std::vector<uint32_t> eventValues(uint32_t event);
    // The last light pattern queued for the aircraft, or none.
    static bool lastLights(LightSet& lights);
};

} // namespace engine_test
