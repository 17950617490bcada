// The traffic datagram parser: TrafficReader::onDatagram and processLine with its filters.
#include "feed/traffic_reader.h"

#include <array>
#include <exception>
#include <numbers>
#include <utility>

#include <fmt/format.h>

#include "feed/traffic_fields.h"
#include "feed/traffic_queue.h"
#include "foundation/log.h"
#include "foundation/log_throttle.h"
#include "parking/park_airport.h"
#include "settings/settings_keys.h"

namespace {

// The fields of a traffic line that the parser reads, numbered from 0.
enum Field : std::size_t {
    // Each number counts the commas before the field, so an empty field still has to take its
    // place in the list.
    hexidField = 1,
    latitudeField = 2,
    longitudeField = 3,
    altitudeField = 4,
    verticalSpeedField = 5,
    trackField = 7,
    groundSpeedField = 8,
    callsignField = 9,
    typeField = 10,
    registrationField = 11,
    originField = 12,
    destinationField = 13,
    timestampField = 14,
    sourceField = 15,
    kindField = 17,
    trueAirspeedField = 20,
    rollField = 23,
    trueHeadingField = 25,
    categoryField = 28,
};

constexpr double degreesToRadians = std::numbers::pi / 180.0;
constexpr double radiansToDegrees = 180.0 / std::numbers::pi;
constexpr std::size_t longestRegistration = 12;
constexpr std::size_t longestType = 4;
// Inclusive: hexid 10000 is dropped and 10001 passes.
constexpr uint32_t highestNonLiveHexid = 10000;
// Without a park airport the ground rule compares with an elevation below any airport.
constexpr double unknownElevationFt = -1000.0;
constexpr double groundRuleCeilingFt = 14000.0;
constexpr double parkAirportReachNm = 5.0;
constexpr double autoRangeCeilingAboveParkFt = 3000.0;

constexpr std::array<std::string_view, 5> droppedCategories{"B1", "B2", "B4", "C1", "C2"};
constexpr std::array<std::string_view, 7> droppedTypes{"GRND", "GLID", "SERV", "BALL",
                                                       "PARA", "SHIP", "EMER"};
constexpr std::array<std::string_view, 3> noType{"null", "0", "ZZZZ"};

template <std::size_t n>
bool lf_isOneOf(std::string_view text, const std::array<std::string_view, n>& list)
{
    for (const std::string_view entry : list)
        if (text == entry)
            return true;
    return false;
}

// The message kind carrying the aircraft's own true heading: "adsb_icao", also as the data
// providers publish it, behind a one-letter prefix and "_" ("F_adsb_icao").
bool lf_isAdsbIcao(std::string_view kind)
{
    constexpr std::string_view adsbIcao = "adsb_icao";
    // The size test comes first, so kind[1] is read only when the text is exactly two characters
    // longer than the name.
    if (kind.size() == adsbIcao.size() + 2 && kind[1] == '_')
        kind.remove_prefix(2);
    return kind == adsbIcao;
}

std::string_view lf_unlessNull(std::string_view text) { return text == "null" ? std::string_view{} : text; }

bool lf_holdsAtSign(std::string_view text) { return text.find('@') != std::string_view::npos; }

// The true airspeed of an aircraft that reports none, by its altitude.
double lf_defaultTrueAirspeed(double altitude)
{
    // The upper bounds are inclusive: 2000 ft gives 180 and 2001 ft gives 220. An aircraft put on
    // the ground arrives here with altitude 0 and so gets 180.
    if (altitude <= 2000.0)
        return 180.0;
    if (altitude <= 5000.0)
        return 220.0;
    if (altitude <= 10000.0)
        return 250.0;
    if (altitude <= 20000.0)
        return 350.0;
    return 430.0;
}

// Whether an aircraft below the ground rule's ceiling stands on the ground, by its height above
// the elevation and its ground speed.
bool lf_onGroundNearElevation(double altitude, double elevation, double groundSpeed)
{
    const double height = altitude - elevation;
    const double distance = std::abs(height);
    // The higher the aircraft, the slower it must be to count as on the ground: 40 ft above the
    // elevation passes at 110 kt, 80 ft only up to 80 kt. At or below the elevation the speed does
    // not matter. With the elevation of -1000 ft an altitude above 0 is over 1000 ft high, so no
    // case holds.
    return height <= 0.0 || (distance <= 45.0 && groundSpeed <= 120.0) ||
           (distance <= 90.0 && groundSpeed <= 80.0) || (distance <= 120.0 && groundSpeed <= 43.0);
}

struct ParkAirportFix {
    bool chosen = false;
    GeoPosition position;
    double elevation = 0.0;
};

ParkAirportFix lf_parkAirportFix()
{
    // The three values are copied under one lock, so position and elevation belong to the same
    // airport.
    const std::lock_guard lock(parkAirportMutex);
    return {!currentParkAirport.icao.empty(),
            {currentParkAirport.latitude, currentParkAirport.longitude},
            currentParkAirport.elevation};
}

void lf_logException(LogThrottle& throttle, const std::exception& error)
{
    gf_logThrottled(throttle, gf_log,
                    [&] { return fmt::format("exception in processLine: {}", error.what()); });
}

} // namespace

