/*
 * Holds the state that the main loop shares with the traffic reader; an empty icao is turned into
 * "none" when it is copied out.
 */
#include "parking/park_airport.h"

std::mutex parkAirportMutex;
ParkAirportInUse currentParkAirport;
std::atomic<bool> parkingActive{false};
std::atomic<bool> parkingBusy{false};
std::atomic<bool> parkingParametersChanged{false};
std::string g_reservedStand;

std::optional<ParkAirportInUse> gf_parkAirportInUse()
{
    const std::lock_guard lock(parkAirportMutex);
    if (currentParkAirport.icao.empty())
        return std::nullopt;
    return currentParkAirport;
}
