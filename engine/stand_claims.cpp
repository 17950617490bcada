/*
 * Decides who keeps a parking stand when a live aircraft claims it, and removes the aircraft that
 * lose. A newcomer to be created on a stand is checked first against the live aircraft parked
 * there, then against those on overlapping stands, and may be refused. An aircraft driving in is
 * not refused here: live and static aircraft in its way are removed instead. The entry points scan
 * the engine's shared aircraft lists and leave the decision on each record to a helper, whose
 * result mostly tells the scan whether to stop.
 */
#include "engine/stand_claims.h"

#include "engine/aircraft_removal.h"
#include "engine/traffic_engine.h"
#include "foundation/clock.h"
#include "foundation/geometry.h"
#include "foundation/log.h"
#include "parking/park_airport.h"
#include "parking/stand_lookup.h"
#include "refdata/dbase_queries.h"
#include "settings/settings_keys.h"
#include "simlink/received_data.h"

#include <mutex>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace {

// The result views the caller's string and is valid only as long as that string. "ABC12_" gives
// "ABC12"; an empty callsign stays empty.
std::string_view lf_withoutLast(std::string_view callsign)
{
    return callsign.empty() ? callsign : callsign.substr(0, callsign.size() - 1);
}

// A live aircraft parked in the simulator on the stand of that number.
bool lf_parkedOn(const LiveAircraft& aircraft, int32_t standNumber)
{
    // An aircraft still driving in has the phase INTO_STAND and does not count, nor does one whose
    // object is not in the simulator.
    return aircraft.phase == MovementPhase::PARKED && aircraft.standId == standNumber &&
           aircraft.simState == SimObjectState::IN_SIM;
}

// The distance between the stand of that number and the stand; a number no stand has counts as
// the position 0, 0.
double lf_standsApartNm(int32_t standNumber, const ParkPos& stand)
{
    const ParkPos* other = gf_findStandByNumber(standNumber);
    // Measured from 0, 0 a stand is normally far beyond any wing span, so an unknown number ends
    // up as no collision.
    return gf_distanceNm(other ? other->position() : GeoPosition{}, stand.position());
}

// Touching exactly still fits: half spans of 30 m and 20 m collide at 45 m apart, but not at 50 m.
bool lf_spansCollide(const FlightInfo& a, const FlightInfo& b, double apartNm)
{
    return gf_halfWingspanNm(a.type) + gf_halfWingspanNm(b.type) > apartNm;
}

// The format is checked only at run time, and only with LOG on: it must suit three arguments in
// the order stand, parked callsign, new callsign, or fmt throws.
void lf_logClaim(const char* format, const ParkPos& stand, const LiveAircraft& parked,
                 const std::string& newCallsign)
{
    if (LOG.current)
        gf_log(fmt::format(fmt::runtime(format), stand.id, parked.callsign,
                           newCallsign));
}

// Whether the parked aircraft settles the claim of a new aircraft on the stand; take is cleared
// when the new one may not have it.
bool lf_resolveStandClaim(bool& take, const ParkPos& stand, const std::string& newCallsign,
                          LiveAircraft& parked)
{
    if (!lf_parkedOn(parked, stand.number))
        return false;
    const std::string& callsign = parked.callsign;
    // The order of the cases matters: the callsign comparisons come before the test for live data,
    // so a parked ghost is replaced even while its data still arrives.
    if (callsign == newCallsign) {
        lf_logClaim("{:8}: {:8} ac with same callsign {} wants it, remove existing ... ", stand,
                    parked, newCallsign);
        gf_removeAircraft(parked);
    } else if (lf_withoutLast(newCallsign) == callsign) {
        // The new callsign is the parked one plus one more character, whichever it is: with
        // "ABC12" parked, "ABC12_" is refused.
        take = false;
        lf_logClaim("{:8}: {:8} ghost {} wants it, but don't do it ... ", stand, parked,
                    newCallsign);
    } else if (lf_withoutLast(callsign) == newCallsign ||
               (callsign.ends_with('_') && !newCallsign.ends_with('_'))) {
        // The reverse case: with "ABC12_" parked, "ABC12" replaces it. For unrelated callsigns the
        // trailing underscore alone marks the ghost, which yields to one without it.
        lf_logClaim("{:8}: {:8} ghost, replace by {}", stand, parked, newCallsign);
        gf_removeAircraft(parked);
    } else if (!callsign.ends_with('_') && newCallsign.ends_with('_')) {
        take = false;
        lf_logClaim("{:8}: {:8} ghost {} wants it, refused ", stand, parked, newCallsign);
    } else if (parked.standDataLive) {
        // standDataLive is set by each sample that arrives at the stand and cleared when a parked
        // aircraft is extrapolated, so only an aircraft whose data has ended falls through to the
        // removal below.
        take = false;
        if (LOG.current)
            gf_log(fmt::format("{:8}: {:8} other live {} wants it? {} ",
                               stand.id, callsign, newCallsign,
                               gf_trafficClockText()));
    } else {
        lf_logClaim("{:8}: {:8} removed because of new {}", stand, parked, newCallsign);
        gf_removeAircraft(parked);
    }
    // True means settled, not granted; the caller reads the outcome from take.
    return true;
}

