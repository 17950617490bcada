#pragma once
// The loaded park airport: the header, stands and quality read from the park airport's file (with
// its learned file laid over it), on which the static parking works until it leaves the airport.
// The chosen airport itself (code, position, elevation) is currentParkAirport
// (parking/park_airport.h).
//
// Threads: the main-loop thread owns them (the exit worker touches them only once the main loop
// has stopped); the window paints its own copies in windowState.

#include <cstdint>
#include <vector>

#include "airportdata/airport_file.h"
#include "airportdata/park_pos.h"

// The stands in file order, numbered 1..N; emptied by the caller before the file is read.
extern std::vector<ParkPos> g_parkStands;
// Emptied by the caller before the file is read.
extern ParkAirportInfo g_parkAirportInfo;
// The real quality factor in the low 32 bits, the soft one in the high 32 bits
// (airportdata/quality_factor.h).
extern int64_t g_qualityPair;
// The airport's learned file is a hand-made file that replaced the stands.
extern bool g_handmade;
// The file's RT_traffic_week parameter, 0 when absent.
extern int32_t g_rtTrafficWeek;
