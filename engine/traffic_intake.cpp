#include "engine/traffic_intake.h"

#include "engine/identity_conflicts.h"
#include "engine/object_id_display.h"
#include "engine/traffic_engine.h"
#include "foundation/clock.h"
#include "foundation/log.h"
#include "parking/park_airport.h"
#include "refdata/dbase_queries.h"
#include "settings/settings_items.h"
#include "settings/settings_keys.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include <fmt/format.h>

namespace {

constexpr double secondsPerHour = 3600.0;
// A report this soon after the last one tells nothing new.
constexpr double shortestReportGap = 1.0; // s
// Straight on in the air: the time to fly 450 m; on the ground: to roll 20 m, at most 15 s.
constexpr double airStraightNm = 0.2429805615550756;
constexpr double groundStraightNm = 0.010799136069114472;
constexpr double longestGroundGap = 15.0; // s
// Below 10,000 ft, an aircraft within this height of the park airport's elevation is not made:
// the report is likely one of the ground.
constexpr double parkAirportBand = 120.0; // ft
constexpr double lowestAltitudeAlwaysMade = 10000.0; // ft

// The same report time, an earlier one, or one at most a second later.
bool lf_sameOrTooSoon(const LiveAircraft& aircraft, double timestamp)
{
    return timestamp - aircraft.lastTimestamp <= shortestReportGap;
}

// A ground speed ten times the last one, or a jump between standing and 80 kt.
bool lf_speedJump(double last, double now)
{
    return (last > 5 && now >= 10 * last) || (now > 5 && last >= 10 * now) ||
           (last <= 5 && now >= 80) || (now <= 5 && last >= 80);
}

// The aircraft went straight on at its speed, too briefly to have come far enough to matter.
bool lf_straightOn(const PositionSample& last, const PositionSample& now, double elapsed)
{
    const double speed = now.groundSpeed;
    const double headingChange = std::abs(now.heading - last.heading);
    if (now.airborne)
        return speed > 120 && headingChange <= 1.0 &&
               elapsed <= airStraightNm / (speed / secondsPerHour);
    if (speed > 30 || headingChange > 2.0)
        return false;
    const double longest =
        speed == 0 ? longestGroundGap
                   : std::min(groundStraightNm / (speed / secondsPerHour), longestGroundGap);
    return elapsed <= longest;
}

bool lf_implausible(const LiveAircraft& aircraft, const TrafficRecord& record)
{
    const PositionSample& last = aircraft.stream.back();
    if (lf_sameOrTooSoon(aircraft, record.timestamp) ||
        lf_speedJump(last.groundSpeed, record.sample.groundSpeed))
        return true;
    return aircraft.extrapolationCount <= 0 &&
           lf_straightOn(last, record.sample, record.timestamp - aircraft.lastTimestamp);
}

bool lf_creatableAltitude(const TrafficRecord& record)
{
    const double altitude = record.sample.altitude;
    if (altitude >= lowestAltitudeAlwaysMade || altitude <= 0)
        return true;
    const std::lock_guard lock(parkAirportMutex);
    return currentParkAirport.icao.empty() ||
           std::abs(altitude - currentParkAirport.elevation) > parkAirportBand;
}

// The report is for this aircraft: true when it is consumed (applied or dropped).
bool lf_updateMatchingLive(LiveAircraft& aircraft, const TrafficRecord& record)
{
    if (aircraft.hexid != record.hexid)
        return false;
    if (aircraft.simState == SimObjectState::RECREATE ||
        aircraft.simState == SimObjectState::REMOVE_REQUESTED)
        return true;
    if (!aircraft.stream.empty() && lf_implausible(aircraft, record))
        return true;
    if (aircraft.simState == SimObjectState::NONE && !lf_creatableAltitude(record))
        return true;
    if (aircraft.applyReport(record)) {
        aircraft.lastTimestamp = record.timestamp;
        aircraft.addSample(record.sample);
    }
    return true;
}

} // namespace

