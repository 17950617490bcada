/*
 * Builds BGL bytes from the inside out: records are finished as byte vectors, nested into an
 * airport record and only then placed in a file, so sizes and offsets are known when they are
 * written. Text goes line by line into TextAirport values, which become airport records once the
 * last line is read. Text that cannot be read raises an exception, and the output file is opened
 * only after its bytes are complete. Packing here is the inverse of the reading in
 * bgl_records.cpp, so offsets, factors and digit tables have to change in both together.
 */
#include "airportdata/bgl_maker.h"

#include "airportdata/bgl_records.h"

#include <bit>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

namespace fs = std::filesystem;

namespace {

constexpr uint32_t fileMagic = 0x19920201;
constexpr std::size_t headerBytes = 56;
constexpr std::size_t sectionEntryBytes = 20;
constexpr uint32_t identBase = 38;

// Writes the low byte first, whatever the host's byte order, and grows the vector with zeros when
// the four bytes reach past its end; gf_bglRecord relies on that growth. 0x19920201 is stored as
// 01 02 92 19.
void lf_put32(std::vector<uint8_t>& bytes, std::size_t offset, uint32_t value)
{
    if (bytes.size() < offset + 4)
        bytes.resize(offset + 4, 0);
    for (int shift = 0; shift < 32; shift += 8)
        bytes[offset + shift / 8] = static_cast<uint8_t>(value >> shift);
}

void lf_putFloat(std::vector<uint8_t>& bytes, std::size_t offset, float value)
{
    lf_put32(bytes, offset, std::bit_cast<uint32_t>(value));
}

void lf_append(std::vector<uint8_t>& bytes, const std::vector<uint8_t>& more)
{
    bytes.insert(bytes.end(), more.begin(), more.end());
}

// Digit 1 is never given out: '0' is 2, '9' is 11, 'A' is 12 and 'Z' is 37. Lower-case letters are
// refused, not converted.
uint32_t lf_identDigit(char character)
{
    if (character == ' ')
        return 0;
    if (character >= '0' && character <= '9')
        return static_cast<uint32_t>(character - '0') + 2;
    if (character >= 'A' && character <= 'Z')
        return static_cast<uint32_t>(character - 'A') + 12;
    throw std::invalid_argument(fmt::format("'{}' has no base-38 digit", character));
}

// Body offsets are record offsets less the 6 bytes of the record header.
constexpr std::size_t lf_body(std::size_t recordOffset) { return recordOffset - 6; }

std::vector<uint8_t> lf_parkingEntry(const BglParkingEntry& entry)
{
    // Bytes not set below stay zero, the airline codes at the end included. Three codes make an
    // entry of 56 + 12 = 68 bytes.
    std::vector<uint8_t> bytes(56 + 4 * static_cast<std::size_t>(entry.airlineCodes), 0);
    // The type takes the low 4 bits and the number the 12 above: type 5 with number 300 is 0x12C5,
    // stored as C5 12. Only 16 bits are written, so the number has to stay within 4095.
    const uint32_t typeAndNumber =
        static_cast<uint32_t>(entry.type & 0x0F) | (static_cast<uint32_t>(entry.number) << 4);
    bytes[0] = entry.nameCode & 0x3F;
    bytes[1] = static_cast<uint8_t>(typeAndNumber);
    bytes[2] = static_cast<uint8_t>(typeAndNumber >> 8);
    // The scan steps to the next entry by this byte, while the length above uses the full count;
    // the two agree for 0 to 255 codes.
    bytes[3] = static_cast<uint8_t>(entry.airlineCodes);
    lf_putFloat(bytes, 4, entry.radius);
    lf_putFloat(bytes, 8, entry.heading);
    lf_put32(bytes, 28, gf_packLongitude(entry.longitude));
    lf_put32(bytes, 32, gf_packLatitude(entry.latitude));
    return bytes;
}

// Finds the code by trying gf_parkingNamePrefix for the named codes 1 to 10. Code 11 has an empty
// name there like code 0 and is left out, so "-" has the single result 0.
uint8_t lf_prefixCode(const std::string& prefix)
{
    if (prefix == "-")
        return 0;
    for (uint8_t code = 1; code < 11; ++code) {
        if (gf_parkingNamePrefix(code) == prefix)
            return code;
    }
    // 'A' (65) gives 12 and 'Z' (90) gives 37; the scan adds the 53 back.
    if (prefix.size() == 1 && prefix[0] >= 'A' && prefix[0] <= 'Z')
        return static_cast<uint8_t>(prefix[0] - 53);
    throw std::invalid_argument("unknown name prefix " + prefix);
}

// One airport of the readable form while its lines are read.
struct TextAirport {
    uint32_t ident = 0;
    int32_t altitudeMillimetres = 0;
    std::vector<BglRecordBytes> helipads;
    std::vector<BglParkingEntry> parkings;

