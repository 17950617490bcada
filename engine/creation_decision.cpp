/*
 * Passes a waiting aircraft through a chain of gates in gf_decideCreation, where it may wait for a
 * later tick, be held (its front sample is dropped) or be marked for erasure. What gets through
 * goes to prepareCreation, which settles livery, phase and stand, sets the first pose and queues
 * the hexid. The order matters: the identity is completed before a livery is matched, and taking a
 * stand rewrites the front sample that the pose is read from. The heldForUser mark carries
 * closeness to an airborne user from one decision to the next.
 */
#include "engine/creation_decision.h"

#include "engine/failed_liveries.h"
#include "engine/identity_conflicts.h"
#include "engine/live_limits.h"
#include "engine/stand_claims.h"
#include "engine/traffic_engine.h"
#include "engine/traffic_intake.h"
#include "foundation/clock.h"
#include "foundation/geometry.h"
#include "foundation/log.h"
#include "foundation/week_slots.h"
#include "liveries/livery_catalogue.h"
#include "liveries/livery_matching.h"
#include "parking/park_services.h"
#include "parking/real_learning.h"
#include "parking/stand_lookup.h"
#include "parking/static_creation.h"
#include "refdata/dbase_queries.h"
#include "settings/settings_keys.h"
#include "simlink/received_data.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include <fmt/format.h>

