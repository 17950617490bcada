/*
 * Walks a BGL file from its header through the section and subsection tables to the airport
 * records, and hands each one with a four-character code to the visitor. The visitor can then have
 * the airport's stands read, which runs a StandReading over the subrecords and appends to the
 * caller's list. Reads go through BglBytes, and an offset outside its bytes raises
 * std::out_of_range; nothing here catches it, so a damaged file ends the walk while stands already
 * added stay in the list. Values that can be read but make no sense are logged and skipped.
 */
#include "airportdata/bgl_records.h"

#include "airportdata/scan_log.h"
#include "foundation/text_utils.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <fstream>
#include <numbers>
#include <set>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>

namespace {

constexpr std::size_t headerBytes = 56;
constexpr std::size_t sectionEntryBytes = 20;
constexpr std::size_t subsectionEntryBytes = 16;
constexpr std::size_t recordHeaderBytes = 6;
// Sub-records of an airport record start after its own fields.
constexpr std::size_t airportSubrecordsOffset = 68;
// The 6 header bytes and the 16-bit entry count.
constexpr std::size_t parkingEntriesOffset = 8;
constexpr std::size_t parkingEntryBytes = 56;
constexpr std::size_t airlineCodeBytes = 4;
constexpr uint32_t wideSubsectionEntries = 0x10000;

constexpr double longitudeFactor = 360.0 / (3.0 * 268435456.0); // 3 × 2^28
constexpr double latitudeFactor = 180.0 / 536870912.0;          // 2^29
constexpr double feetPerMillimetre = 3.2808399 / 1000.0;
// An altitude outside these limits is replaced by 0, not moved to the nearer limit.
constexpr int32_t lowestAltitudeFeet = -20;
constexpr int32_t highestAltitudeFeet = 10000;

constexpr float smallestRadiusMetres = 1.0F; // this and below: no stand
constexpr float largestRadiusMetres = 200.0F; // this and above: no stand
// Far more than any airport has; a file with more holds no airport the scan can use.
constexpr std::size_t maxHelipadsPerAirport = 4096;
constexpr std::array<std::string_view, 6> duplicateLetters{"a", "b", "c", "d", "e", "f"};

// A record's id and size, and the bytes it covers inside its parent.
struct RecordHeader {
    // Signed, so that a size with its top bit set counts as negative and ends a walk.
    uint16_t id = 0;
    int32_t size = 0;
};

RecordHeader lf_recordHeader(const BglBytes& parent, std::size_t position)
{
    // The size is the 16-bit half at offset 2 plus 65536 times the half at offset 4.
    return {parent.u16(position), parent.i32(position + 2)};
}

// The step to the next record: the size in whole words; 0 ends a walk.
std::size_t lf_recordStep(int32_t size)
{
    // A size of 38 steps 36 bytes. Sizes below 4, negative ones included, would not move the walk
    // forward and give 0.
    return size < 4 ? 0 : static_cast<std::size_t>(size / 4) * 4;
}

BglBytes lf_recordBytes(const BglBytes& parent, std::size_t position, int32_t size)
{
    // A negative size gives an empty part, so the first field read from it raises
    // std::out_of_range; so does a size reaching past the parent.
    return parent.part(position, size < 0 ? 0 : static_cast<std::size_t>(size));
}

// One airport's stands while its record is read.
class StandReading {
public:
    // Keeps references only, so the strings and the list have to outlive the reading; readStands
    // uses it within one call.
    StandReading(const std::string& airportName, const std::string& bglPath,
                 std::vector<ParkPos>& stands)
        : airportName_(airportName), bglPath_(bglPath), stands_(stands)
    {}

    void helipad(const BglBytes& record);
    void parkingRecord(const BglBytes& record);
    // The names of the stands whose names collided in the parking record, by growing radius.
    void resolveDuplicateIds();
    // The counter holds the next number to give out, one more than the helipads added.
    int32_t helipads() const { return helipadCounter_ - 1; }

private:
    void parkingEntry(const BglBytes& entry);
    std::optional<std::string> uniqueName(const std::string& name, bool& renamed);