    BglRecordBytes record() const
    {
        // The parking record has to go last: the scan stops reading an airport at it and would
        // miss helipads behind it. An airport without parkings gets no such record.
        std::vector<BglRecordBytes> subrecords = helipads;
        if (!parkings.empty())
            subrecords.push_back(gf_bglParkingRecord(parkings));
        return gf_bglAirportRecord(ident, altitudeMillimetres, subrecords);
    }
};

// Adds one item to the list or throws with the reason, to which gf_bglFileFromText adds the line
// number. Fields after the needed ones are not looked at.
void lf_readTextLine(std::istringstream& fields, const std::string& kind,
                     std::vector<TextAirport>& airports)
{
    if (kind == "airport") {
        std::string code;
        double altitude = 0;
        if (!(fields >> code >> altitude))
            throw std::invalid_argument("airport needs ICAO ALTITUDE_METRES");
        // Rounded, not cut: 12.3456 m becomes 12346 mm.
        const auto millimetres = static_cast<int32_t>(std::lround(altitude * 1000));
        airports.push_back({gf_encodeIdent(code), millimetres, {}, {}});
        return;
    }
    // The branches below use airports.back(), which needs a non-empty list.
    if (airports.empty())
        throw std::invalid_argument(kind + " before the first airport");
    if (kind == "helipad") {
        double latitude = 0, longitude = 0;
        float size = 0;
        if (!(fields >> latitude >> longitude >> size))
            throw std::invalid_argument("helipad needs LATITUDE LONGITUDE SIZE_METRES");
        airports.back().helipads.push_back(gf_bglHelipadRecord(latitude, longitude, size));
        return;
    }
    if (kind == "parking") {
        std::string prefix;
        BglParkingEntry entry;
        // Radius, heading and position are not compared with the scan's limits, so a text can also
        // describe stands that the scan skips, for instance one with a radius of 0.5.
        if (!(fields >> prefix >> entry.number >> entry.type >> entry.radius >> entry.heading >>
              entry.latitude >> entry.longitude))
            throw std::invalid_argument(
                "parking needs PREFIX NUMBER TYPE RADIUS HEADING LATITUDE LONGITUDE");
        entry.nameCode = lf_prefixCode(prefix);
        airports.back().parkings.push_back(entry);
        return;
    }
    throw std::invalid_argument("unknown item " + kind);
}

} // namespace

// "EDDF" has the digits 16, 15, 15, 17, which make 900199 and, shifted, 28806368. Up to five
// characters fit into the 32 bits; the scan accepts codes of exactly four.
uint32_t gf_encodeIdent(std::string_view code)
{
    uint32_t value = 0;
    for (const char character : code)
        value = value * identBase + lf_identDigit(character);
    return value << 5;
}

// Counts eastward from 180° west, with 3 × 2^28 units for the full circle: -180° is 0 and 0° is
// 402653184.
uint32_t gf_packLongitude(double longitude)
{
    return static_cast<uint32_t>(std::llround((longitude + 180.0) * 3.0 * 268435456.0 / 360.0));
}

// Counts southward from the north pole, with 2^29 units down to the south pole: 90° is 0, 45° is
// 134217728 and the equator 268435456.
uint32_t gf_packLatitude(double latitude)
{
    return static_cast<uint32_t>(std::llround((90.0 - latitude) * 536870912.0 / 180.0));
}

// The size counts the 6 header bytes too. Readers step in whole 4-byte words, so a record followed
// by another needs a body of 4n + 2 bytes: the helipad's 30 give 36, while a body of 3 would give
// 9 and a step of only 8.
BglRecordBytes gf_bglRecord(uint16_t id, const std::vector<uint8_t>& body)
{
    BglRecordBytes record{static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8)};
    lf_put32(record, 2, static_cast<uint32_t>(6 + body.size()));
    lf_append(record, body);
    return record;
}

BglRecordBytes gf_bglHelipadRecord(double latitude, double longitude, float size)
{
    std::vector<uint8_t> body(lf_body(36), 0);
    lf_put32(body, lf_body(12), gf_packLongitude(longitude));
    lf_put32(body, lf_body(16), gf_packLatitude(latitude));
    lf_putFloat(body, lf_body(28), size);
    return gf_bglRecord(bglHelipadRecord, body);
}

