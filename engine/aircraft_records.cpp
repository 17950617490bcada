/*
 * Builds and updates the identity part of the aircraft records. A traffic record's texts are moved
 * into a FlightInfo, and the type then gives the flight values; the movement values follow
 * separately from applyCategory, which the creator has to call or which takeType runs itself. The
 * live record adds the phase with its predecessor and the rules by which a later report may fill
 * or replace the route. The only shared state read directly here is the park airport, under its
 * mutex.
 */
#include "engine/aircraft_records.h"

#include "engine/category_tables.h"
#include "foundation/random_choice.h"
#include "parking/park_airport.h"
#include "refdata/dbase_queries.h"

#include <algorithm>
#include <mutex>
#include <numbers>
#include <utility>

#include <fmt/format.h>

namespace {

constexpr double radiansPerDegree = std::numbers::pi / 180.0;
constexpr std::string_view noCallsign = "@@@@@@@@";
constexpr std::size_t longestCallsign = 8;

bool lf_isCapital(char c) { return c >= 'A' && c <= 'Z'; }
bool lf_isDigit(char c) { return c >= '0' && c <= '9'; }

std::string lf_parkAirportIata()
{
    // The text is copied out under the lock, so the caller compares it without holding the mutex.
    // An empty icao counts as no park airport and gives an empty text.
    const std::lock_guard lock(parkAirportMutex);
    return currentParkAirport.icao.empty() ? std::string{} : currentParkAirport.iata;
}

// The half span and the take-off and landing values of the identity's type, the two pitches
// varied at random.
void lf_deriveTypeValues(FlightInfo& identity)
{
    // The category found for the type serves only the lookups here; the category field itself is
    // left as it was.
    identity.halfSpan = gf_halfWingspanNm(identity.type);
    const AircraftCategory typeCategory = gf_aircraftCategory(identity.type);
    identity.flareTicks = gf_categoryValue(categoryFlareTicks, typeCategory);
    identity.touchdownTicks = gf_categoryValue(categoryTouchdownTicks, typeCategory);
    identity.rotationTicks = gf_categoryValue(categoryRotationTicks, typeCategory);
    identity.climbPitchTicks = gf_categoryValue(categoryClimbPitchTicks, typeCategory);
    // The random variation is applied in degrees, before the conversion to radians.
    identity.rotationPitch =
        gf_randomJitter(gf_categoryValue(categoryRotationPitch, typeCategory), 2.5) *
        radiansPerDegree;
    identity.climbPitch =
        gf_randomJitter(gf_categoryValue(categoryClimbPitch, typeCategory), 5.0) *
        radiansPerDegree;
}

} // namespace

FlightInfo::FlightInfo(TrafficRecord& record)
{
    // The texts must come over first, because the derived values are looked up by the type.
    moveTexts(record);
    lf_deriveTypeValues(*this);
}

void FlightInfo::applyCategory(AircraftCategory newCategory)
{
    category = newCategory;
    groundTurnRate = gf_categoryValue(categoryGroundTurnRate, category) * radiansPerDegree;
    // A turn rate set for the current ground segment is overwritten here.
    turnRate = groundTurnRate;
    maxClimbPerTick = gf_categoryValue(categoryMaxClimbPerTick, category);
    standEntrySpeed = gf_categoryValue(categoryStandEntrySpeed, category);
}

void FlightInfo::takeType(std::string newType)
{
    type = std::move(newType);
    lf_deriveTypeValues(*this);
    applyCategory(gf_aircraftCategory(type));
}

void FlightInfo::moveTexts(FlightTexts& source)
{
    // A plain move would leave the source's strings in an unspecified state; the exchange makes
    // them empty.
    airline = std::exchange(source.airline, {});
    type = std::exchange(source.type, {});
    origin = std::exchange(source.origin, {});
    destination = std::exchange(source.destination, {});
    callsign = std::exchange(source.callsign, {});
    coupledCallsign1 = std::exchange(source.coupledCallsign1, {});
    coupledCallsign2 = std::exchange(source.coupledCallsign2, {});
    registration = std::exchange(source.registration, {});
    couplingSearched = source.couplingSearched;
}