bool gf_categoryWanted(AircraftCategory category)
{
    switch (category) {
    case AircraftCategory::LIGHT: return LIGHT_AIRCRAFT.current;
    case AircraftCategory::ROTORCRAFT: return HELICOPTERS.current;
    case AircraftCategory::HIGH_PERF: return HIGH_PERF_AIRCRAFT.current;
    case AircraftCategory::BUZJETS:
    case AircraftCategory::LARGE:
    case AircraftCategory::HEAVY: return true;
    }
    return false;
}

namespace {

void lf_createLiveAircraft(TrafficRecord& record)
{
    const AircraftCategory category = gf_aircraftCategory(record.type);
    if (!gf_categoryWanted(category) || !lf_creatableAltitude(record))
        return;
    record.coupledCallsign1 = record.callsign;
    record.coupledCallsign2.clear();
    record.couplingSearched = false;
    FlightInfo identity(record);
    identity.applyCategory(category);
    identity.hexid = record.hexid;
    const LiveAircraft& aircraft =
        g_liveAircraft.emplace_back(record.sample, std::move(identity), record.timestamp);
    if (LOG.current)
        gf_log(fmt::format("{} new live aircraft {}", aircraft.logText(), gf_trafficClockText()));
}

// A type the database does not know is taken from the registration's record, if it has one.
void lf_completeTypeAndCreate(TrafficRecord& record)
{
    if (record.type.empty())
        record.type = gf_typeOfRegistration(record.registration);
    if (gf_isValidModel(record.type)) {
        lf_createLiveAircraft(record);
        return;
    }
    std::string registeredType = gf_typeOfRegistration(record.registration);
    if (registeredType.empty())
        return;
    record.type = std::move(registeredType);
    lf_createLiveAircraft(record);
}

bool lf_sameFlight(const TrafficRecord& record)
{
    return std::ranges::any_of(g_liveAircraft, [&record](const LiveAircraft& aircraft) {
        return aircraft.callsign == record.callsign && aircraft.type == record.type;
    });
}

// The object is removed and made anew under the new identity (with GUID_CHANGES on); false then:
// the report's sample is not kept.
bool lf_startRecreation(LiveAircraft& aircraft)
{
    if (!GUID_CHANGES.current)
        return true;
    if (LOG.current)
        gf_log(fmt::format("          {}", aircraft.logText()));
    aircraft.recreate();
    aircraft.recreateHeading = aircraft.pose.heading;
    aircraft.recreateHeadingSet = true;
    if (gf_forgetShownObjectId(aircraft.objectId)) {
        CALLSIGN_2_OBJECTID.assign(aircraft.callsign);
        gf_showStringValue(CALLSIGN_2_OBJECTID);
    }
    g_removalQueue.push_back(aircraft.objectId);
    return false;
}

} // namespace

bool LiveAircraft::applyReport(const TrafficRecord& report)
{
    if (takeOffRoll || approach)
        return true;
    if (simState == SimObjectState::NONE) {
        fillRoute(report);
        if (registration.empty())
            registration = report.registration;
        if (callsign.empty())
            callsign = report.callsign;
        return true;
    }
    if (simState != SimObjectState::IN_SIM || phase == MovementPhase::PUSH_BACK ||
        phase == MovementPhase::PUSHED_BACK)
        return true;
    const bool unchanged = changeRoute(report);
    const bool newCallsign = !report.callsign.empty() && report.callsign != callsign &&
                             report.callsign != registration;
    if (!newCallsign)
        return unchanged || lf_startRecreation(*this);
    callsign = report.callsign;
    coupledCallsign1 = callsign;
    coupledCallsign2.clear();
    if (!callsign.ends_with('_'))
        gf_removeGhost(callsign);
    else if (gf_liveCallsignExists(callsign))
        return false;
    return lf_startRecreation(*this);
}

void gf_takeTrafficRecord(TrafficRecord& record)
{
    for (LiveAircraft& aircraft : g_liveAircraft)
        if (lf_updateMatchingLive(aircraft, record))
            return;
    // Another hex id of a flight that is known already.
    if (!record.callsign.empty() && lf_sameFlight(record))
        return;
    lf_completeTypeAndCreate(record);
}
