// A live aircraft and the stands of the park airport: entering a stand when it stops near one,
// the drive onto it, the arrival, the samples that arrive while it stands there, and the
// bookkeeping when it starts to move away. Every arrival and departure is learned as occupancy
// of the stand.
//
// Threads: the main-loop thread.

#include "engine/ai_commands.h"
#include "engine/aircraft_records.h"
#include "engine/aircraft_removal.h"
#include "engine/movement_support.h"
#include "engine/stand_claims.h"
#include "engine/traffic_engine.h"
#include "foundation/clock.h"
#include "foundation/geometry.h"
#include "foundation/log.h"
#include "parking/park_services.h"
#include "parking/real_learning.h"
#include "parking/stand_lookup.h"
#include "parking/static_creation.h"
#include "settings/settings_keys.h"

#include <algorithm>
#include <cstdint>

#include <fmt/format.h>

namespace {

// How far from its last sample a stand is looked for: after a landing whose data has ended,
// else when the aircraft merely stopped.
constexpr double announcedSearchNm = 55.0 / metresPerNm;
constexpr double stoppedSearchNm = 20.0 / metresPerNm;
// The aircraft has arrived when it stands this close to the stand's position.
constexpr double arrivedNm = 2.0 / metresPerNm;
// Samples within this distance of the stand are the aircraft at its stand (twice as far while
// it still drives in); a parked aircraft's samples that jump farther than the jump distance
// are data gone wrong.
constexpr double atStandNm = 85.0 / metresPerNm;
constexpr double jumpNm = 200.0 / metresPerNm;
// A sample this much farther from the stand than the farthest before is a step away.
constexpr double departureStepNm = 3.0 / metresPerNm;
constexpr int32_t departureSteps = 3;
// The drive onto the stand takes at least this long; the standing sample follows it.
constexpr int32_t shortestEntryTicks = 100;
constexpr int32_t standingSampleTicks = 50;
// A parked extrapolation falls due one week after the data ended.
constexpr int32_t weekTicks = 60480000;

// Below this time at the stand a landed aircraft that moves away is towed.
int32_t lf_towedBelowTicks(AircraftCategory category)
{
    switch (category) {
    case AircraftCategory::HEAVY: return 360000;
    case AircraftCategory::LARGE: return 150000;
    case AircraftCategory::BUZJETS: return 90000;
    default: return 0;
    }
}

// Arrivals and departures are learned only for airline aircraft on a stand of their kind.
bool lf_learnsOccupancy(const LiveAircraft& aircraft)
{
    return !aircraft.airline.empty() && aircraft.cargo == aircraft.cargoStand;
}

} // namespace

bool LiveAircraft::enterStand(bool announce)
{
    const GeoPosition searchAt = gf_positionOf(stream.back());
    if (searchAt.lat == lastStandSearchPosition.lat &&
        searchAt.lon == lastStandSearchPosition.lon)
        return false;
    lastStandSearchPosition = searchAt;
    ParkPos* stand = gf_findArrivalStand(searchAt, *this,
                                         announce ? announcedSearchNm : stoppedSearchNm, announce);
    if (stand == nullptr || gf_reservedOrUserStand(*stand))
        return false;
    gf_clearLiveForEntry(*this, *stand);
    gf_makePlaceAtStand(*this, *stand);
    standPosition = stand->position();
    standHeading = stand->heading;
    standId = stand->number;
    cargoStand = stand->cargo;
    stream.resize(1);
    setPhase(MovementPhase::INTO_STAND);
    appendStandEntry(*stand);
    return true;
}