    const std::string& airportName_;
    const std::string& bglPath_;
    std::vector<ParkPos>& stands_;
    std::set<std::pair<double, double>> helipadPositions_;
    // Holds the names given out by this reading. Helipad names need no entry, as no parking prefix
    // can produce "helipad".
    std::unordered_set<std::string> usedNames_;
    int32_t helipadCounter_ = 1;
    // Set when a name was wanted twice; without it resolveDuplicateIds has nothing to do.
    bool collision_ = false;
};

void StandReading::helipad(const BglBytes& record)
{
    const double longitude = gf_unpackLongitude(record.u32(12));
    const double latitude = gf_unpackLatitude(record.u32(16));
    const std::string position = gf_positionText(latitude, longitude);
    if (!gf_validBglPosition(latitude, longitude)) {
        gf_addScanLogLine("lat/lon helipad incorrect (skipped): " + position);
        return;
    }
    // Comparing doubles exactly is enough, since equal raw values unpack to equal doubles.
    if (helipadPositions_.contains({latitude, longitude})) {
        gf_addScanLogLine("double helipad " + airportName_ + " (skipped) " + position);
        return;
    }
    // Positions are stored only for helipads that became stands, so the set's size is their
    // number.
    if (helipadPositions_.size() >= maxHelipadsPerAirport) {
        gf_addScanLogLine("===> more than " + std::to_string(maxHelipadsPerAirport) +
                          " helipads, skipped: " + position);
        return;
    }
    const float size = record.f32(28);
    if (!std::isfinite(size)) {
        gf_addScanLogLine(fmt::format("helipad size {} incorrect (skipped): {}", size, position));
        return;
    }
    // Stored after the last test, so a helipad skipped for its size does not make a later one at
    // the same place a duplicate.
    helipadPositions_.emplace(latitude, longitude);
    // The record holds the full size and the stand a radius: 20 m becomes 10. Helipads have no
    // heading here, and the last flag is true only for them.
    stands_.emplace_back(fmt::format("helipad{}", helipadCounter_), std::vector<ParkOption>{},
                         StandPosition{latitude, longitude, 0.0}, size / 2.0, false, false, true);
    ++helipadCounter_;
}

void StandReading::parkingRecord(const BglBytes& record)
{
    const uint16_t count = record.u16(6);
    std::size_t position = parkingEntriesOffset;
    for (uint16_t index = 0; index < count; ++index) {
        // Entries differ in length by their airline codes: with 3 codes the next one starts 56 +
        // 12 = 68 bytes on. The step is taken here, so entries that parkingEntry skips do not
        // shift the rest.
        const std::size_t length = parkingEntryBytes + airlineCodeBytes * record.u8(position + 3);
        parkingEntry(record.part(position, length));
        position += length;
    }
}

// The name itself, or the first of name + "a" .. "f" not used yet; none when all are used.
std::optional<std::string> StandReading::uniqueName(const std::string& name, bool& renamed)
{
    // insert both tests and reserves a name. Three entries "g5" become "g5", "g5a" and "g5b";
    // seven fit in all, and the eighth gets none. The letters follow the file's order only until
    // resolveDuplicateIds hands them out anew.
    renamed = false;
    if (usedNames_.insert(name).second)
        return name;
    collision_ = true;
    renamed = true;
    for (const std::string_view letter : duplicateLetters) {
        std::string candidate = name + std::string(letter);
        if (usedNames_.insert(candidate).second)
            return candidate;
    }
    return std::nullopt;
}

void StandReading::parkingEntry(const BglBytes& entry)
{
    const float radius = entry.f32(4);
    // Written as a negated range so that NaN, which fails both comparisons, is skipped too.
    if (!(radius > smallestRadiusMetres && radius < largestRadiusMetres)) {
        gf_addScanLogLine(
            fmt::format("skipped position with radius {:.1F} meters, in {}", radius, bglPath_));
        return;
    }
    const uint8_t typeAndNumberLow = entry.u8(1);
    // The number is the upper 12 bits of bytes 1 and 2, the type the lower 4: C5 12 reads as
    // 0x12C5, number 300 and type 5. With prefix code 10 the name is "g300".
    const int32_t number = ((entry.u8(2) << 8) | typeAndNumberLow) >> 4;
    const std::string name = gf_parkingNamePrefix(entry.u8(0) & 0x3F) + std::to_string(number);
    const int32_t type = typeAndNumberLow & 0x0F;
    // These types are left out without a log line.
    if (type == 0 || type == 12 || type == 13)
        return;
    const double longitude = gf_unpackLongitude(entry.u32(28));
    const double latitude = gf_unpackLatitude(entry.u32(32));
    if (!gf_validBglPosition(latitude, longitude)) {
        gf_addScanLogLine(fmt::format("lat/lon: {}, incorrect (skipped) ",
                                      gf_positionText(latitude, longitude)));
        return;
    }
    const float headingDegrees = entry.f32(8);
    if (!std::isfinite(headingDegrees)) {
        gf_addScanLogLine(
            fmt::format("skipped position with heading {}, in {}", headingDegrees, bglPath_));
        return;
    }
    // The name is taken only after every other test has passed, so a skipped entry neither uses up
    // a name nor causes a renaming.
    bool renamed = false;
    const std::optional<std::string> id = uniqueName(name, renamed);
    if (!id) {
        gf_addScanLogLine(fmt::format("{}Warning more then 6 the same ids {}, in {}", "===> ",
                                      name, bglPath_));
        return;
    }
    // A heading of exactly 0 is written as a full turn.
    const double heading =
        headingDegrees == 0.0F ? 2.0 * std::numbers::pi : headingDegrees * std::numbers::pi / 180.0;
    // Type 5 sets both the flag before this one and the ramp flag; types 8 to 11 and 15 set
    // neither.
    const bool ramp = (type >= 1 && type <= 7) || type == 14;
    ParkPos& stand = stands_.emplace_back(*id, std::vector<ParkOption>{},
                                          StandPosition{latitude, longitude, heading}, radius,
                                          type == 5, ramp, false);
    // Marks the stands whose id ends with an added letter, from which resolveDuplicateIds finds
    // the base names.
    stand.renamedDuplicate = renamed;
}

// Every stand named like a renamed one (its name without the letter) or like that name with a
// letter belongs to that name's group; the group's names go out again by growing radius. Names
// end with the entry's number, so a name with a letter is never the base of another group.
void StandReading::resolveDuplicateIds()
{
    if (!collision_)
        return;
    // The pointers into the list stay valid because no stand is added or removed until the groups
    // are done.
    std::unordered_map<std::string, std::vector<ParkPos*>> groups;
    // The base names are collected in a pass of their own, since the stand that kept the plain
    // name comes before the renamed ones and could not be recognised as a member yet.
    for (ParkPos& stand : stands_) {
        if (stand.renamedDuplicate)
            groups.try_emplace(stand.id.substr(0, stand.id.size() - 1));
    }
    for (ParkPos& stand : stands_) {
        stand.renamedDuplicate = false;
        // The whole id is looked up first, which finds the stand with the plain name; ids ending
        // in a to f are then tried without that letter.
        auto group = groups.find(stand.id);
        if (group == groups.end() && !stand.id.empty() && stand.id.back() >= 'a' &&
            stand.id.back() <= 'f')
            group = groups.find(stand.id.substr(0, stand.id.size() - 1));
        if (group != groups.end())
            group->second.push_back(&stand);
    }
    for (auto& [base, members] : groups) {
        // Stable, so stands of equal radius keep the file's order. "g5", "g5a" and "g5b" with
        // radii 30, 20 and 25 end up as "g5b", "g5" and "g5a".
        std::ranges::stable_sort(members, {}, [](const ParkPos* stand) { return stand->radius; });
        // Index 0 gets the plain name and 1 to 6 the letters a to f, which matches the seven names
        // uniqueName can give out.
        for (std::size_t index = 0; index < members.size(); ++index)
            members[index]->id =
                index == 0 ? base
                : index <= duplicateLetters.size() ? base + std::string(duplicateLetters[index - 1])
                                                   : std::string();
    }
}

void lf_walkAirportSubrecords(const BglBytes& record, StandReading& reading)
{
    std::size_t position = airportSubrecordsOffset;
    while (position < record.size()) {
        // Records with other ids are stepped over by their size alone.
        const RecordHeader header = lf_recordHeader(record, position);
        const std::size_t step = lf_recordStep(header.size);
        if (step == 0)
            return;
        if (header.id == bglHelipadRecord) {
            reading.helipad(lf_recordBytes(record, position, header.size));
        } else if (header.id == bglParkingRecord) {
            // One parking record per airport: helipads after it are not read.
            reading.parkingRecord(lf_recordBytes(record, position, header.size));
            reading.resolveDuplicateIds();
            return;
        }
        position += step;
    }
}

// False when a not-recognised record ended the walk of the file.
bool lf_walkSubsection(const BglBytes& data, const BglVisitor& visitor)
{
    std::size_t position = 0;
    while (position < data.size()) {
        const RecordHeader header = lf_recordHeader(data, position);
        // Without a callback for it, this record is stepped over like any other unknown one.
        if (header.id == bglNotRecognisedRecord && visitor.notRecognised) {
            visitor.notRecognised();
            return false;
        }
        if (header.id == bglAirportRecord) {
            const BglBytes record = lf_recordBytes(data, position, header.size);
            bool ok = false;
            // A code that is not four characters without blanks leaves ok false; the airport is
            // then passed over and the walk goes on.
            std::string icao = gf_decodeIdentifierOrRegionCode(record.u32(40), ok);
            if (ok)
                visitor.airport(BglAirportRecord(record, std::move(icao)));
        }
        const std::size_t step = lf_recordStep(header.size);
        if (step == 0)
            return true;
        position += step;
    }
    return true;
}

// False when a not-recognised record ended the walk of the file.
bool lf_walkAirportSection(const BglBytes& file, std::size_t entry, const BglVisitor& visitor)
{
    // Sections with 20-byte entries are passed over; returning true lets the walk continue with
    // the next section.
    if ((file.u32(entry + 4) & wideSubsectionEntries) != 0)
        return true;
    const uint32_t subsections = file.u32(entry + 8);
    const std::size_t table = file.u32(entry + 12);
    for (uint32_t index = 0; index < subsections; ++index) {
        const std::size_t subsection = table + subsectionEntryBytes * index;
        // The offset counts from the start of the file, not from the table, so the part is cut
        // from the whole file.
        const BglBytes data = file.part(file.u32(subsection + 8), file.u32(subsection + 12));
        if (!lf_walkSubsection(data, visitor))
            return false;
    }
    return true;
}

char lf_identCharacter(uint32_t digit)
{
    // '0' to '9' are the digits 2 to 11; 12 + 53 is 65, 'A', and 37 + 53 is 90, 'Z'. The caller
    // handles 0 as a blank.
    if (digit >= 2 && digit <= 11)
        return static_cast<char>('0' + digit - 2);
    return static_cast<char>(digit + 53); // 12..37 give A..Z, 1 gives 6
}

} // namespace

