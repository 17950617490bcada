#pragma once
// The airport records of the simulator's BGL files, as far as the add-on airport scan needs
// them: the airports with their ICAO code and altitude, and their helipads and parking entries
// made into stands.
//
// A file is a header, a table of sections, and per section a table of subsections whose data
// are records; an airport record holds helipad and parking records. Every value is read through
// a bounded view: a field outside the structure that holds it (the file, its subsection, its
// record) raises std::out_of_range, so a truncated or hostile file ends its own reading and
// nothing else. Records are walked only inside their subsection, sub-records only inside their
// airport record and parking entries only inside their parking record.
//
// Threads: scan workers, each on its own file and its own airports; gf_hasAirportSection on the
// start-up worker's folder walk. Skipped entries are reported to the scan log.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "airportdata/park_pos.h"

// Record ids.
inline constexpr uint16_t bglAirportRecord = 0x0056;
inline constexpr uint16_t bglHelipadRecord = 0x0026;
inline constexpr uint16_t bglParkingRecord = 0x00E7;
// With the 2024 family, marks an airport whose stands this scan cannot read.
inline constexpr uint16_t bglNotRecognisedRecord = 0x0113;
inline constexpr uint32_t bglAirportSection = 3;
inline constexpr uint32_t bglHeaderSize = 0x38;

// Little-endian values of a span of bytes, each read checked against the span's end.
class BglBytes {
public:
    explicit BglBytes(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    std::size_t size() const { return bytes_.size(); }
    uint8_t u8(std::size_t offset) const;
    uint16_t u16(std::size_t offset) const;
    uint32_t u32(std::size_t offset) const;
    int32_t i32(std::size_t offset) const { return static_cast<int32_t>(u32(offset)); }
    float f32(std::size_t offset) const;
    // The bytes [offset, offset + length), which must lie inside.
    BglBytes part(std::size_t offset, std::size_t length) const;

private:
    void check(std::size_t offset, std::size_t length) const;
    std::span<const uint8_t> bytes_;
};

// The ICAO code of a packed ident: the bits above the lowest 5 as base-38 digits, most
// significant first (2..11 the digits 0..9, 12..37 the letters A..Z, 1 the digit 6, 0 a blank).
// ok when the code has exactly 4 characters and no blank.
std::string gf_decodeIdentifierOrRegionCode(uint32_t ident, bool& ok);
// The first part of a parking entry's name, from its name code (0..63).
std::string gf_parkingNamePrefix(uint8_t code);

// Packed positions in degrees.
double gf_unpackLongitude(uint32_t raw);
double gf_unpackLatitude(uint32_t raw);
// Inside -90..90 and -180..180, and not the position of about zero (0 <= latitude <= 0.0009
// and 0 <= longitude <= 0.05) that empty fields give.
bool gf_validBglPosition(double latitude, double longitude);

// One airport record of a file, its altitude and stands read on demand.
class BglAirportRecord {
public:
    BglAirportRecord(BglBytes record, std::string icao) : record_(record), icao_(std::move(icao))
    {}

    const std::string& icao() const { return icao_; }
    // Feet, rounded; 0 when outside -20..10000 ft.
    int32_t altitudeFeet() const;
    // Appends the stands of the helipads before the airport's first parking record and of that
    // parking record's entries. Of stands that share one name, the smallest keeps the name and
    // the others take the letters a to f by growing radius. Gives the number of helipad stands.
    // The airport's name and the file's path go into the scan log lines.
    int32_t readStands(const std::string& airportName, const std::string& bglPath,
                       std::vector<ParkPos>& stands) const;

private:
    BglBytes record_;
    std::string icao_;
};

// What the walk of a file reports.
struct BglVisitor {
    // An airport record whose ident decodes to a code.
    std::function<void(const BglAirportRecord&)> airport;
    // A not-recognised record (bglNotRecognisedRecord), after which the walk of the file ends;
    // without a handler such records are passed over.
    std::function<void()> notRecognised;
};

// Walks the records of every subsection of the file's airport sections (those whose subsection
// entries are 16 bytes long). A file whose header size is not bglHeaderSize, or of 56 bytes or
// less, gives nothing. Raises std::out_of_range for a file of less than 8 bytes and for any read
// outside its structure.
void gf_walkBglAirports(std::span<const uint8_t> file, const BglVisitor& visitor);

// The quick test of the folder walk, reading only the header and the section table: the section
// count is not 0, the table lies inside the file, and a section is an airport section.
bool gf_hasAirportSection(const std::filesystem::path& path);

// The largest BGL file that is read.
inline constexpr std::uintmax_t maxBglFileBytes = 256ULL * 1024 * 1024;
// The file's bytes, filled up with zero bytes to a whole number of 32-bit words; none when it
// does not open. A file larger than maxBglFileBytes or a failed read raises std::runtime_error.
std::optional<std::vector<uint8_t>> gf_readBglFile(const std::filesystem::path& path);