void LiveAircraft::appendStandEntry(const ParkPos& stand)
{
    const double speed = standEntrySpeed;
    PositionSample& back = stream.back();
    back.groundSpeed = speed;
    PositionSample entry;
    entry.lat = stand.latitude;
    entry.lon = stand.longitude;
    entry.dueTick =
        stream.front().dueTick +
        std::max(shortestEntryTicks, gf_ticksToCover(gf_distanceNm(gf_positionOf(back),
                                                                   stand.position()),
                                                     speed));
    entry.roll = pose.bank;
    entry.hasRoll = true;
    entry.altitude = pose.altitude;
    entry.groundSpeed = speed;
    entry.trueAirspeed = speed;
    entry.heading = stand.heading * movement::degreesPerRadian;
    entry.stationary = back.lat == stand.latitude && back.lon == stand.longitude;
    entry.trueHeadingGiven = stream.front().trueHeadingGiven;
    PositionSample standing = entry;
    standing.groundSpeed = 0;
    standing.trueAirspeed = 0;
    standing.stationary = true;
    standing.dueTick = entry.dueTick + standingSampleTicks;
    stream.push_back(entry);
    stream.push_back(standing);
    track = stand.heading;
    if (extrapolationCount > 0)
        endExtrapolation(false);
}

void LiveAircraft::arriveAtStand()
{
    if (gf_distanceNm(gf_positionOf(pose), standPosition) > arrivedNm) {
        setPhase(MovementPhase::TAXI);
        return;
    }
    setPhase(MovementPhase::PARKED);
    if (ParkPos* stand = gf_findStandByNumber(standId))
        stand->liveOccupied = true;
    arrivalSlot = gf_nowSlot();
    lastStandReportTime = gf_systemTime100ns();
    if (towed && LOG.current)
        gf_log(fmt::format("          towed aircraft {} parks", logText()));
    stream.front().stationary = true;
    standFarthestDistance = 0;
    standDepartureSteps = 0;
    gf_markCargoStand(*this);
    gf_setParkedLights(*this);
    if (LOG.current)
        gf_log(fmt::format("{:8}: {:8} arrived at stand {}", gf_standIdText(standId), callsign,
                           gf_trafficClockText()));
    g_newLiveCheckList.push_back(hexid);
    if (!lf_learnsOccupancy(*this) || !gf_addRealOption(standId, *this, false, arrivalSlot, false))
        return;
    gf_noteLearning(arrivalSlot, hexid, true);
    gf_checkMaxPark(false);
}

bool LiveAircraft::sampleAtStand(PositionSample& sample)
{
    standDataLive = true;
    const double distance = gf_distanceNm(standPosition, gf_positionOf(sample));
    const double limit =
        previousPhase == MovementPhase::INTO_STAND ? 2 * atStandNm : atStandNm;
    bool departs = false;
    if (distance <= limit) {
        lastStandReportTime = gf_systemTime100ns();
        if (standFarthestDistance == 0) {
            standFirstDistance = distance;
            standFarthestDistance = distance;
            standDepartureSteps = 0;
        } else if (distance >= standFarthestDistance + departureStepNm) {
            ++standDepartureSteps;
            standFarthestDistance = distance;
            const double away = distance - standFirstDistance;
            departs = (standDepartureSteps >= departureSteps && away >= halfSpan * 0.5) ||
                      away > halfSpan;
        } else if (distance <= standFarthestDistance - departureStepNm) {
            standDepartureSteps = 0;
        }
        if (!departs) {
            departurePending = false;
            return false;
        }
    } else if (phase == MovementPhase::INTO_STAND) {
        // It drives on past the stand.
        setPhase(MovementPhase::TAXI);
        sample.stationary = false;
        return true;
    } else if (distance > jumpNm) {
        if (simState != SimObjectState::IN_SIM)
            return true;
        gf_removeAircraft(*this);
        return false;
    }
    sample.stationary = false;
    departurePending = true;
    if (previousPhase != MovementPhase::PARKED) {
        leaveParking();
        // One still driving in counts as parked.
        setPhase(MovementPhase::PARKED);
    }
    return true;
}

void LiveAircraft::leaveParking()
{
    if (extrapolationCount > 0) {
        const bool parked = phase == MovementPhase::PARKED;
        if (parked && landedHere) {
            const int64_t atStand =
                int64_t{gf_tickNow()} + weekTicks - int64_t{stream.front().dueTick};
            towed = atStand < lf_towedBelowTicks(category);
            landedHere = false;
        }
        endExtrapolation(parked);
    }
    if (lf_learnsOccupancy(*this)) {
        const WeekSlot slot = gf_nowSlot();
        if (gf_addRealOption(standId, *this, true, slot, true))
            gf_noteLearning(slot, hexid, true);
    }
    gf_clearLiveOccupied(standId);
}
