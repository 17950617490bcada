#pragma once
// Aircraft that stand for the same real flight: a ghost (the callsign followed by "_") beside
// the live aircraft of its callsign, and a static aircraft parked for a flight that now shows up
// in the live traffic.
//
// Threads: the main-loop thread.

#include <string>

#include "engine/aircraft_records.h"

// What the static-twin test knows of a new live aircraft: the aircraft, its callsign without
// the last character and whether it is on the ground.
struct NewLiveContext {
    const LiveAircraft& aircraft;
    std::string shortCallsign;
    bool onGround = false;
};

// Removes the first live aircraft not on its way out whose callsign is the callsign followed by
// "_", and blocks that ghost callsign for the rest of the traffic run.
void gf_removeGhost(const std::string& callsign);
// Whether a live aircraft not on its way out has the callsign without its last character (the
// callsign of a ghost); the callsign must not be empty.
bool gf_liveCallsignExists(const std::string& callsign);
// Whether the static aircraft in the simulator stands for the new live aircraft: the same
// registration, or the same or a coupled callsign; the reason is logged.
bool gf_isStaticTwinOfLive(const NewLiveContext& context, const StaticAircraft& parked);
