#pragma once
// The records of the aircraft the program puts into the simulator, and of the traffic reports
// they are made from. Texts are owned by the record; liveryTitle is a view into the livery
// catalogue, valid while the catalogue exists.

#include <cstdint>
#include <string>
#include <string_view>

#include "refdata/aircraft_category.h"

// The texts at the head of FlightInfo and TrafficRecord, so texts can be moved between the two.
struct FlightTexts {
    std::string airline;
    std::string type;
    std::string origin;
    std::string destination;
    std::string callsign;
    std::string coupledCallsign1;
    std::string coupledCallsign2;
    std::string registration;
    bool couplingSearched = false;
};

// One received or planned position of a live aircraft.
struct PositionSample {
    double lat = 0.0; // degrees
    double lon = 0.0; // degrees
    double roll = 0.0; // radians, sign as the traffic parser delivers it
    bool hasRoll = false;
    double trueHeading = 0.0; // radians
    bool hasTrueHeading = false;
    double altitude = 0.0;     // feet, 0 on the ground
    double groundSpeed = 0.0;  // knots
    double heading = 0.0;      // degrees: the track, or the true heading when the track is 0
    double verticalRate = 0.0; // feet per minute
    double trueAirspeed = 0.0; // knots
    int32_t dueTick = 0;       // traffic tick at which the aircraft is to be at this sample
    bool airborne = false;
    bool stationary = false;
    bool trueHeadingGiven = false; // the report carried a true heading
};

// One parsed traffic datagram, handed from the traffic reader to the engine.
struct TrafficRecord : FlightTexts {
    PositionSample sample;
    double timestamp = 0.0; // report time, seconds since 1970 UTC
    uint32_t hexid = 0;     // the aircraft's address; always above 10000
};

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
