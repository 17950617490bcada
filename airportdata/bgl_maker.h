#pragma once
// Making BGL files in the record layout that the add-on airport scan reads (bgl_records.h), for
// tests, fuzz seeds and the demo: the header, the section table, the subsection tables with
// their data, and airport records holding helipad and parking records, with packed positions
// and base-38 idents. Any thread; nothing shared.
//
// The readable form (gf_bglFileFromText), one item a line, blanks between the fields; empty
// lines and lines starting with '#' are skipped:
//   airport ICAO ALTITUDE_METRES
//   helipad LATITUDE LONGITUDE SIZE_METRES
//   parking PREFIX NUMBER TYPE RADIUS_METRES HEADING_DEGREES LATITUDE LONGITUDE
// Helipads and parking entries belong to the airport above them; an airport's helipads come
// before its one parking record. PREFIX is "-" for none, one of r p np ep sep sp swp wp nwp g,
// or one letter A..Z; TYPE is the parking type 0..15 (1..7 and 14 ramps, 5 cargo).

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

using BglRecordBytes = std::vector<uint8_t>;

// The code's characters as base-38 digits, shifted over the 5 low bits (0..9 as 2..11, A..Z as
// 12..37, a blank as 0). Raises std::invalid_argument for any other character.
uint32_t gf_encodeIdent(std::string_view code);
uint32_t gf_packLongitude(double longitude);
uint32_t gf_packLatitude(double latitude);

struct BglParkingEntry {
    uint8_t nameCode = 10; // "g"
    int32_t number = 1;    // 0..4095
    int32_t type = 1;      // 0..15
    float radius = 20.0F;  // metres
    float heading = 90.0F; // degrees
    double latitude = 0.0;
    double longitude = 0.0;
    int32_t airlineCodes = 0; // 4 bytes each after the entry's fields
};

// A record: its id, its size and then the body, which starts at offset 6.
BglRecordBytes gf_bglRecord(uint16_t id, const std::vector<uint8_t>& body);
BglRecordBytes gf_bglHelipadRecord(double latitude, double longitude, float size);
BglRecordBytes gf_bglParkingRecord(const std::vector<BglParkingEntry>& entries);
BglRecordBytes gf_bglAirportRecord(uint32_t ident, int32_t altitudeMillimetres,
                                   const std::vector<BglRecordBytes>& subrecords);

struct BglSection {
    uint32_t type = 3;                  // airports
    bool wideSubsectionEntries = false; // 20-byte subsection entries instead of 16
    std::vector<std::vector<BglRecordBytes>> subsections; // the records of each subsection
};

std::vector<uint8_t> gf_bglFile(const std::vector<BglSection>& sections);

// One airport section with one subsection holding the airports of the text. Raises
// std::runtime_error naming a line that cannot be read.
std::vector<uint8_t> gf_bglFileFromText(std::string_view text);
// Reads the text file and writes the BGL file (its folder made when missing). Raises
// std::runtime_error when a file cannot be read or written.
void gf_makeBglFile(const std::filesystem::path& description, const std::filesystem::path& file);
