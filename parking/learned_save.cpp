/*
 * Builds a reduced copy of the loaded airport from the global stand list and airport info, writes
 * it to the learned file and puts the outcome on the status line. A hand-made airport is saved
 * with all its stands and its quality figures, another one with its learned parts alone and both
 * figures zero. The work is done on copies, so the stands in use are not altered. The update count
 * and the parameter flag are cleared last, because the status text reads both.
 */
#include "parking/learned_save.h"

#include "airportdata/airport_file.h"
#include "airportdata/learned_files.h"
#include "airportdata/loaded_airport.h"
#include "airportdata/park_pos.h"
#include "airportdata/quality_factor.h"
#include "foundation/clock.h"
#include "foundation/status_line.h"
#include "parking/park_airport.h"
#include "parking/real_learning.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace fs = std::filesystem;

namespace {

// What the learning added to a stand of the airport file: its learned entries, and the stand
// itself when it holds one of them or the learning changed it.
std::optional<ParkPos> lf_learnedPart(const ParkPos& stand)
{
    ParkPos copy = stand;
    std::erase_if(copy.options, [](const ParkOption& entry) { return !entry.learned; });
    // A stand can be kept with no entries at all when it was made by hand or its radius or cargo
    // flag changed. Of three entries with one learned, that one is saved.
    if (copy.options.empty() && !copy.manual && !copy.radiusChanged && !copy.cargoChanged)
        return std::nullopt;
    return copy;
}

std::vector<ParkPos> lf_standsToSave()
{
    std::vector<ParkPos> stands;
    for (const ParkPos& stand : g_parkStands) {
        std::optional<ParkPos> saved = g_handmade ? stand : lf_learnedPart(stand);
        if (!saved)
            continue;
        // Numbers the copy only; the stand in g_parkStands keeps its own numbers.
        gf_renumberOptions(*saved);
        stands.push_back(std::move(*saved));
    }
    return stands;
}

ParkAirport lf_airportToSave()
{
    ParkAirport airport;
    airport.icao = gf_parkAirportInUse().value_or(ParkAirportInUse{}).icao;
    airport.airportName = g_parkAirportInfo.airportName;
    airport.publisher = g_parkAirportInfo.publisher;
    airport.altitude = g_parkAirportInfo.altitude;
    airport.stands = lf_standsToSave();
    const int64_t quality = g_handmade ? gf_QualityFactor(airport.stands) : 0;
    airport.qfReal = g_handmade ? gf_realQuality(quality) : 0;
    airport.qfSoft = g_handmade ? gf_softQuality(quality) : 0;
    return airport;
}

// The path of the airport's learned file, its publisher folder created when missing.
std::optional<fs::path> lf_learnedPath(const ParkAirport& airport)
{
    std::optional<fs::path> path = gf_learnedFilePath(airport.icao, airport.publisher);
    // create_directory makes only the last folder of the path, and a folder that exists already is
    // no error.
    if (path && !airport.publisher.empty() && airport.publisher != "stock" &&
        airport.publisher != "simaddon")
        fs::create_directory(path->parent_path());
    return path;
}

void lf_report(bool saved, const std::string& pathText)
{
    const std::string time = gf_utcClockText();
    if (!saved) {
        gf_showStatus(fmt::format("{} saving \"{}\" did not succeed", time, pathText), true);
        return;
    }
    const int32_t updates = g_learnedUpdates;
    // A count of 1 reads "1 update", 0 and 2 read "0 updates" and "2 updates".
    gf_showStatus(fmt::format("{}{} \"{}\" saved with {} update{} {}", time,
                              g_handmade ? " handmade" : "", pathText, updates,
                              updates == 1 || updates < 0 ? "" : "s",
                              parkingParametersChanged.load()
                                  ? "and one or more parameter changes"
                                  : ""),
                  true);
}

} // namespace

void gf_saveLearnedFile()
{
    const ParkAirport airport = lf_airportToSave();
    const std::optional<fs::path> path = lf_learnedPath(airport);
    // Without a path nothing is written and the save counts as not done; the message then names
    // the airport code with ".xml".
    const bool saved = path && airport.saveToFile(*path, true);
    lf_report(saved, path ? path->string() : airport.icao + ".xml");
    g_learnedUpdates = 0;
    parkingParametersChanged = false;
}