namespace {

constexpr double pi = std::numbers::pi;
constexpr double radiansPerDegree = pi / 180.0;
constexpr double feetPerNm = 6076.11549;

// Near a user aircraft on the ground.
constexpr double heldSpeedKt = 8.0;
constexpr double heldDistanceMetres = 500.0;
constexpr double userGroundClearanceNm = 0.08099352051835854; // 150 m
// Near a user aircraft low in the air, on or beside its heading line.
constexpr double userAirRangeNm = 1.5;
constexpr double userAirHeightFt = 1000.0;
constexpr double userAirSideFt = 500.0;

// Compared with "greater than", so new aircraft are held from the eleventh queued one on.
constexpr std::size_t queuedLiveLimit = 10;

// The stand at which an aircraft that starts on the ground stands.
constexpr double parkAirportRangeNm = 5.0;
constexpr double sameSpotNm = 0.018898488120950324; // 35 m
constexpr double standSearchRadiusNm = 0.029697624190064796; // 55 m
constexpr double slowToStandKt = 5.0;

// The first pose's pitch: negative is nose up.
constexpr double groundPitchDeg = 0.6;
constexpr double basePitchDeg = -3.0;
// Degrees per ft/min: 600 ft/min of climb raise the nose by 2.2 degrees.
constexpr double pitchPerRateDeg = 2.2 / 600.0;

// Holds the aircraft back: its front sample is taken off and it is decided anew next tick.
void lf_hold(LiveAircraft& aircraft) { aircraft.stream.pop_front(); }

// Only sets the mark, so the record stays usable for the callers up the chain; lf_chooseFirstPhase
// reads the mark to tell a refusal from a stand taken.
void lf_erase(LiveAircraft& aircraft) { aircraft.eraseMark = true; }

GeoPosition lf_position(const PositionSample& sample) { return {sample.lat, sample.lon}; }

GeoPosition lf_userPosition(const UserAircraftState& user)
{
    return {user.latitude, user.longitude};
}

// True while the samples disagree about being airborne. Each hold drops one front sample, so
// ground, ground, air, air passes after two holds as an all-airborne stream.
bool lf_mixedStream(const LiveAircraft& aircraft)
{
    const bool airborne = aircraft.stream.front().airborne;
    return std::ranges::any_of(aircraft.stream, [airborne](const PositionSample& sample) {
        return sample.airborne != airborne;
    });
}

// The angle folded into (-pi, pi].
double lf_fold(double angle)
{
    // An angle of exactly pi stays and -pi becomes pi, so each direction has one value; 3.5
    // becomes about -2.78.
    while (angle > pi)
        angle -= 2 * pi;
    while (angle <= -pi)
        angle += 2 * pi;
    return angle;
}

// An aircraft held while the user was in the air faces stricter terms once the user is down: it
// waits until the user has slowed to 8 kt and, if on the ground itself, until it is no faster than
// that and at least 500 m away. These terms apply whatever COLLISION_USER_GND says; the 150 m
// clearance depends on it.
bool lf_tooCloseToGroundUser(LiveAircraft& aircraft, const UserAircraftState& user)
{
    const PositionSample& front = aircraft.stream.front();
    const double distance = gf_distanceNm(lf_userPosition(user), lf_position(front));
    if (aircraft.heldForUser) {
        if (user.groundVelocity > heldSpeedKt)
            return true;
        if (!front.airborne &&
            (front.groundSpeed > heldSpeedKt || distance * metresPerNm < heldDistanceMetres))
            return true;
    }
    return !front.airborne && COLLISION_USER_GND.current && distance < userGroundClearanceNm;
}

// A re-created aircraft on the ground near the heading line of a user aircraft low in the air
// (on final approach, or just off the runway).
bool lf_nearLowUserLine(const LiveAircraft& aircraft, const UserAircraftState& user)
{
    const GeoPosition userPosition = lf_userPosition(user);
    const GeoPosition pose{aircraft.pose.latitude, aircraft.pose.longitude};
    const double distance = gf_distanceNm(userPosition, pose);
    if (distance > userAirRangeNm || user.altitudeAboveGround >= userAirHeightFt)
        return false;
    // Both angles are in radians. The sine turns the angle off the heading into a sideways
    // distance: at 1 nm, 4 degrees give about 424 ft (near) and 5 degrees about 530 ft (clear).
    // The sine is the same for an angle and its supplement, so aircraft behind the user count as
    // well.
    const double off = lf_fold(gf_initialBearing(userPosition, pose) - user.heading);
    return std::sin(std::abs(off)) * distance * feetPerNm <= userAirSideFt;
}

bool lf_tooCloseToAirUser(LiveAircraft& aircraft, const UserAircraftState& user)
{
    if (!COLLISION_USER_AIR.current)
        return false;
    // In the air the track is tested anew at each decision, so an earlier hold ends as soon as the
    // aircraft is off the user's track.
    if (aircraft.stream.front().airborne) {
        if (!aircraft.nearUserTrack())
            return false;
        aircraft.heldForUser = true;
        return true;
    }
    // On the ground the hold sticks while the user flies, even if the user has moved away from the
    // line; with the user down, lf_tooCloseToGroundUser decides.
    if (aircraft.heldForUser)
        return true;
    if (!lf_nearLowUserLine(aircraft, user))
        return false;
    aircraft.heldForUser = true;
    return true;
}

bool lf_tooCloseToUser(LiveAircraft& aircraft)
{
    const UserAircraftState user = gf_userAircraft();
    return userOnGround.load() ? lf_tooCloseToGroundUser(aircraft, user)
                               : lf_tooCloseToAirUser(aircraft, user);
}

bool lf_liveLimitReached()
{
    const int32_t limit = MAX_LIVE.current;
    // -1 means no limit; 0 would count as reached at once.
    if (limit == -1)
        return false;
    const auto inSim =
        std::ranges::count(g_liveAircraft, SimObjectState::IN_SIM, &LiveAircraft::simState);
    // Aircraft still waiting for creation count too, or several decided in quick succession would
    // overshoot the limit. With a limit of 50, 5 waiting and 45 in the simulator reach it.
    return static_cast<int64_t>(g_toCreateHexids.size() + g_createQueueLive.size()) + inSim >=
           limit;
}

bool lf_blockedGhost(const LiveAircraft& aircraft)
{
    return aircraft.callsign.ends_with('_') &&
           std::ranges::find(g_blockedCallsigns, aircraft.callsign) != g_blockedCallsigns.end();
}

// The airline, type, operator and cargo flag of the registration's database record, and the
// registration as callsign when the callsign is unusable. False when the new type's category is
// not wanted.
bool lf_completeFromRegistration(LiveAircraft& aircraft)
{
    if (aircraft.registration.empty())
        return true;
    // The first variant with a record settles it. Without any record the aircraft keeps its own
    // data and is still accepted.
    for (const std::string& variant : gf_registrationVariants(aircraft.registration)) {
        std::optional<DbaseRecord> record;
        if (!gf_findDbaseRecord(record, variant))
            continue;
        aircraft.airline = record->operatorCode.empty() ? record->airline : record->operatorCode;
        aircraft.cargo = record->cargo;
        if (!aircraft.callsignUsable())
            aircraft.callsign = aircraft.registration;
        // The category is checked only when the record changes the type.
        if (record->type.empty() || record->type == aircraft.type)
            return true;
        aircraft.takeType(record->type);
        return gf_categoryWanted(aircraft.category);
    }
    return true;
}

bool lf_unmatched(const LiveAircraft& aircraft)
{
    // Looked up after the completion from the registration, the same state in which
    // lf_chooseFirstPhase stored the text, so a failed match is not tried again.
    return !g_unmatchedSet.empty() && g_unmatchedSet.contains(aircraft.typeRegText());
}

// The aircraft takes the stand: it stands there, the stand is taken and the learning hears of
// it.
void lf_takeStand(LiveAircraft& aircraft, ParkPos& stand)
{
    gf_makePlaceAtStand(aircraft, stand);
    PositionSample& front = aircraft.stream.front();
    front.stationary = true;
    front.groundSpeed = 0;
    aircraft.standPosition = stand.position();
    aircraft.standHeading = stand.heading;
    aircraft.standId = stand.number;
    aircraft.cargoStand = stand.cargo;
    aircraft.setPhase(MovementPhase::PARKED);
    stand.liveOccupied = true;
    aircraft.lastStandReportTime = gf_systemTime100ns();
    aircraft.standFarthestDistance = 0;
    aircraft.standDepartureSteps = 0;
    gf_markCargoStand(aircraft);
    // Just the sample at the stand remains, so no later sample leads the parked aircraft away. The
    // reference to the front stays valid because only later samples go.
    aircraft.stream.resize(1);
    front.lat = stand.latitude;
    front.lon = stand.longitude;
    // Stand headings are in radians, sample headings in degrees.
    front.heading = stand.heading / radiansPerDegree;
    const WeekSlot slot = gf_nowSlot();
    if (gf_addRealOption(aircraft.standId, aircraft, false, slot, false))
        gf_noteLearning(slot, aircraft.hexid, true);
    gf_checkMaxPark(true);
}

enum class StandStart { TAXI, HOLD, DONE };

// An aircraft that starts on the ground near the park airport: at a stand (PARKED), refused
// (erased), held until its stand shows, or taxiing.
StandStart lf_startAtStand(LiveAircraft& aircraft)
{
    const PositionSample& front = aircraft.stream.front();
    // Needs at least two samples, which gf_decideCreation ensures by erasing an aircraft with one.
    const PositionSample& second = aircraft.stream[1];
    const PositionSample& last = aircraft.stream.back();
    GeoPosition searchAt = lf_position(front);
    const bool byOccupancy = front.stationary;
    // A moving start counts as standing only if it is nearly still: the second sample at 5 kt or
    // less and the first and last within 35 m. The search then uses the last position, where it
    // comes to rest.
    if (!front.stationary) {
        if (second.groundSpeed > slowToStandKt ||
            gf_distanceNm(lf_position(front), lf_position(last)) > sameSpotNm)
            return StandStart::TAXI;
        searchAt = lf_position(last);
    }
    ParkPos* stand = gf_findArrivalStand(searchAt, aircraft, standSearchRadiusNm, byOccupancy);
    // A standing aircraft without a stand would appear in the open, so it is held and searched for
    // again with its next sample; a moving one taxis.
    if (stand == nullptr)
        return second.stationary ? StandStart::HOLD : StandStart::TAXI;
    if (gf_reservedOrUserStand(*stand) || gf_standRefusedToLive(aircraft, *stand)) {
        lf_erase(aircraft);
        return StandStart::DONE;
    }
    lf_takeStand(aircraft, *stand);
    return StandStart::DONE;
}

// The first phase of a first creation; false when the aircraft was held or erased.
bool lf_chooseFirstPhase(LiveAircraft& aircraft)
{
    if (!aircraft.chooseLivery()) {
        g_unmatchedSet.insert(aircraft.typeRegText());
        lf_erase(aircraft);
        return false;
    }
    const PositionSample& front = aircraft.stream.front();
    if (front.airborne) {
        aircraft.setPhase(MovementPhase::AIRBORNE);
        return true;
    }
    if (gf_parkStandsWithin(lf_position(front), parkAirportRangeNm)) {
        switch (lf_startAtStand(aircraft)) {
        case StandStart::HOLD: lf_hold(aircraft); return false;
        // Covers both outcomes: a stand taken leaves the mark unset, a refusal has set it.
        case StandStart::DONE: return !aircraft.eraseMark;
        case StandStart::TAXI: break;
        }
    }
    aircraft.setPhase(MovementPhase::TAXI);
    return true;
}

// A standing start: the second sample stands, so the first does too.
void lf_markStationaryStart(LiveAircraft& aircraft)
{
    auto& stream = aircraft.stream;
    PositionSample& front = stream.front();
    if (stream.size() < 2 || !stream[1].stationary) {
        front.stationary = false;
        return;
    }
    front.stationary = true;
    front.groundSpeed = 0;
    stream[1].groundSpeed = 0;
    if (stream.size() >= 3 && stream[2].stationary)
        stream[2].groundSpeed = 0;
}

// Capped at 2400 ft/min of climb and 3000 of descent, with descents counting half: a climb of 1800
// gives -9.6 degrees, a descent of 1500 gives -0.25. lf_aimPitch in flight_phases.cpp aims at the
// same values, so a change here alone would make new aircraft pitch after they appear.
double lf_firstPitch(const PositionSample& front)
{
    if (!front.airborne)
        return groundPitchDeg * radiansPerDegree;
    const double rate = front.verticalRate;
    const double x = rate < 0 ? std::max(-3000.0, rate) * 0.5 : std::min(2400.0, rate);
    return (basePitchDeg - x * pitchPerRateDeg) * radiansPerDegree;
}

// In order of preference: the heading kept for a re-creation, the stand's, the sample's own when
// the next sample stands (two equal positions give no useful bearing), and otherwise the bearing
// to the next sample.
double lf_firstHeading(const LiveAircraft& aircraft)
{
    const auto& stream = aircraft.stream;
    const PositionSample& front = stream.front();
    double heading = 0;
    if (aircraft.recreateHeadingSet)
        heading = aircraft.recreateHeading;
    else if (aircraft.phase == MovementPhase::PARKED)
        heading = aircraft.standHeading;
    else if (stream.size() < 2 || stream[1].stationary)
        heading = front.heading * radiansPerDegree;
    else
        heading = gf_initialBearing(lf_position(front), lf_position(stream[1]));
    // Corrects by one turn at most, so the sources must be within a turn of the range.
    if (heading > 2 * pi)
        heading -= 2 * pi;
    else if (heading < 0)
        heading += 2 * pi;
    return heading;
}

void lf_setFirstPose(LiveAircraft& aircraft)
{
    const PositionSample& front = aircraft.stream.front();
    PoseBlock& pose = aircraft.pose;
    pose.latitude = front.lat;
    pose.longitude = front.lon;
    pose.pitch = lf_firstPitch(front);
    pose.bank = front.hasRoll ? front.roll : 0;
    pose.altitude = front.altitude;
    // From ft/min to ft/s: 600 becomes 10.
    pose.verticalSpeed = front.verticalRate / 60;
    pose.trueAirspeed = front.trueAirspeed;
    pose.heading = lf_firstHeading(aircraft);
    aircraft.headingRate = front.airborne ? 0 : pose.heading;
}

} // namespace

