/*
 * Loads an airport file as the park airport and fills the header, the stands with their entries,
 * the quality factor and the overlaps between stands. gf_readApf wraps the run and turns
 * exceptions into the returned text. Inside it the header comes first, because its publisher helps
 * to locate the learned file; the stands follow, then the learned overlay, and last the numbering
 * on which the overlaps depend. Results go into the caller's objects and into shared globals,
 * settings and window state as each step finishes, so an error return does not undo the earlier
 * steps.
 */
#include "airportdata/airport_reader.h"

#include "airportdata/airport_lookup.h"
#include "airportdata/learned_files.h"
#include "airportdata/loaded_airport.h"
#include "airportdata/quality_factor.h"
#include "feed/traffic_reader.h"
#include "foundation/errors.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/text_utils.h"
#include "foundation/window_state.h"
#include "foundation/xml_utils.h"
#include "parking/park_airport.h"
#include "platform/ui/window.h"
#include "settings/settings_items.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"

#include <exception>
#include <filesystem>
#include <mutex>
#include <numbers>
#include <string_view>
#include <unordered_set>

#include <fmt/format.h>

namespace fs = std::filesystem;

namespace {

constexpr double radiansPerDegree = std::numbers::pi / 180.0;
// Room made for the entries of a stand while they are read.
constexpr std::size_t entryRoom = 128;
// Two stands overlap when their radii add up to more than this times their distance.
constexpr double overlapFactor = 1.1;
constexpr int32_t defaultParkingPercentage = 30;
constexpr std::string_view localPrefix = "airports";

// The blank belongs to the prefix: "TOW 1" is a tug, "TOWER1" is not.
bool lf_isTug(std::string_view callsign) { return callsign.starts_with("TOW "); }

AirlineAndType lf_readAirlineAndType(const pugi::xml_node& element)
{
    return {gf_attributeText(element, "airl"), gf_attributeText(element, "type")};
}

// Reads the entries of one stand in file order. Tugs are dropped only from airport files; entries
// of a learned file are all kept.
std::vector<ParkOption> lf_readEntries(const pugi::xml_node& element, EntrySource source)
{
    std::vector<ParkOption> entries;
    entries.reserve(entryRoom);
    int32_t sequence = 1;
    for (const pugi::xml_node option : element.children("opt")) {
        // The entry is built with the next free number, which is used up only when the entry is
        // kept: of "A1", "TOW 1" and "B2" in an airport file, the first gets 1 and the last gets
        // 2.
        ParkOption entry = gf_readParkOption(option, sequence, source);
        if (source == EntrySource::AirportFile && lf_isTug(entry.callsign))
            continue;
        entries.push_back(std::move(entry));
        ++sequence;
    }
    entries.shrink_to_fit();
    return entries;
}

// Returns a copy made under the lock, so the long load can use the code without holding the mutex.
std::string lf_parkAirportCode()
{
    const std::lock_guard lock(parkAirportMutex);
    return currentParkAirport.icao;
}

void lf_repaintStatistics() { ui::gf_invalidate(window_bands::statisticsPanel); }

// The parameters of the header: RT_traffic_week, publisher, altitude (required) and airport name.
void lf_readHeader(const pugi::xml_document& document, ParkAirportInfo& info)
{
    g_rtTrafficWeek = gf_readIntParameter(document, "RT_traffic_week").value_or(0);
    windowState.rtTrafficWeek = g_rtTrafficWeek;
    info.publisher = gf_readTextParameter(document, "publisher").value_or("");
    // Only a missing altitude element stops the load. One without a number reads as 0 and passes.
    const std::optional<int32_t> altitude = gf_readIntParameter(document, "altitude");
    if (!altitude)
        throw vtm::UserErrorException(65, std::string("Parameter ") + "altitude" + " not found");
    info.altitude = *altitude;
    {
        // The lock covers just this one write, in a block of its own, so it is not held while the
        // rest of the header is read.
        const std::lock_guard lock(parkAirportMutex);
        currentParkAirport.elevation = *altitude;
    }
    info.airportName = gf_readTextParameter(document, "airport_name").value_or("");
}

void lf_logIndented(std::string_view name, const std::string& value)
{
    gf_logIndented(fmt::format("{:24}: {}", name, value));
}

// Without a learned file the wanted share of parked aircraft is the default, and fixed.
void lf_noLearnedFile()
{
    // Sets the value before it is shown and logged, and disables the control; the overlay enables
    // it again once an airport with a learned file is loaded.
    parking_percentage.current = defaultParkingPercentage;
    ui::gf_setEnabled(parking_percentage.controlId, false);
    gf_showIntValue(parking_percentage);
    lf_logIndented(parking_percentage.name, fmt::format("{}%", defaultParkingPercentage));
}

// The learned file of the airport laid over the stands, when there is one; the quality factor
// is then computed anew.
void lf_overlayLearnedFile(const std::string& icao, const ParkAirportInfo& info,
                           int64_t& qualityPair, std::vector<ParkPos>& stands,
                           std::optional<fs::path>& learnedPath)
{
    // Needs info.publisher, so the header must have been read by now. The path is also handed back
    // to the caller, which names it in the log for a handmade airport.
    learnedPath = gf_learnedFilePath(icao, info.publisher);
    if (!learnedPath) {
        gf_logWarning(fmt::format("airport code \"{}\" names no learned file", icao));
        lf_noLearnedFile();
        return;
    }
    if (!fs::exists(*learnedPath)) {
        lf_noLearnedFile();
        return;
    }
    ui::gf_setEnabled(parking_percentage.controlId, true);
    gf_readLearned(*learnedPath, info, stands, g_handmade);
    // Replaces the pair taken from the file's Qf_real and Qf_soft, since those describe the stands
    // as they were before the overlay.
    qualityPair = gf_QualityFactor(stands);
    if (g_handmade)
        gf_log("A handmade airport file overruled the archived file!");
}

// Compares each stand with all others, so an overlapping pair is recorded on both sides. The work
// grows with the square of the number of stands. Numbers must be unique by now, as they are what
// the lists store.
void lf_buildStandOverlaps(std::vector<ParkPos>& stands)
{
    for (ParkPos& stand : stands) {
        for (const ParkPos& other : stands) {
            const double distance = gf_distanceNm(stand.position(), other.position());
            // Example: two radii of 0.02 NM add up to 0.04. At a distance of 0.03 the limit is
            // 0.033 and the stands overlap; at 0.04 it is 0.044 and they do not, although the
            // circles just touch.
            const bool overlap = stand.radius + other.radius > overlapFactor * distance;
            // A stand lies at distance 0 from itself and would pass the overlap test, so it is
            // left out by its number.
            if (other.number != stand.number && overlap)
                stand.overlaps.push_back(other.number);
        }
        stand.overlaps.shrink_to_fit();
    }
}

void lf_showSummary(const ParkAirportInfo& info, int64_t qualityPair, std::size_t standCount)
{
    {
        // The status mutex guards the texts in windowState. It is released before the repaint and
        // the logging and taken again for the quality text.
        const std::lock_guard lock(windowState.statusMutex);
        windowState.parkAirportPublisher = info.publisher;
    }
    windowState.handMade = g_handmade;
    lf_repaintStatistics();
    const std::string qualityText = gf_qualityText(qualityPair);
    lf_logIndented("publisher", info.publisher);
    lf_logIndented("altitude", fmt::format("{} ft", info.altitude));
    lf_logIndented("num_parkpos", fmt::format("{}", standCount));
    lf_logIndented("quality factor", qualityText);
    lf_logIndented("RT traffic week", fmt::format("{}", g_rtTrafficWeek));
    {
        const std::lock_guard lock(windowState.statusMutex);
        windowState.qualityText = qualityText;
    }
    lf_repaintStatistics();
}

// Parking is active at the airport: its file is read.
void lf_activateParking(const ParkAirportInfo& info)
{
    // Runs as the last step of a load, after the stands, their numbers and their overlaps are
    // complete.
    parkingActive = true;
    ui::gf_setEnabled(flushStaticButton.controlId, true);
    parkingParametersChanged = false;
    trafficReader.groundElevation.set(info.altitude);
    lf_repaintStatistics();
}

std::string lf_readApf(const std::string& reference, const std::string& icao,
                       ParkAirportInfo& info, int64_t& qualityPair, std::vector<ParkPos>& stands)
{
    fs::path file = reference;
    // An archive file is fetched to one fixed place, which the next download replaces. A failed
    // download returns at once, so a copy left there by an earlier airport is not read in its
    // place.
    if (!reference.starts_with(localPrefix)) {
        file = paths::airports / "park_airport.xml";
        if (std::string failure = gf_downloadArchiveFile(reference, file); !failure.empty())
            return failure;
    }
    // Cleared for each load, so that the flag of the previous airport does not carry over; the
    // overlay tests it after reading the learned file.
    g_handmade = false;
    pugi::xml_document document;
    if (const pugi::xml_parse_result loaded = document.load_file(file.c_str()); !loaded)
        return fmt::format("{} could not be loaded: {}", reference, loaded.description());
    // Checked before any value is taken from the file, so a refused file changes neither the
    // header nor the stands.
    if (!gf_checkMetaBlock(document))
        return fmt::format("{} but refused to load, copyright problem", reference);

    lf_readHeader(document, info);
    gf_readParkPositions(document, stands);
    // A missing quality parameter goes in as -1, the mark for no value, which keeps it apart from
    // a real 0.
    qualityPair = gf_qualityPair(gf_readIntParameter(document, "Qf_real").value_or(-1),
                                 gf_readIntParameter(document, "Qf_soft").value_or(-1));
    std::optional<fs::path> learnedPath;
    lf_overlayLearnedFile(icao, info, qualityPair, stands, learnedPath);
    windowState.standsCount = static_cast<int32_t>(stands.size());
    lf_repaintStatistics();

    // Stands are numbered from 1 in list order, after the overlay has worked on the list and
    // before the overlaps, which refer to these numbers.
    int32_t number = 0;
    for (ParkPos& stand : stands)
        stand.number = ++number;
    lf_buildStandOverlaps(stands);

    // The path is set whenever g_handmade is true: the flag starts out false, and the overlay
    // returns early, leaving it so, when there is no path.
    const std::string source = g_handmade ? learnedPath->string() : reference;
    gf_log(fmt::format("Airport file read from \"{}\" for {}", source, info.airportName));
    lf_showSummary(info, qualityPair, stands.size());
    lf_activateParking(info);
    // An airport without stands is reported only here, after it has been shown and activated; the
    // earlier failures return before that.
    return stands.empty() ? "no stands found" : "";
}

} // namespace

