// A BGL file, whatever it holds, through the walk of its airport records and the reading of
// their stands, as a scan worker reads it (with the not-recognised records of the 2024 family
// handled or passed over). The only failure that may leave the reading is std::out_of_range;
// every stand of an airport has a name of its own and a valid position, and a parking stand a
// radius within its bounds.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "airportdata/bgl_records.h"
#include "airportdata/scan_log.h"

namespace {

constexpr double metresPerNm = 1852.0;

void lf_check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void lf_checkStands(const std::vector<ParkPos>& stands, int32_t helipads)
{
    std::unordered_set<std::string> names;
    int32_t heli = 0;
    for (const ParkPos& stand : stands) {
        lf_check(!stand.id.empty() && names.insert(stand.id).second);
        lf_check(gf_validBglPosition(stand.latitude, stand.longitude));
        lf_check(std::isfinite(stand.heading) && std::isfinite(stand.radius));
        if (stand.heli) {
            ++heli;
            continue;
        }
        const double radius = stand.radius * metresPerNm;
        lf_check(radius > 0.99 && radius < 200.01);
    }
    lf_check(heli == helipads);
}

void lf_walk(std::span<const uint8_t> file, bool handleNotRecognised)
{
    BglVisitor visitor;
    visitor.airport = [](const BglAirportRecord& record) {
        lf_check(record.icao().size() == 4);
        const int32_t altitude = record.altitudeFeet();
        lf_check(altitude >= -20 && altitude <= 10000);
        std::vector<ParkPos> stands;
        lf_checkStands(stands, record.readStands("fuzzed", "fuzz.bgl", stands));
    };
    int32_t notRecognised = 0;
    if (handleNotRecognised)
        visitor.notRecognised = [&] { ++notRecognised; };
    try {
        gf_walkBglAirports(file, visitor);
    } catch (const std::out_of_range&) {
    }
    lf_check(notRecognised <= 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // The reader sees whole words, as the worker gives them.
    std::vector<uint8_t> file(data, data + size);
    file.resize((size + 3) / 4 * 4, 0);
    gf_startScanLog();
    lf_walk(file, false);
    lf_walk(file, true);
    return 0;
}
