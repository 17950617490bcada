/*
 * Builds the list of park airports from a text file and a folder of airport files, and saves its
 * front entry back to that file. A read empties the list, takes the file's lines first and then
 * the folder's airports, resolving each code through the airport directory. The front position
 * carries meaning: the reserved stand, the file update and the distance query use the front entry
 * alone, so sorting or naming a destination changes what they act on. The list has no lock of its
 * own; parkAirportMutex covers currentParkAirport and g_reservedStand.
 */
#include "parking/park_airport_list.h"

#include "airportdata/loaded_airport.h"
#include "engine/aircraft_removal.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/status_line.h"
#include "foundation/text_files.h"
#include "foundation/text_utils.h"
#include "foundation/window_state.h"
#include "parking/park_airport.h"
#include "parking/park_services.h"
#include "parking/stand_lookup.h"
#include "platform/system/file_replace.h"
#include "platform/ui/window.h"
#include "refdata/airport_directory.h"
#include "settings/settings_keys.h"
#include "simlink/received_data.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace fs = std::filesystem;

std::list<ParkAirportEntry> g_parkAirports;

namespace {

constexpr std::string_view fileName = "my_park_airports.txt";
// More airports than this are re-sorted every 16 seconds at a noticeable cost.
constexpr std::size_t manyAirports = 3000;
constexpr double noAirportDistanceNm = 10000.0;

// LOG is tested here, after the caller has formatted its text, so a message costs its formatting
// even with logging off.
void lf_log(const std::string& text)
{
    if (LOG.current)
        gf_log(text);
}

void lf_logWarning(const std::string& text)
{
    if (LOG.current)
        gf_logWarning(text);
}

// The fields of a line; a line of blanks has none, like an empty one.
std::vector<std::string> lf_fields(std::string_view line)
{
    std::vector<std::string> fields = gf_splitComma(line);
    // Dropping the lone empty field lets callers test empty() before they read the first field.
    if (fields.size() == 1 && fields.front().empty())
        fields.clear();
    return fields;
}

// Exact comparison over the whole list: reading 3000 different airports takes about 4.5 million
// comparisons.
bool lf_listed(const std::string& icao)
{
    return std::ranges::find(g_parkAirports, icao, &ParkAirportEntry::icao) !=
           g_parkAirports.end();
}

// Code and position come from the directory, not from the text of the line. The distance of 0
// means nothing until the list has been sorted by distance.
ParkAirportEntry lf_entry(const Airport& airport, std::string reservedStand)
{
    return {airport.code, std::move(reservedStand), airport.latitude, airport.longitude, 0.0};
}

// One line of the file; false for an airport the directory does not know.
bool lf_readLine(const std::string& line)
{
    const std::vector<std::string> fields = lf_fields(line);
    if (fields.empty())
        return true;
    // A line such as "EHAM,A1,B2" is logged and skipped but still returns true, so bad syntax does
    // not fail the read as an unknown airport does.
    if (fields.size() > 2) {
        lf_logWarning(fmt::format("{}:{} wrong syntax, skipped", fileName, line));
        return true;
    }
    const std::optional<Airport> airport = gf_findAirport(fields[0]);
    if (!airport) {
        gf_showStatus(fmt::format("airport {} is unknown", fields[0]), true);
        return false;
    }
    // The first line for an airport wins; a later one is ignored even if it names another stand.
    if (lf_listed(airport->code)) {
        lf_logWarning(fmt::format("{}:{} double, skipped", fileName, airport->code));
        return true;
    }
    g_parkAirports.push_back(lf_entry(*airport, fields.size() == 2 ? fields[1] : ""));
    return true;
}

// The airports whose files the user keeps in my_thirdparty, by their file names' stems.
void lf_addThirdpartyAirports()
{
    // A missing folder adds nothing. Without this test the directory iterator below would throw
    // for it.
    if (!fs::is_directory(paths::myThirdparty))
        return;
    int32_t added = 0;
    for (const fs::directory_entry& item : fs::directory_iterator(paths::myThirdparty)) {
        if (!item.is_regular_file())
            continue;
        // The stem drops the last extension, so EHAM.txt and EHAM.dat both give EHAM and the
        // second one is found listed.
        const std::string code = item.path().stem().string();
        if (lf_listed(code))
            continue;
        const std::optional<Airport> airport = gf_findAirport(code);
        // A file not named after a known airport is passed over silently and does not affect the
        // result of the read.
        if (!airport)
            continue;
        g_parkAirports.push_back(lf_entry(*airport, ""));
        ++added;
    }
    if (added > 0)
        lf_log(fmt::format("{} park airport{} added from my_thirdparty folder(-s) ", added,
                           added > 1 ? "s" : ""));
}

// Without a stand the line is the bare code, with no trailing comma.
std::string lf_newLine(const ParkAirportEntry& front)
{
    return front.reservedStand.empty() ? front.icao
                                       : fmt::format("{},{}", front.icao, front.reservedStand);
}

// The file's lines with the front entry's line updated or added.
std::vector<std::string> lf_linesWithFront(const ParkAirportEntry& front)
{
    std::vector<std::string> lines;
    TextFileReader reader;
    if (!reader.open(paths::myParkAirports)) {
        lines.push_back(lf_newLine(front));
        lf_log(fmt::format("{} created with {}", fileName, lines.front()));
        return lines;
    }
    reader.readIntoVector(lines);
    // The parsed first field is compared, not the raw text. The empty test has to come first
    // because front() on an empty vector is undefined. Only the first matching line is found.
    const auto same = std::ranges::find_if(lines, [&front](const std::string& line) {
        const std::vector<std::string> fields = lf_fields(line);
        return !fields.empty() && fields.front() == front.icao;
    });
    if (same != lines.end()) {
        *same = fmt::format("{},{}", front.icao, front.reservedStand);
        lf_log(fmt::format("{}:{},{} updated stand", fileName, front.icao, front.reservedStand));
        return lines;
    }
    // The position does not matter to the file, since the writer sorts the lines, but the log call
    // below takes the new line from the front.
    lines.insert(lines.begin(), lf_newLine(front));
    lf_log(fmt::format("{}:{} new entry", fileName, lines.front()));
    return lines;
}

// Gives a stand only while ground info has arrived, no parking is under way, the front entry is
// the loaded airport and its stand differs from the current reservation.
std::optional<std::string> lf_userStandToReserve()
{
    if (!groundInfoReceived.load() || parkingBusy.load() || g_parkAirports.empty())
        return std::nullopt;
    const ParkAirportEntry& front = g_parkAirports.front();
    {
        const std::lock_guard lock(parkAirportMutex);
        if (front.icao != currentParkAirport.icao || front.reservedStand == g_reservedStand)
            return std::nullopt;
    }
    // Nothing moves while the user's aircraft is on a stand, and an entry without a stand does not
    // cancel the present reservation.
    if (!gf_userStand().empty() || front.reservedStand.empty())
        return std::nullopt;
    return front.reservedStand;
}

// A name that no loaded stand has is ignored.
void lf_setReservedFlag(const std::string& id, bool reserved)
{
    if (ParkPos* stand = gf_findStandByName(id))
        stand->reserved = reserved;
}

// The loaded park airport's reserved stand moves to the one the list names for it; the message
// tells, or stays as it was when nothing moves.
void lf_moveReservedStand(std::string& message)
{
    const std::optional<std::string> stand = lf_userStandToReserve();
    if (!stand)
        return;
    std::string old;
    {
        const std::lock_guard lock(parkAirportMutex);
        old = g_reservedStand;
    }
    // Going from A1 to B4 reads: reserved stand changed from "A1" to "B4". With no earlier
    // reservation the first name is empty.
    message = fmt::format("reserved stand changed from \"{}\" to \"{}\"", old, *stand);
    if (!old.empty())
        lf_setReservedFlag(old, false);
    {
        // The new name is in place before gf_clearReservedStand runs, and the old stand's flag is
        // already off by then.
        const std::lock_guard lock(parkAirportMutex);
        g_reservedStand = *stand;
    }
    gf_clearReservedStand();
    lf_setReservedFlag(*stand, true);
    ui::gf_invalidate(window_bands::statisticsPanel);
}

} // namespace