void BglBytes::check(std::size_t offset, std::size_t length) const
{
    // Compares with the bytes left instead of adding offset and length, a sum that could wrap
    // around. At offset 90 of 100 bytes, 10 bytes pass and 20 raise; a length of 0 at the very end
    // passes.
    if (offset > bytes_.size() || length > bytes_.size() - offset)
        throw std::out_of_range(fmt::format("BGL read of {} bytes at {} outside {} bytes",
                                            length, offset, bytes_.size()));
}

uint8_t BglBytes::u8(std::size_t offset) const
{
    check(offset, 1);
    return bytes_[offset];
}

uint16_t BglBytes::u16(std::size_t offset) const
{
    check(offset, 2);
    return static_cast<uint16_t>(bytes_[offset] | (bytes_[offset + 1] << 8));
}

uint32_t BglBytes::u32(std::size_t offset) const
{
    check(offset, 4);
    // Each byte is widened before its shift; as an int, a top byte of 0x80 or more would move into
    // the sign bit.
    return static_cast<uint32_t>(bytes_[offset]) |
           (static_cast<uint32_t>(bytes_[offset + 1]) << 8) |
           (static_cast<uint32_t>(bytes_[offset + 2]) << 16) |
           (static_cast<uint32_t>(bytes_[offset + 3]) << 24);
}

