#pragma once
// The records of the aircraft the program puts into the simulator. Texts are owned by the
// record; liveryTitle is a view into the livery catalogue, valid while the catalogue exists.

#include <cstdint>
#include <string_view>

#include "feed/traffic_record.h"
#include "refdata/aircraft_category.h"

// The identity of an aircraft and its per-type flight values.
struct FlightInfo : FlightTexts {
    // Takes over the eight texts and couplingSearched, leaving the source's texts empty.
    void moveTexts(FlightTexts& source);

    AircraftCategory category = AircraftCategory::LARGE;
    bool cargo = false;
    bool fsltlLivery = false;
    double halfSpan = 0.0;        // NM
    double staticCgHeight = 0.0;  // ft
    double staticPitch = 0.0;     // rad
    double rotationPitch = 0.0;   // rad, negative is nose up
    double climbPitch = 0.0;      // rad, negative is nose up
    double groundTurnRate = 0.0;  // rad per tick
    double turnRate = 0.0;        // rad per tick
    double maxClimbPerTick = 0.0; // ft
    double standEntrySpeed = 0.0; // kt
    uint32_t hexid = 0;
    int32_t flareTicks = 0;
    int32_t touchdownTicks = 0;
    int32_t rotationTicks = 0;
    int32_t climbPitchTicks = 0;
    std::string_view liveryTitle;
};