// Whether the live aircraft parked on the overlapping stand blocks the new aircraft's stand.
bool lf_adjacentLiveBlocks(int32_t overlap, const LiveAircraft& newcomer, const ParkPos& stand,
                           bool& take, const LiveAircraft& parked)
{
    // A parked record with the newcomer's own callsign never blocks it.
    if (!lf_parkedOn(parked, overlap) || parked.callsign == newcomer.callsign)
        return false;
    if (lf_spansCollide(parked, newcomer, lf_standsApartNm(overlap, stand))) {
        take = false;
        if (LOG.current)
            gf_log(fmt::format("{:8}: {:8} at adjacent and colliding, {} blocks live {} parking",
                               gf_standIdText(overlap), parked.callsign,
                               stand.id, newcomer.callsign));
        return true;
    }
    if (LOG.current)
        gf_log(fmt::format("{:8}: {:8} stays, while live {} at adjacent, and possibly colliding "
                           "{}, is parking, but wingspans fit {}",
                           gf_standIdText(overlap), parked.callsign, newcomer.callsign,
                           stand.id, gf_trafficClockText()));
    return false;
}

// True only after a removal, which ends the caller's scan.
bool lf_removeLiveOnStand(int32_t standNumber, LiveAircraft& parked)
{
    if (!lf_parkedOn(parked, standNumber))
        return false;
    if (LOG.current)
        gf_log(fmt::format("{:8}: {:8} removed {}", gf_standIdText(standNumber), parked.callsign,
                           gf_trafficClockText()));
    gf_removeAircraft(parked);
    return true;
}

// Returns nothing, so the caller goes on through the whole list and can clear several aircraft
// from one overlapping stand.
void lf_clearAdjacentLive(int32_t overlap, const LiveAircraft& entering, const ParkPos& stand,
                          LiveAircraft& parked)
{
    if (!lf_parkedOn(parked, overlap))
        return;
    if (!lf_spansCollide(parked, entering, lf_standsApartNm(overlap, stand))) {
        if (LOG.current)
            gf_log(fmt::format("{:8}: {:8} stays, while live {} at adjacent, and possibly "
                               "colliding {}, is parking, but wingspans fit",
                               gf_standIdText(overlap), parked.callsign, entering.callsign,
                               stand.id));
        return;
    }
    if (LOG.current)
        gf_log(fmt::format("{:8}: {:8} removed by adjacent parking {} {}", gf_standIdText(overlap),
                           parked.callsign, entering.callsign, gf_utcClockText()));
    gf_removeAircraft(parked);
}

// "{:8}: {:8} {} makes place for{} {} {} {}" of the static aircraft and the live one.
std::string lf_makesPlaceText(const ParkPos& stand, const StaticAircraft& parked,
                              const LiveAircraft& aircraft)
{
    const bool sameLive = parked.coupledCallsign1 == aircraft.callsign ||
                          parked.registration == aircraft.registration;
    // There is no space after "for" because the optional text brings its own.
    return fmt::format("{:8}: {:8} {} makes place for{} {} {} {}", stand.id,
                       parked.callsign, parked.registration,
                       sameLive ? " the same live version" : "", aircraft.callsign,
                       aircraft.registration, gf_trafficClockText());
}

