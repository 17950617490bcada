#pragma once
// The ICAO types of the simulator's own fleet, by the base container a livery names. Read-only,
// any thread.

#include <string>
#include <unordered_map>

// Base container of an aircraft of the simulator's own fleet -> its ICAO type code.
extern const std::unordered_map<std::string, std::string> defaultAircraftTypes;