std::string gf_readApf(const std::string& reference, ParkAirportInfo& info,
                       int64_t& qualityPair, std::vector<ParkPos>& stands)
{
    const std::string icao = lf_parkAirportCode();
    // Without a code there is no learned file to look for, so the load stops before anything is
    // downloaded or changed.
    if (icao.empty())
        return "gf_readApf, no park airport set";
    try {
        return lf_readApf(reference, icao, info, qualityPair, stands);
    } catch (const std::exception& failure) {
        return fmt::format("exception in readApf: {}", failure.what());
    }
}

// Appends to the list without clearing it. A file with no parkpositions element gives no stands
// and no error, since pugixml iterates an empty node as an empty range.
void gf_readParkPositions(const pugi::xml_node& document, std::vector<ParkPos>& stands)
{
    std::unordered_set<std::string> ids;
    for (const pugi::xml_node element : document.child("parkpositions").children("parkpos")) {
        std::string id = gf_attributeText(element, "id");
        // A repeated id ends the whole reading with an exception, not just the one stand; stands
        // read before it remain in the list.
        if (!ids.insert(id).second)
            throw vtm::UserErrorException(94,
                                          "Parking position " + id + " appears more than once?");
        stands.push_back(gf_readStand(element, EntrySource::AirportFile));
    }
}