void TrafficReader::onDatagram()
{
    // The whole text is searched before it is split, so a match in any field drops the line.
    if (currentDatagram.find(" VEH") != std::string_view::npos)
        return;
    // A line of very many fields grows the list; a failure to grow it drops only this line.
    try {
        gf_splitTrafficFields(currentDatagram, fields);
    } catch (const std::exception& error) {
        lf_logException(exceptionLines, error);
        return;
    }
    processLine();
}

void TrafficReader::processLine()
{
    try {
        TrafficLine line;
        // An exception in parsing or queueing costs this one line; the caller goes on with the
        // next datagram.
        if (parseLine(line))
            queue(line);
    } catch (const std::exception& error) {
        lf_logException(exceptionLines, error);
    }
}

std::string_view TrafficReader::field(std::size_t index) const
{
    // A line with fewer fields reads the missing ones as empty.
    return index < fields.size() ? fields[index] : std::string_view{};
}

// The steps in their order; false drops the line. A field that cannot be read drops it as well.
bool TrafficReader::parseLine(TrafficLine& line)
{
    const auto timestamp = gf_readNumberField(field(timestampField));
    if (!timestamp)
        return false;
    // Stored before the filters run, so a line that is dropped further down still moves
    // lastTimestamp.
    lastTimestamp.store(*timestamp);
    line.timestamp = *timestamp;

    if (!checkRegistration(line))
        return false;

    const auto latitude = gf_readNumberField(field(latitudeField));
    if (!latitude || *latitude < -90.0 || *latitude > 90.0)
        return false;
    const auto longitude = gf_readNumberField(field(longitudeField));
    if (!longitude || *longitude < -180.0 || *longitude > 180.0)
        return false;
    // A position next to (0, 0) is a receiver without a fix.
    if (*latitude >= 0.0 && *latitude <= 0.0009 && *longitude >= 0.0 && *longitude <= 0.05)
        return false;
    const GeoPosition position{*latitude, *longitude};
    line.sample.lat = *latitude;
    line.sample.lon = *longitude;

    // A position exactly at the range is kept.
    if (gf_distanceNm(referencePosition.get(), position) > lateralRangeNm.load())
        return false;

    // Comes after the range test but before the type, hexid and ground filters, so callsigns of
    // aircraft in range are collected even when their line is dropped later.
    collectCallsign();

    line.type = field(typeField);
    // An emptied type is what makes checkCategory drop the line, so this has to come before that
    // call.
    if (lf_isOneOf(line.type, noType))
        line.type = {};
    if (!checkCategory(line))
        return false;

    PositionSample& sample = line.sample;
    if (lf_isAdsbIcao(field(kindField))) {
        const auto trueHeading = gf_readNumberField(field(trueHeadingField));
        // Unreadable or above 360 drops the line, but a negative value only leaves the sample
        // without a true heading. 90 is stored as about 1.571 radians.
        if (!trueHeading || *trueHeading > 360.0)
            return false;
        if (*trueHeading >= 0.0) {
            // North is stored as a full turn: a true heading of 0 would read as none.
            sample.trueHeading = *trueHeading == 0.0 ? 2.0 * std::numbers::pi
                                                     : *trueHeading * degreesToRadians;
            sample.hasTrueHeading = true;
            sample.trueHeadingGiven = true;
        }
    }

    const auto hexid = gf_readHexIdField(field(hexidField));
    if (!hexid)
        return false;
    if (*hexid <= highestNonLiveHexid)
        return false;
    line.hexid = *hexid;

    const auto groundSpeed = gf_readNumberField(field(groundSpeedField));
    if (!groundSpeed)
        return false;
    sample.groundSpeed = *groundSpeed;
    const auto altitudeRead = gf_readNumberField(field(altitudeField));
    if (!altitudeRead)
        return false;

    // From here an altitude of exactly 0 means on the ground, and airborne is derived from it.
    // With an elevation of 300 ft, 340 ft at 110 kt becomes 0, while 340 ft at 130 kt stays
    // airborne.
    double altitude = *altitudeRead;
    if (altitude > 0.0) {
        if (altitude < groundRuleCeilingFt &&
            lf_onGroundNearElevation(altitude, groundElevation.get().value_or(unknownElevationFt),
                                     *groundSpeed))
            altitude = 0.0;
        // This rule has no ceiling: 35 kt or less counts as on the ground at whatever altitude is
        // reported.
        if (*groundSpeed <= 35.0)
            altitude = 0.0;
    } else {
        altitude = 0.0;
    }
    sample.altitude = altitude;
    sample.airborne = altitude != 0.0;
    // With the park airport at 500 ft, aircraft above 3500 ft are dropped and one at exactly 3500
    // ft stays. Aircraft on the ground skip this test.
    if (sample.airborne && autoRangeAt10Nm.load() && parkingActive.load() &&
        altitude > lf_parkAirportFix().elevation + autoRangeCeilingAboveParkFt)
        return false;

    if (!checkCallsign(line))
        return false;
    // Must follow both checks, since each may empty its text: a line needs a registration or a
    // callsign left to identify the aircraft.
    if (line.registration.empty() && line.callsign.empty())
        return false;

    // Aircraft on the ground are kept only within 5 NM of a chosen park airport; without one they
    // are all dropped.
    if (!sample.airborne) {
        const ParkAirportFix park = lf_parkAirportFix();
        if (!park.chosen || gf_distanceNm(position, park.position) > parkAirportReachNm)
            return false;
    }

    double track = 0.0;
    if (!field(trackField).empty()) {
        const auto trackRead = gf_readNumberField(field(trackField));
        if (!trackRead)
            return false;
        track = *trackRead;
    }
    // A track of 0 counts as missing, just like an empty field. The heading is in degrees but
    // trueHeading in radians, hence the conversion: a stored 1.571 gives about 90, and a true
    // heading reported as 0 gives 360. Without either, the heading is 0.
    if (track != 0.0)
        sample.heading = track;
    else
        sample.heading = sample.hasTrueHeading ? sample.trueHeading * radiansToDegrees : 0.0;

    const auto verticalRate = gf_readNumberField(field(verticalSpeedField));
    if (!verticalRate)
        return false;
    sample.verticalRate = *verticalRate;

    line.origin = lf_unlessNull(field(originField));
    line.destination = lf_unlessNull(field(destinationField));

    // The roll is read for airborne aircraft only, so a missing roll does not drop one on the
    // ground.
    if (sample.airborne) {
        const auto roll = gf_readNumberField(field(rollField));
        if (!roll)
            return false;
        // -1 and 0 both count as no roll and are stored unconverted, so roll is in radians only
        // when hasRoll is set. Otherwise the sign is turned: 10 degrees becomes about -0.175.
        sample.hasRoll = *roll != -1.0 && *roll != 0.0;
        sample.roll = sample.hasRoll ? -(*roll * degreesToRadians) : *roll;
    }

    const auto trueAirspeed = gf_readNumberField(field(trueAirspeedField));
    if (!trueAirspeed)
        return false;
    // -1 stands for not reported. The default uses the altitude left by the ground rules, not the
    // one in the line.
    sample.trueAirspeed = *trueAirspeed == -1.0 ? lf_defaultTrueAirspeed(altitude) : *trueAirspeed;
    sample.stationary = false;
    return true;
}