bool lf_removeStaticOnStand(const ParkPos& stand, const LiveAircraft& aircraft,
                            StaticAircraft& parked)
{
    if (parked.standId != stand.number)
        return false;
    // In any other state the static aircraft is left alone, yet the stand still counts as handled.
    if (parked.simState == SimObjectState::IN_SIM) {
        if (LOG.current)
            gf_log(lf_makesPlaceText(stand, parked, aircraft));
        gf_removeAircraft(parked);
    } else if (parked.simState == SimObjectState::CREATE_REQUESTED) {
        // The cancel erases the record: its text is made first.
        const std::string text = "queued " + lf_makesPlaceText(stand, parked, aircraft);
        // When the creation can no longer be cancelled, the record stays and is flagged for
        // removal once the object exists; nothing is logged then.
        if (!gf_cancelStaticCreate(parked.callsign))
            parked.removeWhenCreated = true;
        else if (LOG.current)
            gf_log(text);
    }
    return true;
}

bool lf_removeAdjacentStatic(int32_t overlap, const ParkPos& stand, const LiveAircraft& aircraft,
                             StaticAircraft& parked)
{
    // A static aircraft whose creation is only queued is not touched on an overlapping stand,
    // unlike on the stand itself.
    if (parked.standId != overlap || parked.simState != SimObjectState::IN_SIM ||
        !lf_spansCollide(aircraft, parked, lf_standsApartNm(overlap, stand)))
        return false;
    if (LOG.current)
        gf_log(fmt::format("{:8}: {:8} removed by adjacent parking {} at {}",
                           gf_standIdText(overlap), parked.callsign, aircraft.callsign,
                           stand.number));
    gf_removeAircraft(parked);
    return true;
}

} // namespace

bool gf_reservedOrUserStand(const ParkPos& stand)
{
    {
        // The lock covers only the reserved stand and is released before the user position and the
        // nearest stand are looked up.
        const std::lock_guard lock(parkAirportMutex);
        if (!g_reservedStand.empty() && stand.id == g_reservedStand)
            return true;
    }
    const UserAircraftState user = gf_latestUserState();
    return stand.id == gf_nearestStand({user.latitude, user.longitude});
}

bool gf_standRefusedToLive(const LiveAircraft& newcomer, const ParkPos& stand)
{
    bool take = true;
    for (LiveAircraft& parked : g_liveAircraft) {
        if (lf_resolveStandClaim(take, stand, newcomer.callsign, parked))
            break;
    }
    // The stand itself is settled first, so an aircraft removed there stays removed even if an
    // overlapping stand then refuses the newcomer.
    for (const int32_t overlap : stand.overlaps) {
        if (!take)
            break;
        for (const LiveAircraft& parked : g_liveAircraft) {
            if (lf_adjacentLiveBlocks(overlap, newcomer, stand, take, parked))
                break;
        }
    }
    return !take;
}

// enterStand calls this before it gives the entering aircraft its new stand number and phase.
void gf_clearLiveForEntry(const LiveAircraft& entering, const ParkPos& stand)
{
    for (LiveAircraft& parked : g_liveAircraft) {
        if (lf_removeLiveOnStand(stand.number, parked))
            break;
    }
    for (const int32_t overlap : stand.overlaps) {
        // The loop continues after a removal, so gf_removeAircraft must not invalidate iterators
        // of g_liveAircraft.
        for (LiveAircraft& parked : g_liveAircraft)
            lf_clearAdjacentLive(overlap, entering, stand, parked);
    }
}

void gf_makePlaceAtStand(const LiveAircraft& aircraft, const ParkPos& stand)
{
    for (StaticAircraft& parked : g_staticAircraft) {
        if (lf_removeStaticOnStand(stand, aircraft, parked))
            break;
    }
    // At most one static aircraft is removed for each overlapping stand; one that fits does not
    // end the scan.
    for (const int32_t overlap : stand.overlaps) {
        for (StaticAircraft& parked : g_staticAircraft) {
            if (lf_removeAdjacentStatic(overlap, stand, aircraft, parked))
                break;
        }
    }
}