void gf_decideCreation(LiveAircraft& aircraft)
{
    if (aircraft.stream.empty()) {
        lf_erase(aircraft);
        return;
    }
    const PositionSample& front = aircraft.stream.front();
    const bool taxiing = !front.airborne && front.groundSpeed != 0;
    const int32_t margin = taxiing ? taxiDecisionTicks : decisionTicks;
    // With a first sample due at tick 5000, a taxiing aircraft is decided from 4700 and others
    // from 4900.
    if (g_trafficTick.load() < front.dueTick - margin)
        return;
    // Checked only now, so that more samples could arrive while the aircraft waited; a single one
    // gives it nowhere to move.
    if (aircraft.stream.size() == 1 || lf_blockedGhost(aircraft)) {
        lf_erase(aircraft);
        return;
    }
    // The queue limit holds only new aircraft; re-created ones already have a phase and pass.
    if (lf_mixedStream(aircraft) || lf_tooCloseToUser(aircraft) ||
        (g_createQueueLive.size() > queuedLiveLimit && aircraft.phase == MovementPhase::NEW)) {
        lf_hold(aircraft);
        return;
    }
    if (lf_liveLimitReached()) {
        const UserAircraftState user = gf_userAircraft();
        // True means that this aircraft gives way; on false its creation goes on.
        if (gf_removeFarthestLive(gf_distanceNm(lf_userPosition(user), lf_position(front)))) {
            lf_erase(aircraft);
            return;
        }
    }
    const std::string blocked = BLOCK_CALLSIGN.get();
    // The blocked callsign is compared before the completion, which may replace an unusable
    // callsign with the registration; usability is judged after it for the same reason.
    if ((!blocked.empty() && blocked == aircraft.callsign) ||
        !lf_completeFromRegistration(aircraft) || !aircraft.callsignUsable()) {
        lf_erase(aircraft);
        return;
    }
    if (aircraft.airline.empty() && !aircraft.airlineFromCallsign())
        aircraft.airline = "PVT";
    if (lf_unmatched(aircraft) ||
        (aircraft.callsign.ends_with('_') && gf_liveCallsignExists(aircraft.callsign))) {
        lf_erase(aircraft);
        return;
    }
    aircraft.prepareCreation();
}

