#pragma once
// The park airport list: the airports at which static parking may take place, each with the
// stand kept free for the user's own aircraft. It is read from airports/my_park_airports.txt and
// the airport files of airports/my_thirdparty, DESTINATION is put at its front, and the file
// keeps the front entry written back: the airports the user parked at and their reserved stands.
//
// The file: one airport a line, "ICAO" or "ICAO,stand", fields trimmed, the code exactly as the
// airport directory has it. The program rewrites it sorted by bytes without repeated lines, every
// line it does not change kept as it was.
//
// Threads: main-loop thread only. The window's DESTINATION and Re-read, and the user's stand
// that the simulator thread asks to store, reach the list through requests the main loop serves.

#include <list>
#include <string>

#include "foundation/geometry.h"

struct ParkAirportEntry {
    std::string icao;          // as in the airport directory
    std::string reservedStand; // kept free for the user's aircraft; may be empty
    double latitude = 0.0;     // degrees
    double longitude = 0.0;    // degrees
    double distance = 0.0;     // NM from the user aircraft, as the park airport tick last set it
};

// The list; its front entry is the one the airborne choice looks at, whose reserved stand applies
// to the loaded airport and which the file keeps. Never the same code twice from a read.
extern std::list<ParkAirportEntry> g_parkAirports;

// Rebuilds the list from the file and the my_thirdparty folder; false when a line names an
// airport the directory does not know (the status line shows the last one), true otherwise, also
// without a file. A failing walk of the folder raises std::filesystem::filesystem_error.
bool gf_readParkAirports();
// Writes the front entry into the file (the list must not be empty). A file that cannot be
// written stays as it was.
void gf_writeParkAirports();
// Puts the airport at the front: a listed one is only moved there, a new one is inserted and
// written into the file.
void gf_setDestinationAirport(const std::string& icao, const GeoPosition& position);
// Reads the list again and, with checkReservedStand, moves the reserved stand of the loaded park
// airport to the one the file names for it. The message says what changed; false when the read
// found an unknown airport (the message then stays as it was).
bool gf_checkParkAirports(bool checkReservedStand, std::string& message);
// Every entry's distance from the user position set anew, and the list sorted nearest first
// (equal distances keep their order).
void gf_sortParkAirportsByDistance(const GeoPosition& user);
// The distance from the user position to the front entry; 10000 NM for an empty list.
double gf_firstParkAirportDistanceNm(const GeoPosition& user);
