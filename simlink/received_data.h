#pragma once
// What the program does with the records the simulator sends: the dispatch callback of the
// simulator thread, and the user aircraft state it keeps from the replies.

#include <atomic>
#include <cstdint>
#include <mutex>

#include "foundation/geometry.h"
#include "platform/simconnect/simconnect.h"

// The user aircraft as the position request reports it, in the order of its data block.
struct UserAircraftState {
    double latitude = 0;            // degrees
    double longitude = 0;           // degrees
    double pitch = 0;               // radians
    double bank = 0;                // radians
    double heading = 0;             // true heading, radians
    double altitude = 0;            // feet above sea level, never negative
    double altitudeAboveGround = 0; // feet
    double groundVelocity = 0;      // knots
    int64_t zuluTime = 0;           // seconds of the UTC day
    int64_t zuluDayOfYear = 0;      // 1 for 1 January
    int64_t zuluYear = 0;
    int64_t lightStates = 0; // the simulator's light states bit mask
};
static_assert(sizeof(UserAircraftState) == 96);

// Guards latestUserState and previousUserPosition.
extern std::mutex userStateGuard;
// The last position reply; all zero (not valid) until one arrives.
extern UserAircraftState latestUserState;
// The position of the reply before, for the teleport test.
extern GeoPosition previousUserPosition;

// The simulator object of the user aircraft; only aircraft above it are AI objects.
extern std::atomic<uint32_t> userObjectId;
extern std::atomic<bool> userOnGround;
// An on-ground flag has arrived with a valid user position.
extern std::atomic<bool> groundInfoReceived;
// Set at every on-ground reply (once a simulator second); the main loop consumes it.
extern std::atomic<bool> secondTick;
// The simulator's UTC date and time, seconds since 1970, kept while RealTraffic is professional.
extern std::atomic<int64_t> simTimeEpoch;
// The user's stand is to be stored in the park airport list (by the main-loop thread).
extern std::atomic<bool> userStandRequested;
// The frame rate, measured every 30 frames.
extern std::atomic<float> frameRate;

// The simulator reports a point near 0, 0 while no flight is loaded: that is not a position.
bool gf_validUserPosition(double latitude, double longitude);

// Seconds since 1970-01-01 00:00 UTC of the user state's zulu year, day of year and time.
int64_t gf_simTimeEpoch(const UserAircraftState& user);

// A copy of latestUserState taken under its guard.
UserAircraftState gf_latestUserState();

// The user aircraft as the traffic run last copied it from latestUserState (the start of the
// run, and the traffic tick every 100 ticks); read by the RealTraffic link, the engine, the
// parking and the automatic radius. Both take userStateGuard.
UserAircraftState gf_userAircraft();
void gf_storeUserAircraft(const UserAircraftState& user);

// The dispatch callback of the simulator thread; only the record is used.
void gf_dispatch(SIMCONNECT_RECV* record, std::uint32_t size, void* context);
