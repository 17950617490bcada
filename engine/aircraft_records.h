#pragma once
// The records of the aircraft the program puts into the simulator. Texts are owned by the
// record; liveryTitle is a view into the livery catalogue, valid while the catalogue exists.

#include <cstdint>
#include <string>
#include <string_view>

#include "feed/traffic_record.h"
#include "refdata/aircraft_category.h"

// The identity of an aircraft and its per-type flight values.
struct FlightInfo : FlightTexts {
    // Takes over the eight texts and couplingSearched, leaving the source's texts empty.
    void moveTexts(FlightTexts& source);

    // The texts of log lines; a width pads with blanks on the right and never cuts.
    std::string airlineTypeText() const; // "{:3} {:4}" of airline and type
    std::string callsignText() const;    // "{:8}" of the callsign
    // callsignText, registration, airlineTypeText
    std::string shortText() const;
    // "{:3}->{:3}" of origin and destination; eight blanks when both are empty
    std::string routeText() const;
    // callsignText, registration padded to 8, routeText, airlineTypeText, one blank between
    std::string logText() const;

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