bool gf_readParkAirports()
{
    // The order goes too: a destination put at the front earlier loses that place unless the file
    // order gives it back.
    g_parkAirports.clear();
    bool result = true;
    TextFileReader reader;
    if (reader.open(paths::myParkAirports)) {
        std::vector<std::string> lines;
        reader.readIntoVector(lines);
        // The call stands left of && so that each line is read even after one has failed; the
        // other way round, reading would stop at the first unknown airport.
        for (const std::string& line : lines)
            result = lf_readLine(line) && result;
    } else {
        lf_log(fmt::format("{} not found", paths::myParkAirports.string()));
    }
    // Counted before the folder's airports are added, so the log line and the warning speak of the
    // file alone.
    const std::size_t count = g_parkAirports.size();
    if (count > 0)
        lf_log(fmt::format("{} park airport{} read from \"{}\"", count, count > 1 ? "s" : "",
                           fileName));
    if (count > manyAirports)
        gf_showStatus(fmt::format("Warning: There are a lot of airports ({}) in {}, that will "
                                  "cost MRVN much cpu time, and may give stutters",
                                  count, fileName),
                      true);
    lf_addThirdpartyAirports();
    return result;
}

void gf_writeParkAirports()
{
    if (g_parkAirports.empty())
        return;
    std::vector<std::string> lines = lf_linesWithFront(g_parkAirports.front());
    // Sorting brings equal lines together, which std::unique needs: B, A, B becomes A, B, B and
    // then A, B.
    std::ranges::sort(lines);
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    std::string content;
    for (const std::string& line : lines)
        content += line + "\r\n";
    gf_platformReplaceFile(paths::myParkAirports, content);
}

