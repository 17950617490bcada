/*
 * Matches aircraft by callsign and registration so that one flight is not shown twice. The two
 * ghost functions are mirror images over g_liveAircraft: one appends "_" to a callsign and removes
 * the record it finds, the other cuts the last character off and only reports a match. Both pass
 * over records whose removal is already requested. The static test changes no record: it returns a
 * verdict and writes the log line, and the removal that line announces is left to the caller.
 */
#include "engine/identity_conflicts.h"

#include "engine/aircraft_removal.h"
#include "engine/traffic_engine.h"
#include "foundation/clock.h"
#include "foundation/log.h"
#include "parking/stand_lookup.h"
#include "settings/settings_keys.h"

#include <algorithm>

#include <fmt/format.h>

namespace {

bool lf_onItsWay(const TrafficAircraft& aircraft)
{
    return aircraft.simState == SimObjectState::REMOVE_REQUESTED;
}

bool lf_coupledWith(const std::string& callsign, const StaticAircraft& parked)
{
    return callsign == parked.coupledCallsign1 || callsign == parked.coupledCallsign2;
}

void lf_logGhost(const LiveAircraft& ghost, const std::string& callsign)
{
    if (!LOG.current)
        return;
    if (ghost.phase == MovementPhase::PARKED)
        gf_log(fmt::format("{:8}: {:8} is a ghost and will be removed, continue with {}",
                           gf_standIdText(ghost.standId), ghost.callsign, callsign));
    else
        gf_log(fmt::format("          {:8} is a ghost and will be removed, continue with {}",
                           ghost.callsign, callsign));
}

bool lf_sameRegistration(const NewLiveContext& context, const StaticAircraft& parked,
                         const char* where)
{
    const LiveAircraft& live = context.aircraft;
    // Without the empty test, two aircraft that both lack a registration would count as the same
    // one.
    if (live.registration.empty() || live.registration != parked.registration)
        return false;
    if (LOG.current)
        gf_log(fmt::format("{:8}: {:8} {} removed, new {} {} has same regcode {}",
                           gf_standIdText(parked.standId), parked.callsign, parked.registration,
                           where, live.callsign, live.registration));
    return true;
}

bool lf_sameOrCoupledCallsign(const NewLiveContext& context, const StaticAircraft& parked,
                              const char* where)
{
    const LiveAircraft& live = context.aircraft;
    // An empty second coupled callsign is skipped because it would equal an empty field of the
    // parked aircraft. A live callsign ending in "_" is also tried in its short form, so "ABC12_"
    // can match a parked "ABC12".
    const bool twin =
        lf_coupledWith(live.callsign, parked) ||
        (!live.coupledCallsign2.empty() && lf_coupledWith(live.coupledCallsign2, parked)) ||
        (live.callsign.ends_with('_') && lf_coupledWith(context.shortCallsign, parked));
    if (!twin)
        return false;
    if (LOG.current)
        gf_log(fmt::format("{:8}: {:8} \"{} {}\" removed, new {} {} \"{} {}\" has {} callsign {}",
                           gf_standIdText(parked.standId), parked.callsign,
                           parked.coupledCallsign1, parked.coupledCallsign2, where,
                           live.callsign, live.coupledCallsign1, live.coupledCallsign2,
                           live.callsign == parked.coupledCallsign1 ? "same" : "coupled",
                           gf_trafficClockText()));
    return true;
}

} // namespace

void gf_removeGhost(const std::string& callsign)
{
    const std::string ghostCallsign = callsign + "_";
    const auto ghost = std::ranges::find_if(g_liveAircraft, [&](const LiveAircraft& aircraft) {
        return aircraft.callsign == ghostCallsign && !lf_onItsWay(aircraft);
    });
    if (ghost == g_liveAircraft.end())
        return;
    lf_logGhost(*ghost, callsign);
    // Uses the local string, so the entry does not depend on the record handed to the removal
    // next.
    g_blockedCallsigns.push_back(ghostCallsign);
    gf_removeAircraft(*ghost);
}

bool gf_liveCallsignExists(const std::string& callsign)
{
    // An empty callsign would leave an empty base, which would match a live aircraft that has no
    // callsign.
    if (callsign.empty())
        return false;
    // The last character is cut whatever it is: "ABC12_" gives "ABC12", but "ABC12" gives "ABC1".
    // The view borrows from the parameter and is used only within this call.
    const std::string_view base = std::string_view(callsign).substr(0, callsign.size() - 1);
    return std::ranges::any_of(g_liveAircraft, [base](const LiveAircraft& aircraft) {
        return aircraft.callsign == base && !lf_onItsWay(aircraft);
    });
}

bool gf_isStaticTwinOfLive(const NewLiveContext& context, const StaticAircraft& parked)
{
    if (parked.simState != SimObjectState::IN_SIM)
        return false;
    const char* where = context.onGround ? "on ground" : "airborne";
    // The registration is tried first, and a match there skips the callsign test, so at most one
    // reason is logged.
    return lf_sameRegistration(context, parked, where) ||
           lf_sameOrCoupledCallsign(context, parked, where);
}