// Any bit pattern is accepted, NaN and infinity included, so callers have to test the result.
float BglBytes::f32(std::size_t offset) const { return std::bit_cast<float>(u32(offset)); }

// Offsets into the part count from its own start. It is a view of the same bytes, which have to
// outlive it.
BglBytes BglBytes::part(std::size_t offset, std::size_t length) const
{
    check(offset, length);
    return BglBytes(bytes_.subspan(offset, length));
}

std::string gf_decodeIdentifierOrRegionCode(uint32_t ident, bool& ok)
{
    constexpr uint32_t base = 38;
    uint32_t value = ident >> 5;
    ok = false;
    // A single digit or none cannot be a code.
    if (value < base)
        return "";
    std::string code;
    bool blank = false;
    // Digits come out last first, hence the insertion at the front: 28806368 is 900199 after the
    // shift and gives F, D, D, E, so "EDDF". A blank at the end or inside shows as digit 0, while
    // one in front vanishes and leaves the code too short.
    for (; value > 0; value /= base) {
        const uint32_t digit = value % base;
        blank = blank || digit == 0;
        code.insert(code.begin(), digit == 0 ? ' ' : lf_identCharacter(digit));
    }
    ok = !blank && code.size() == 4;
    return code;
}

std::string gf_parkingNamePrefix(uint8_t code)
{
    static constexpr std::array<std::string_view, 12> named{"",   "r",  "p",   "np", "ep", "sep",
                                                            "sp", "swp", "wp", "nwp", "g",  ""};
    if (code < named.size())
        return std::string(named[code]);
    // 12 gives 'A' and 37 gives 'Z'. The maker's lf_prefixCode searches this function, so a
    // changed name changes both directions.
    return std::string(1, static_cast<char>(code + 53));
}

