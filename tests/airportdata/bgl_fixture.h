#pragma once
// BGL files for the tests of the add-on airport scan: a parking entry builder, one airport's
// file, and the airport of the reading rules (skipped radii and positions, duplicate names
// resolved by radius, a heading of 0, helipads before and after the parking record).

#include <cstdint>
#include <string>
#include <vector>

#include "airportdata/bgl_maker.h"
#include "airportdata/bgl_records.h"

namespace airport_testing {

// Near Heathrow, so every stand of the fixture has a valid position.
inline constexpr double fixtureLatitude = 51.47;
inline constexpr double fixtureLongitude = -0.45;

inline BglParkingEntry parking(uint8_t nameCode, int32_t number, float radius,
                               int32_t type = 1, float heading = 90.0F,
                               double latitude = fixtureLatitude,
                               double longitude = fixtureLongitude)
{
    BglParkingEntry entry;
    entry.nameCode = nameCode;
    entry.number = number;
    entry.type = type;
    entry.radius = radius;
    entry.heading = heading;
    entry.latitude = latitude;
    entry.longitude = longitude;
    return entry;
}

inline constexpr uint8_t gate = 10; // the name prefix "g"
inline constexpr uint8_t letterA = 12;

// A file of one airport section with one subsection holding the records.
inline std::vector<uint8_t> bglFile(const std::vector<BglRecordBytes>& records)
{
    return gf_bglFile({{bglAirportSection, false, {records}}});
}

inline BglRecordBytes airportRecord(const std::string& icao,
                                    const std::vector<BglRecordBytes>& subrecords,
                                    int32_t altitudeMillimetres = 25000)
{
    return gf_bglAirportRecord(gf_encodeIdent(icao), altitudeMillimetres, subrecords);
}

// An airport of `count` gates g1.. with radius 20 m.
inline std::vector<uint8_t> gatesFile(const std::string& icao, int32_t count)
{
    std::vector<BglParkingEntry> entries;
    for (int32_t number = 1; number <= count; ++number)
        entries.push_back(parking(gate, number, 20.0F, 1, 90.0F, fixtureLatitude + number * 1e-4));
    return bglFile({airportRecord(icao, {gf_bglParkingRecord(entries)})});
}

// The reading rules in one airport. Stands, by name: A5 (heading 0), A6 (cargo), g1 (1.1 m),
// g2 (199.9 m), g4 (15 m), g4a (20 m), g4b (30 m), g7 (latitude -0.0005), g8 (two airline
// codes), helipad1 (20 m across). Passed over: the second helipad at the same position, the
// radii 1.0 and 200, a type 13 entry, an entry at about zero, and the helipad after the parking
// record.
inline std::vector<BglParkingEntry> fixtureEntries()
{
    BglParkingEntry withAirlines = parking(gate, 8, 25.0F);
    withAirlines.airlineCodes = 2;
    return {parking(gate, 3, 1.0F),
            parking(gate, 1, 1.1F),
            parking(gate, 2, 199.9F),
            parking(gate, 9, 200.0F),
            parking(gate, 4, 20.0F),
            parking(gate, 4, 15.0F),
            parking(gate, 4, 30.0F),
            parking(gate, 10, 20.0F, 13),
            parking(letterA, 5, 20.0F, 1, 0.0F),
            parking(letterA, 6, 20.0F, 5),
            parking(gate, 11, 20.0F, 1, 90.0F, 0.0005, 0.01),
            parking(gate, 7, 20.0F, 2, 90.0F, -0.0005, 0.01),
            withAirlines};
}

inline constexpr std::size_t fixtureStandCount = 10;

inline BglRecordBytes fixtureAirport(const std::string& icao = "EGLL")
{
    return airportRecord(icao, {gf_bglHelipadRecord(fixtureLatitude, fixtureLongitude, 20.0F),
                                gf_bglHelipadRecord(fixtureLatitude, fixtureLongitude, 20.0F),
                                gf_bglParkingRecord(fixtureEntries()),
                                gf_bglHelipadRecord(fixtureLatitude + 0.01, fixtureLongitude,
                                                    20.0F)});
}

} // namespace airport_testing