bool TrafficReader::checkRegistration(TrafficLine& line) const
{
    line.registration = field(registrationField);
    if (line.registration == "null" || line.registration.size() > longestRegistration)
        line.registration = {};
    // An unusable registration drops the line only when the source is "F"; from other sources the
    // line goes on and then depends on its callsign.
    return !(line.registration.empty() && field(sourceField) == "F");
}

bool TrafficReader::checkCategory(const TrafficLine& line) const
{
    const std::string_view category = field(categoryField);
    if (category.empty() || lf_isOneOf(category, droppedCategories))
        return false;
    // "B738" fits the limit of four characters; a longer type drops the line, as does an empty
    // one.
    return !(line.type.empty() || line.type.size() > longestType || lf_isOneOf(line.type, droppedTypes));
}

bool TrafficReader::checkCallsign(TrafficLine& line) const
{
    line.callsign = lf_unlessNull(field(callsignField));
    if (line.callsign.starts_with("TOW "))
        return false;
    // A callsign with an at sign is emptied, not dropped, so the aircraft can still pass by its
    // registration.
    if (lf_holdsAtSign(line.callsign))
        line.callsign = {};
    return line.callsign != "ERARMTR0";
}

void TrafficReader::collectCallsign()
{
    if (!collectCallsigns.load())
        return;
    const std::string_view callsign = field(callsignField);
    if (callsign.empty() || callsign == "null" || lf_holdsAtSign(callsign))
        return;
    // Taken only once the callsign is known to be usable; the same mutex guards the traffic queue.
    const std::lock_guard lock(g_trafficMutex);
    if (!callsignsSeen.contains(callsign))
        callsignsSeen.emplace(callsign);
}

void TrafficReader::queue(const TrafficLine& line) const
{
    // The record is filled before the lock is taken, which keeps the copying out of the time
    // g_trafficMutex is held.
    TrafficRecord record;
    record.type = line.type;
    record.origin = line.origin;
    record.destination = line.destination;
    record.callsign = line.callsign;
    record.registration = line.registration;
    record.sample = line.sample;
    record.timestamp = line.timestamp;
    record.hexid = line.hexid;
    const std::lock_guard lock(g_trafficMutex);
    if (!trafficIntakeOpen)
        return;
    // The due tick is set under the lock, right before queueing, so the delay counts from the
    // moment the record enters the queue and not from when the line was parsed.
    record.sample.dueTick = g_trafficTick.load() + trafficDelayTicks;
    gf_queueTrafficRecord(std::move(record));
}
