#pragma once
// The flight-plan files of the live aircraft, one per AI object with a known route, in a folder
// that lives for one traffic run.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "refdata/aircraft_category.h"

// The program's data folder joined with "orig_dest"; set by gf_createFlightPlanFolder.
extern std::filesystem::path flightPlanFolder;

// Sets flightPlanFolder and creates it (and the data folder) when missing; true when it exists
// afterwards. A failure other than a missing folder raises std::filesystem::filesystem_error.
bool gf_createFlightPlanFolder();

// "{objectId}.pln".
std::string gf_flightPlanFileName(uint32_t objectId);

// Writes the plan of an aircraft of that category from origin to destination, replacing an
// existing file; false when the file cannot be opened. Origin and destination come from the
// traffic feed and are written as XML text, so they can never change the file's structure.
bool gf_writeFlightPlanFile(const std::filesystem::path& path, AircraftCategory category,
                            std::string_view origin, std::string_view destination);

// Removes flightPlanFolder with its content; true when it no longer exists. A failure is logged.
bool gf_removeFlightPlanFolder();
