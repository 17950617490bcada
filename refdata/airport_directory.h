#pragma once
// The airport directory shipped in input/: every airport with its ICAO and IATA codes, position
// and altitude (airports_msfs.xml), and the airport names (airports_msfs_names.xml). Filled on
// the start-up worker before the simulator thread and the main loop start; read without locks.

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/geometry.h"

struct Airport {
    std::string code;       // ICAO
    std::string iata;       // may be empty
    double latitude = 0.0;  // degrees
    double longitude = 0.0; // degrees
    double altitude = 0.0;  // as the file gives it, read with single precision
};

struct AirportDirectory {
    std::vector<Airport> airports;                      // sorted by code ascending (bytes)
    std::unordered_map<std::string, std::string> names; // ICAO code -> name, first entry wins
    bool loaded = false;
};

extern AirportDirectory airportDirectory;

// Reads airports_msfs.xml once per process; later calls only answer. True when the directory
// holds an airport. A bad file raises vtm::UserErrorException 88 and leaves the list empty.
bool gf_readAirports();
// Adds the names of airports_msfs_names.xml (a file that does not load is no error); true when
// the names map holds an entry.
bool gf_readAirportNames();

// The distance (NM) from the position to the nearest stand of the airport's stand file, that
// stand's id put into the text; 100 when the airport has no readable stand file. The parking
// choice passes gf_readDestApfForClosestStand.
using ClosestStandQuery = std::function<double(const Airport& airport, const GeoPosition& position,
                                               std::string& standId)>;

// The airport the position is at: the closest within 5 NM; when another airport was the closest
// just before it in the walk (the neighbour), the one of the two whose nearest stand is nearer.
std::optional<Airport> gf_closestAirport(const GeoPosition& position,
                                         const ClosestStandQuery& closestStand);
// A copy of the entry with exactly that code (case-sensitive).
std::optional<Airport> gf_findAirport(const std::string& code);
// "EDDF (FRA)"; the code alone when the IATA code is empty; "?" for an empty code.
std::string gf_airportDisplayName(const Airport& airport);
