#pragma once
// Making a fake Community folder of AI-traffic packages, for tests, the demo and the benchmark:
// each aircraft model is a folder below the package's SimObjects/Airplanes with an aircraft.cfg
// of one [fltsim.N] section per livery and a texture folder per livery. The aircraft.cfg files
// come in the encodings the simulator's add-ons use: 8-bit, UTF-8 with a byte-order mark and
// UTF-16 in either byte order. Any thread; nothing shared.

#include <filesystem>
#include <list>
#include <string>
#include <string_view>
#include <vector>

#include "liveries/livery.h"

enum class CfgEncoding { eightBit, utf8WithBom, utf16LittleEndian, utf16BigEndian };

// One aircraft model of a package.
struct FakeAircraft {
    std::string folder; // below SimObjects/Airplanes
    std::string type;   // its icao_type_designator
    std::vector<Livery> liveries; // airline, title, registration and cargo flag of each section
    CfgEncoding encoding = CfgEncoding::eightBit;
    bool textureFolders = true; // one per livery, as the packages have them
};

// The aircraft.cfg text (UTF-8, CR LF line ends): the version and general sections, then one
// [fltsim.N] section per livery, numbered from 0.
std::string gf_aircraftCfgText(const FakeAircraft& aircraft);
// Writes the aircraft's aircraft.cfg in its encoding and one texture folder per livery into the
// package. Raises std::runtime_error when a file cannot be written.
void gf_writeFakeAircraft(const std::filesystem::path& package, const FakeAircraft& aircraft);

// The aircraft of a livery list: one model per type, in the order the types first appear, the
// encodings taken in turn.
std::vector<FakeAircraft> gf_fakeAircraftOf(const std::list<Livery>& liveries);
// Writes a package of the list's liveries (a manifest and its aircraft) into the Community
// folder, made when missing.
void gf_makeTrafficPackage(const std::filesystem::path& community, std::string_view package,
                           const std::list<Livery>& liveries);