ParkOption gf_readParkOption(const pugi::xml_node& element, int32_t sequence, EntrySource source)
{
    auto [callsign, callsign2] = gf_splitAtColon(gf_attributeText(element, "cs"));
    std::string registration = gf_attributeText(element, "reg");
    // What is known for the registration wins over the file's airl and type attributes, which
    // serve only when the lookup finds nothing. The lookup must come before the registration is
    // moved into the entry.
    std::optional<AirlineAndType> identity = gf_registeredAirlineAndType(registration);
    if (!identity)
        identity = lf_readAirlineAndType(element);
    ParkOption entry;
    entry.airline = std::move(identity->airline);
    entry.type = std::move(identity->type);
    entry.registration = std::move(registration);
    entry.callsign = std::move(callsign);
    entry.callsign2 = std::move(callsign2);
    entry.halfHours = gf_hours2bitset(gf_attributeText(element, "hh"));
    entry.sequence = sequence;
    entry.day = gf_attributeInt(element, "day");
    entry.learned = source == EntrySource::LearnedFile;
    entry.soft = gf_attributeBool(element, "soft");
    return entry;
}

ParkPos gf_readStand(const pugi::xml_node& element, EntrySource source)
{
    // Only the heading is converted, 90 degrees becoming about 1.571 radians; latitude and
    // longitude are passed on as they stand in the file.
    const StandPosition position{gf_attributeDouble(element, "latitude"),
                                 gf_attributeDouble(element, "longitude"),
                                 gf_attributeDouble(element, "heading") * radiansPerDegree};
    return ParkPos(gf_attributeText(element, "id"), lf_readEntries(element, source), position,
                   gf_attributeDouble(element, "radius"), gf_attributeBool(element, "cargo"),
                   gf_attributeBool(element, "ramp"), gf_attributeBool(element, "heli"));
}

// Refuses a small box at the zero point, edges included, where a missing or zeroed position would
// fall: 0/0 and 0.0005/0.03 are unusable, while 0/0.06 and -0.0001/0 are accepted. Both
// coordinates must lie in the box.
bool gf_isUsablePosition(const GeoPosition& position)
{
    const bool nearZero = position.lat >= 0 && position.lat <= 0.0009 && position.lon >= 0 &&
                          position.lon <= 0.05;
    return !nearZero;
}