void gf_setDestinationAirport(const std::string& icao, const GeoPosition& position)
{
    const auto listed = std::ranges::find(g_parkAirports, icao, &ParkAirportEntry::icao);
    if (listed != g_parkAirports.end()) {
        // splice relinks the node without copying it, so the entry keeps its reserved stand and
        // references to it stay valid. Nothing changes if it is already in front.
        g_parkAirports.splice(g_parkAirports.begin(), g_parkAirports, listed);
        return;
    }
    g_parkAirports.push_front({icao, "", position.lat, position.lon, 0.0});
    // Must follow the insertion, because the writer saves whichever entry is in front.
    gf_writeParkAirports();
}

bool gf_checkParkAirports(bool checkReservedStand, std::string& message)
{
    // The list has been rebuilt by now even on failure, just without the unknown airports; the
    // reserved stand is left alone.
    if (!gf_readParkAirports())
        return false;
    if (checkReservedStand)
        lf_moveReservedStand(message);
    // A message the caller passes in non-empty is kept, so this text appears only if it came in
    // empty and no stand moved.
    if (message.empty())
        message = "park airports and stands are okay";
    return true;
}

void gf_sortParkAirportsByDistance(const GeoPosition& user)
{
    // All distances are set before sorting, so the comparator reads fixed values instead of
    // computing them at each comparison.
    for (ParkAirportEntry& entry : g_parkAirports)
        entry.distance = gf_distanceNm(user, {entry.latitude, entry.longitude});
    g_parkAirports.sort([](const ParkAirportEntry& a, const ParkAirportEntry& b) {
        return a.distance < b.distance;
    });
}

double gf_firstParkAirportDistanceNm(const GeoPosition& user)
{
    if (g_parkAirports.empty())
        return noAirportDistanceNm;
    // Measured afresh, as the stored distance dates from the last sort and the user may have moved
    // since.
    const ParkAirportEntry& front = g_parkAirports.front();
    return gf_distanceNm(user, {front.latitude, front.longitude});
}
