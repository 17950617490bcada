#pragma once
// One parsed traffic datagram as the traffic reader hands it to the engine, and the position
// sample it carries (which the engine also plans with). Plain values; texts owned by the record.

#include <cstdint>
#include <string>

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
