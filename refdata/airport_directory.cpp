/*
 * Loads the airport list and the airport names from XML into one global directory and answers
 * lookups on it. The list is built and sorted in a local vector and reaches the global only when
 * complete, while names are added straight to the global map. Lookups scan the list linearly and
 * return copies, so a result stays usable whatever happens to the directory. The closest-airport
 * lookup works in two stages: airport positions first, then stand distances through the caller's
 * query when a second candidate turned up.
 */
#include "refdata/airport_directory.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <stdexcept>

#include <fmt/format.h>
#include <pugixml.hpp>

#include "foundation/errors.h"
#include "foundation/folders.h"
#include "foundation/geometry.h"
#include "foundation/log.h"
#include "foundation/xml_utils.h"

AirportDirectory airportDirectory;

namespace {

constexpr double airportRadiusNm = 5.0;

const std::filesystem::path airportNamesFile{"airports_msfs_names.xml"};

// The standard conversions, with the texts the messages of a bad number show.
double lf_parseDouble(const std::string& text)
{
    // The caught exceptions are replaced by ones with fixed texts, because the standard leaves the
    // wording of what() to the library; gf_readAirports puts this text into the user error.
    try {
        return std::stod(text);
    } catch (const std::invalid_argument&) {
        throw std::invalid_argument("invalid stod argument");
    } catch (const std::out_of_range&) {
        throw std::out_of_range("stod argument out of range");
    }
}

// Used for the altitude only. The result is widened to double afterwards, so 364.1 in the file is
// held as about 364.100006.
float lf_parseFloat(const std::string& text)
{
    try {
        return std::stof(text);
    } catch (const std::invalid_argument&) {
        throw std::invalid_argument("invalid stof argument");
    } catch (const std::out_of_range&) {
        throw std::out_of_range("stof argument out of range");
    }
}

std::vector<Airport> lf_loadAirports(const std::filesystem::path& path)
{
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_file(path.c_str());
    if (!result)
        throw std::runtime_error(path.string() + " not loaded " + result.description());
    const pugi::xml_node root = document.child("airports");
    if (!root)
        throw std::runtime_error(path.string() + " not found");
    std::vector<Airport> airports;
    // A capacity guess, not a limit: a longer file only makes the vector grow, and shrink_to_fit
    // gives back what is left over.
    airports.reserve(44000);
    for (const pugi::xml_node element : root.children("airport")) {
        Airport airport;
        airport.altitude = lf_parseFloat(gf_attributeText(element, "alt"));
        airport.latitude = lf_parseDouble(gf_attributeText(element, "lat"));
        airport.longitude = lf_parseDouble(gf_attributeText(element, "lon"));
        airport.iata = gf_attributeText(element, "iata");
        airport.code = gf_attributeText(element, "code");
        airports.push_back(std::move(airport));
    }
    // This order is also the walk order of gf_closestAirport, so it has a say in which airport
    // becomes the neighbour. Entries with equal codes end up in no particular order, as std::sort
    // is not stable.
    std::sort(airports.begin(), airports.end(),
              [](const Airport& a, const Airport& b) { return a.code < b.code; });
    gf_log(fmt::format("{} airports read from \"{}\"", airports.size(), path.string()));
    airports.shrink_to_fit();
    return airports;
}

} // namespace

bool gf_readAirports()
{
    if (!airportDirectory.loaded) {
        // A read that fails part-way keeps nothing, so the next read does not double entries.
        try {
            airportDirectory.airports = lf_loadAirports(paths::input / paths::airportsMsfsName);
        } catch (const std::exception& failure) {
            throw vtm::UserErrorException(88, failure.what());
        }
        // Set only after a complete read, so a call after a failure tries the file again. A valid
        // file without airports also counts as loaded; later calls then return false without
        // reading.
        airportDirectory.loaded = true;
    }
    return !airportDirectory.airports.empty();
}

// There is no loaded flag here: each call parses the file again, and try_emplace leaves names
// already present untouched. When the file does not load, the answer depends on what earlier calls
// put into the map.
bool gf_readAirportNames()
{
    const std::filesystem::path path = paths::input / airportNamesFile;
    pugi::xml_document document;
    if (document.load_file(path.c_str()))
        for (const pugi::xml_node element : document.child("AirportNames").children("airport"))
            airportDirectory.names.try_emplace(gf_attributeText(element, "ICAO"),
                                               gf_attributeText(element, "name"));
    gf_log(fmt::format("{} airport names read from \"{}\"", airportDirectory.names.size(),
                       path.string()));
    return !airportDirectory.names.empty();
}

std::optional<Airport> gf_closestAirport(const GeoPosition& position,
                                         const ClosestStandQuery& closestStand)
{
    double bestDistance = 100.0;
    const Airport* closest = nullptr;
    const Airport* neighbour = nullptr;
    for (const Airport& airport : airportDirectory.airports) {
        const double distance = gf_distanceNm(position, {airport.latitude, airport.longitude});
        if (distance <= airportRadiusNm && distance < bestDistance) {
            // The previous best becomes the neighbour whenever a nearer airport is met. With
            // distances 4.0, 2.5 and 1.0 in walk order, the airport at 1.0 is the closest and the
            // one at 2.5 the neighbour. At equal distances the earlier entry stays.
            if (closest)
                neighbour = closest;
            closest = &airport;
            bestDistance = distance;
        }
    }
    if (!closest)
        return std::nullopt;
    if (!neighbour)
        return *closest;
    gf_log(fmt::format("Airport {} is closest, neighbour is {}", closest->code, neighbour->code));
    std::string closestStandId;
    std::string neighbourStandId;
    // Both pointers refer into the global vector, so the query must not change that vector. If
    // neither airport has a readable stand file, both distances are 100 and the tie goes to the
    // closest airport.
    const double closestStandNm = closestStand(*closest, position, closestStandId);
    const double neighbourStandNm = closestStand(*neighbour, position, neighbourStandId);
    if (closestStandNm <= neighbourStandNm)
        return *closest;
    gf_log(fmt::format(
        "Airport {} is closest, but stand {} at neighbouring airport {} is closest at {:.0F} meters ...",
        closest->code, neighbourStandId, neighbour->code, neighbourStandNm * metresPerNm));
    return *neighbour;
}

std::optional<Airport> gf_findAirport(const std::string& code)
{
    const auto found =
        std::find_if(airportDirectory.airports.begin(), airportDirectory.airports.end(),
                     [&code](const Airport& airport) { return airport.code == code; });
    if (found == airportDirectory.airports.end())
        return std::nullopt;
    return *found;
}

std::string gf_airportDisplayName(const Airport& airport)
{
    // The placeholder replaces only the code, so an airport with an empty code and IATA code FRA
    // shows as "? (FRA)".
    const std::string code = airport.code.empty() ? "?" : airport.code;
    if (airport.iata.empty())
        return code;
    return fmt::format("{} ({})", code, airport.iata);
}
