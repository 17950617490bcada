#include "parking/park_airport.h"

std::mutex parkAirportMutex;
ParkAirportInUse currentParkAirport;
std::atomic<bool> parkingActive{false};