BglRecordBytes gf_bglParkingRecord(const std::vector<BglParkingEntry>& entries)
{
    // The 16-bit count sits at record offset 6, right after the header, so the first entry starts
    // at offset 8.
    std::vector<uint8_t> body{static_cast<uint8_t>(entries.size()),
                              static_cast<uint8_t>(entries.size() >> 8)};
    for (const BglParkingEntry& entry : entries)
        lf_append(body, lf_parkingEntry(entry));
    return gf_bglRecord(bglParkingRecord, body);
}

BglRecordBytes gf_bglAirportRecord(uint32_t ident, int32_t altitudeMillimetres,
                                   const std::vector<BglRecordBytes>& subrecords)
{
    // Subrecords follow the 68 bytes of fixed fields and count in the airport's size, so a walk
    // over airports steps past them in one go. One helipad and one parking entry without codes
    // make 68 + 36 + 64 = 168 bytes.
    std::vector<uint8_t> body(lf_body(68), 0);
    lf_put32(body, lf_body(20), static_cast<uint32_t>(altitudeMillimetres));
    lf_put32(body, lf_body(40), ident);
    for (const BglRecordBytes& subrecord : subrecords)
        lf_append(body, subrecord);
    return gf_bglRecord(bglAirportRecord, body);
}

std::vector<uint8_t> gf_bglFile(const std::vector<BglSection>& sections)
{
    std::vector<uint8_t> file(headerBytes, 0);
    lf_put32(file, 0, fileMagic);
    lf_put32(file, 4, bglHeaderSize);
    lf_put32(file, 20, static_cast<uint32_t>(sections.size()));
    // Room for the whole section table is made before any section is written, because the loop
    // appends at the end of the file. With one section the first subsection table starts at 56 +
    // 20 = 76.
    file.resize(headerBytes + sectionEntryBytes * sections.size(), 0);
    for (std::size_t index = 0; index < sections.size(); ++index) {
        const BglSection& section = sections[index];
        const std::size_t entry = headerBytes + sectionEntryBytes * index;
        const std::size_t entryBytes = section.wideSubsectionEntries ? 20 : 16;
        const std::size_t table = file.size();
        lf_put32(file, entry, section.type);
        lf_put32(file, entry + 4, section.wideSubsectionEntries ? 0x10000 : 0);
        lf_put32(file, entry + 8, static_cast<uint32_t>(section.subsections.size()));
        lf_put32(file, entry + 12, static_cast<uint32_t>(table));
        lf_put32(file, entry + 16, static_cast<uint32_t>(entryBytes * section.subsections.size()));
        // The table is grown to its full length before its data, so file.size() below is where the
        // next subsection's data starts, and data offsets count from the start of the file.
        file.resize(table + entryBytes * section.subsections.size(), 0);
        for (std::size_t sub = 0; sub < section.subsections.size(); ++sub) {
            const std::size_t subEntry = table + entryBytes * sub;
            const std::size_t data = file.size();
            for (const BglRecordBytes& record : section.subsections[sub])
                lf_append(file, record);
            // Both entry widths have count, offset and length at the same places; the first 4
            // bytes, and the last 4 of a wide entry, stay zero.
            lf_put32(file, subEntry + 4, static_cast<uint32_t>(section.subsections[sub].size()));
            lf_put32(file, subEntry + 8, static_cast<uint32_t>(data));
            lf_put32(file, subEntry + 12, static_cast<uint32_t>(file.size() - data));
        }
    }
    return file;
}

std::vector<uint8_t> gf_bglFileFromText(std::string_view text)
{
    std::vector<TextAirport> airports;
    std::istringstream lines{std::string(text)};
    int32_t number = 0;
    for (std::string line; std::getline(lines, line);) {
        // Skipped lines count as well, so the number in a message is the line's place in the text.
        ++number;
        std::istringstream fields(line);
        std::string kind;
        if (!(fields >> kind) || kind.starts_with('#'))
            continue;
        try {
            lf_readTextLine(fields, kind, airports);
        } catch (const std::exception& failure) {
            throw std::runtime_error(fmt::format("line {}: {}", number, failure.what()));
        }
    }
    std::vector<BglRecordBytes> records;
    // Records are made only now because an airport's helipad and parking lines may come in any
    // order. A text without airports still gives a file, with one empty subsection.
    for (const TextAirport& airport : airports)
        records.push_back(airport.record());
    return gf_bglFile({{bglAirportSection, false, {records}}});
}

void gf_makeBglFile(const fs::path& description, const fs::path& file)
{
    std::ifstream in(description, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + description.string());
    std::ostringstream text;
    text << in.rdbuf();
    // Converted before the output is opened, so a description with an error leaves an existing
    // file as it was.
    const std::vector<uint8_t> bytes = gf_bglFileFromText(text.str());
    if (file.has_parent_path())
        fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing writes out what is still buffered, so a failure at that point shows in the test
    // below too.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}
