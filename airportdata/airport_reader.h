#pragma once
// Reading the park airport's file into the loaded park airport (airportdata/loaded_airport.h):
// the parameters, the stands with their occupancy entries, the learned file laid over them, the
// stands' numbers and overlaps, and the quality factor, with a summary in the log and the
// window's parking statistics. Also the element readers that the learned file's overlay shares.
//
// Threads: main-loop thread. The window's statistics go into windowState and are painted by the
// window thread after the repaint request; the park airport's elevation is written under
// parkAirportMutex, the traffic filter's ground elevation and parkingActive are atomics.

#include <cstdint>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "airportdata/airport_file.h"
#include "airportdata/park_pos.h"
#include "foundation/geometry.h"

// Loads the file of the reference (airportdata/airport_lookup.h; an archive file is downloaded
// to airports/park_airport.xml first) for the park airport in use: "" on success, otherwise why
// not: "gf_readApf, no park airport set", the download's failure, "{} could not be loaded: {}",
// "{} but refused to load, copyright problem", "exception in readApf: {}" (a failure on the way,
// the user errors 65 without altitude and 94 for a repeated stand id included; what was read
// before it stays) or "no stands found" (after every other step). The caller empties the info
// and the stands before. On success parking is active at the airport.
std::string gf_readApf(const std::string& reference, ParkAirportInfo& info,
                       int64_t& qualityPair, std::vector<ParkPos>& stands);

// Appends a stand for every <parkpos> of the document's first top-level <parkpositions>, in
// order, as an airport file holds them. A repeated id throws vtm::UserErrorException 94; the
// stands before it stay in the list.
void gf_readParkPositions(const pugi::xml_node& document, std::vector<ParkPos>& stands);

// Where the entries of a stand come from: an airport file's are not learned and its tugs (a
// callsign beginning "TOW ") are left out; a learned file's are learned and keep their tugs.
enum class EntrySource { AirportFile, LearnedFile };

// One <opt> as an entry with the sequence. The airline and type come from the registration's
// database record when it has one, else from the airl and type attributes.
ParkOption gf_readParkOption(const pugi::xml_node& element, int32_t sequence, EntrySource source);
// One <parkpos> as a stand with its entries numbered from 1; not numbered itself, no flag of the
// learned file read.
ParkPos gf_readStand(const pugi::xml_node& element, EntrySource source);

// False at or just north-east of 0°/0° (0 <= latitude <= 0.0009, 0 <= longitude <= 0.05), where a
// stand without position attributes lies.
bool gf_isUsablePosition(const GeoPosition& position);
