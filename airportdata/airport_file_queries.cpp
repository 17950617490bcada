/*
 * Answers questions about a single airport file, parsing it into a document that lives only for
 * the call. The closest-stand query turns the airport's code into a file reference, fetches a
 * temporary copy when the reference points into the archive, and scans the stands. The publisher
 * readers take a path and look only at parameters. No state is kept between calls.
 */
#include "airportdata/airport_file_queries.h"

#include "airportdata/airport_file.h"
#include "airportdata/airport_lookup.h"
#include "foundation/file_utils.h"
#include "foundation/log.h"
#include "foundation/xml_utils.h"

#include <exception>
#include <optional>

#include <fmt/format.h>
#include <pugixml.hpp>

namespace fs = std::filesystem;

namespace {

// The distance given when no stand is known.
constexpr double noStandNm = 100.0;
// A maker named with fewer characters says too little to hand the file on.
constexpr std::size_t shortestMakerName = 4;

double lf_closestStandInFile(const fs::path& file, const GeoPosition& position,
                             std::string& standId)
{
    pugi::xml_document document;
    if (!document.load_file(file.c_str()))
        return noStandNm;
    const pugi::xml_node parkpositions = document.child("parkpositions");
    if (!parkpositions)
        return noStandNm;
    double best = noStandNm;
    for (const pugi::xml_node stand : parkpositions.children("parkpos")) {
        const GeoPosition standPosition{gf_attributeDouble(stand, "latitude"),
                                        gf_attributeDouble(stand, "longitude")};
        const double distance = gf_distanceNm(position, standPosition);
        // Strictly less, so with stands at 5, 3 and 3 NM the id is set twice and stays with the
        // second stand; one at exactly 100 NM does not count.
        if (distance < best) {
            best = distance;
            standId = gf_attributeText(stand, "id");
        }
    }
    return best;
}

double lf_closestStand(const Airport& airport, const GeoPosition& position, std::string& standId)
{
    const std::string reference = gf_findAirportFile(airport.code);
    if (reference.empty())
        return noStandNm;
    // Local references start with "airports" and archive ones with "archive/", so the prefix
    // decides whether a download is needed.
    if (reference.starts_with("airports"))
        return lf_closestStandInFile(reference, position, standId);
    // The copy has to outlive the scan below, as its file is removed when this object goes out of
    // scope.
    const TemporaryFile copy(airport.code + ".xml");
    if (!gf_downloadArchiveFile(reference, copy.path()).empty())
        return noStandNm;
    return lf_closestStandInFile(copy.path(), position, standId);
}

bool lf_namesItsMaker(const std::optional<std::string>& name)
{
    // The size counts bytes: "Abc" is too short, "Abcd" is enough, and a missing parameter counts
    // as no name.
    return name && name->size() >= shortestMakerName;
}

} // namespace

double gf_readDestApfForClosestStand(const Airport& airport, const GeoPosition& position,
                                     std::string& standId)
{
    // The lookup raises filesystem_error when a path cannot be examined; here that becomes the
    // same answer as an airport without a file.
    try {
        return lf_closestStand(airport, position, standId);
    } catch (const std::exception& failure) {
        gf_log(fmt::format("exception in gf_readDestApfForClosestStand: {}", failure.what()));
        return noStandNm;
    }
}

std::string gf_readFilePublisher(const fs::path& path)
{
    pugi::xml_document document;
    if (!document.load_file(path.c_str()))
        return "";
    return gf_readTextParameter(document, "publisher").value_or("");
}

std::string gf_unknownPublisherNote(const fs::path& path)
{
    pugi::xml_document document;
    if (!document.load_file(path.c_str()))
        return fmt::format("\"{}\" not found", path.string());
    // A missing publisher parameter also differs from "unknown" and so gives no note.
    if (gf_readTextParameter(document, "publisher") != "unknown")
        return "";
    const std::optional<std::string> manufacturer = gf_readTextParameter(document, "manufacturer");
    const std::optional<std::string> creator = gf_readTextParameter(document, "creator");
    if (lf_namesItsMaker(manufacturer) || lf_namesItsMaker(creator))
        return "";
    return fmt::format("{}={}, {}={}", "manufacturer", manufacturer.value_or(""), "creator",
                       creator.value_or(""));
}
