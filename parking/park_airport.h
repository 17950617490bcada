#pragma once
// The park airport in use: the airport near the user at which static aircraft are parked.
//
// The main-loop thread chooses, loads and leaves it; the traffic reader reads it for every
// report on the ground, so it is replaced and read whole under parkAirportMutex.

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

struct ParkAirportInUse {
    std::string icao;       // empty while none is chosen
    double latitude = 0.0;  // degrees
    double longitude = 0.0; // degrees
    double elevation = 0.0; // feet, from the airport file
    std::string iata{};     // for the window's display name; empty when the airport has none
};

extern std::mutex parkAirportMutex;
extern ParkAirportInUse currentParkAirport;

// A copy of the park airport in use, taken under its guard; none while no park airport is chosen.
std::optional<ParkAirportInUse> gf_parkAirportInUse();

// True while static parking is active at the park airport in use (its airport file is read).
extern std::atomic<bool> parkingActive;
// True while a parking calculation or renewal runs; the static parking sets and clears it.
extern std::atomic<bool> parkingBusy;
// A setting that the park airport's learned file keeps was changed while parking is active; the
// learned file is then saved when the park airport is left.
extern std::atomic<bool> parkingParametersChanged;
// The reserved stand of the park airport in use, empty when none; the static parking fills it
// on the main-loop thread, and it is replaced and read under parkAirportMutex.
extern std::string g_reservedStand;