// The raw value 402653184 is half of the full circle and gives 0°.
double gf_unpackLongitude(uint32_t raw) { return raw * longitudeFactor - 180.0; }

double gf_unpackLatitude(uint32_t raw) { return 90.0 - raw * latitudeFactor; }

bool gf_validBglPosition(double latitude, double longitude)
{
    // Negated so that NaN counts as invalid. The limits themselves are valid.
    if (!(latitude >= -90.0 && latitude <= 90.0 && longitude >= -180.0 && longitude <= 180.0))
        return false;
    // Only a small box north-east of 0°/0° is refused: 0.0005/0.02 is invalid, -0.0005/0.02 is
    // valid.
    const bool aboutZero =
        latitude >= 0.0 && latitude <= 0.0009 && longitude >= 0.0 && longitude <= 0.05;
    return !aboutZero;
}

int32_t BglAirportRecord::altitudeFeet() const
{
    // 111000 mm are 364.17 feet and give 364; 4000000 mm are 13123 feet, above the limit, and give
    // 0.
    const long feet = std::lround(record_.i32(20) * feetPerMillimetre);
    return feet < lowestAltitudeFeet || feet > highestAltitudeFeet ? 0 : static_cast<int32_t>(feet);
}

// Appends to the list and returns the number of helipads added, without the parking stands.
int32_t BglAirportRecord::readStands(const std::string& airportName, const std::string& bglPath,
                                     std::vector<ParkPos>& stands) const
{
    StandReading reading(airportName, bglPath, stands);
    lf_walkAirportSubrecords(record_, reading);
    return reading.helipads();
}

void gf_walkBglAirports(std::span<const uint8_t> bytes, const BglVisitor& visitor)
{
    const BglBytes file(bytes);
    if (file.u32(4) != bglHeaderSize || file.size() <= headerBytes)
        return;
    const uint32_t sections = file.u32(20);
    for (uint32_t index = 0; index < sections; ++index) {
        const std::size_t entry = headerBytes + sectionEntryBytes * index;
        // Sections of other types are passed over. False from the airport section means that a
        // not-recognised record was reported, which ends the whole walk, not just the section.
        if (file.u32(entry) == bglAirportSection && !lf_walkAirportSection(file, entry, visitor))
            return;
    }
}

// Looks only at the header and the section table, so the file's data is not loaded. A file that
// cannot be opened or read gives false, not an exception.
bool gf_hasAirportSection(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    std::array<uint8_t, headerBytes> header{};
    if (!in || error || size < headerBytes ||
        !in.read(reinterpret_cast<char*>(header.data()), header.size()))
        return false;
    // 64 bits wide, so that 20 times the largest 32-bit count cannot wrap in the comparison below.
    // The table has to end before the end of the file, which also limits the loop.
    const uint64_t sections = BglBytes(header).u32(20);
    if (sections == 0 || headerBytes + sectionEntryBytes * sections >= size)
        return false;
    std::array<uint8_t, sectionEntryBytes> entry{};
    // The stream stands right behind the 56 header bytes, at the first section entry, so the
    // entries are read one after the other without seeking.
    for (uint64_t index = 0; index < sections; ++index) {
        if (!in.read(reinterpret_cast<char*>(entry.data()), entry.size()))
            return false;
        if (BglBytes(entry).u32(0) == bglAirportSection)
            return true;
    }
    return false;
}

// Gives no value only when the file cannot be opened; one that is too large or cannot be read
// whole raises std::runtime_error.
std::optional<std::vector<uint8_t>> gf_readBglFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return std::nullopt;
    // Opened at its end, the stream gives the size at once, and the limit is tested before memory
    // is taken.
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<std::uintmax_t>(size) > maxBglFileBytes)
        throw std::runtime_error(fmt::format("BGL file of {} bytes not read, more than {}", size,
                                             maxBglFileBytes));
    // Rounded up to whole 4-byte words with zeros behind the data: a file of 10 bytes gives 12.
    // The result can thus be up to 3 bytes longer than the file.
    std::vector<uint8_t> bytes((static_cast<std::size_t>(size) + 3) / 4 * 4, 0);
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size))
        throw std::runtime_error("BGL file could not be read whole");
    return bytes;
}