void LiveAircraft::prepareCreation()
{
    lf_markStationaryStart(*this);
    // A re-created aircraft keeps its phase and skips the livery and stand choice. On false the
    // aircraft was held or erased, and nothing may be queued.
    if (phase == MovementPhase::NEW && !lf_chooseFirstPhase(*this))
        return;
    g_newLiveCheckList.push_back(hexid);
    // Must follow the phase choice: the heading depends on the phase, and a stand taken has moved
    // the front sample.
    lf_setFirstPose(*this);
    simState = SimObjectState::CREATE_REQUESTED;
    heldForUser = false;
    g_toCreateHexids.push_back(hexid);
    if (callsign.empty() || !callsign.ends_with('_'))
        gf_removeGhost(callsign);
}

bool LiveAircraft::chooseLivery()
{
    if (!liveryTitle.empty())
        return true;
    // The cache keeps its own text by hexid, so the title is looked up in the current catalogue
    // again. One that is gone or has since failed is dropped and matched anew.
    if (const auto cached = g_liveryChoiceCache.find(hexid); cached != g_liveryChoiceCache.end()) {
        const std::string_view title = gf_findCatalogueTitle(cached->second);
        if (!title.empty() && !g_failedTitles.contains(title)) {
            liveryTitle = title;
            fsltlLivery = title.find("FSLTL_") != std::string_view::npos;
            if (LOG.current && !recreateHeadingSet)
                gf_log(fmt::format("          {} =c= {}", logText(), liveryTitle));
            return true;
        }
        g_liveryChoiceCache.erase(cached);
    }
    gf_matchLivery(*this);
    // A failure is not cached here; lf_chooseFirstPhase records it in g_unmatchedSet.
    if (liveryTitle.empty())
        return false;
    g_liveryChoiceCache[hexid] = std::string(liveryTitle);
    return true;
}