std::string FlightInfo::airlineTypeText() const
{
    // The widths are minimums: shorter texts are padded, longer ones are not cut.
    return fmt::format("{:3} {:4}", airline, type);
}

std::string FlightInfo::callsignText() const { return fmt::format("{:8}", callsign); }

std::string FlightInfo::shortText() const
{
    return fmt::format("{} {} {}", callsignText(), registration, airlineTypeText());
}

std::string FlightInfo::routeText() const
{
    // Eight blanks keep the column width of 3 + 2 + 3 characters. With only the origin missing the
    // text is "   ->LHR".
    if (origin.empty() && destination.empty())
        return std::string(8, ' ');
    return fmt::format("{:3}->{:3}", origin, destination);
}

std::string FlightInfo::logText() const
{
    return fmt::format("{} {:8} {} {}", callsignText(), registration, routeText(),
                       airlineTypeText());
}

std::string FlightInfo::typeRegText() const
{
    return fmt::format("{} {}", airlineTypeText(), registration);
}

bool FlightInfo::callsignUsable() const
{
    // Eight at signs would pass the length test, so they need a comparison of their own.
    return !callsign.empty() && callsign != noCallsign && callsign.size() <= longestCallsign;
}

bool FlightInfo::airlineFromCallsign()
{
    // The size test keeps the scan of three characters and the access to callsign[3] inside the
    // text. "DLHA12" passes here and fails at the digit.
    if (callsign.size() <= 3 || !std::all_of(callsign.begin(), callsign.begin() + 3, lf_isCapital))
        return false;
    if (!lf_isDigit(callsign[3]))
        return false;
    airline = callsign.substr(0, 3);
    return true;
}

StaticAircraft::StaticAircraft(FlightInfo&& identity, int32_t standNumber, GeoPosition stand,
                               double standHeadingRad, bool onCargoStand)
    : TrafficAircraft(std::move(identity))
{
    standPosition = stand;
    standHeading = standHeadingRad;
    standId = standNumber;
    cargoStand = onCargoStand;
}

LiveAircraft::LiveAircraft(const PositionSample& first, FlightInfo&& identity, double timestamp)
    : TrafficAircraft(std::move(identity)), stream{first}, lastTimestamp(timestamp)
{
}

void LiveAircraft::setPhase(MovementPhase next)
{
    // Without this return a repeated call would overwrite previousPhase: TAXI, PARKED, PARKED
    // would lose the TAXI.
    if (phase == next)
        return;
    previousPhase = phase;
    phase = next;
}

void LiveAircraft::fillRoute(const FlightTexts& report)
{
    // Each end is taken by itself, even over a filled one, whereas changeRoute replaces a filled
    // route only when both ends differ.
    if (!report.destination.empty() && report.destination != destination)
        destination = report.destination;
    if (!report.origin.empty() && report.origin != origin)
        origin = report.origin;
}

bool LiveAircraft::changeRoute(const FlightTexts& report)
{
    bool unchanged = true;
    // An empty own field is filled; a given field tells whether it differs.
    const auto compare = [&unchanged](std::string& own, const std::string& given) {
        if (given.empty())
            return false;
        if (own.empty()) {
            own = given;
            unchanged = false;
            return false;
        }
        return own != given;
    };
    // Both comparisons run before the test because each may fill its own field; joined in one
    // condition, the second could be skipped.
    const bool destinationDiffers = compare(destination, report.destination);
    const bool originDiffers = compare(origin, report.origin);
    if (!destinationDiffers || !originDiffers)
        return unchanged;
    // Back to where it came from at the park airport: the route is kept.
    const std::string parkIata = lf_parkAirportIata();
    // Example with park airport FRA: the own route FRA->LHR stays when the report says LHR->FRA.
    // Nothing was filled on this path, so the result is true.
    if (!parkIata.empty() && origin == parkIata && report.destination == origin)
        return unchanged;
    origin = report.origin;
    destination = report.destination;
    // An aircraft at its stand or driving into it keeps its phase; any other on the ground goes to
    // TAXI, with the track set to the way it now points.
    if (onGround && phase != MovementPhase::INTO_STAND && phase != MovementPhase::PARKED) {
        setPhase(MovementPhase::TAXI);
        track = pose.heading;
    }
    return false;
}
