/*
 * Holds the loaded airport's state, both quality factors starting at -1.
 */
#include "airportdata/loaded_airport.h"

std::vector<ParkPos> g_parkStands;
ParkAirportInfo g_parkAirportInfo;
int64_t g_qualityPair = -1;
bool g_handmade = false;
int32_t g_rtTrafficWeek = 0;
