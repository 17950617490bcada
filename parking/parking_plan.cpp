#include "parking/parking_plan.h"

std::vector<ParkingPlanEntry> g_parkingPlan;
std::set<std::string, std::less<>> g_seenCallsigns;
