/*
 * Finds a plausible stand for a live aircraft near the park airport and records the current
 * half-hour there as a soft occupancy entry. gf_learnSoftOption drives it: a stay remembered in a
 * stand's softPresence is continued first, and only without one is a new stand searched. The
 * search walks g_parkStands in stages from strict to lenient, stops at the first stage that finds
 * something, and ranks the finds by score and then fit. Recording changes the stand's options and
 * softPresence, and relies on the real learning for the notes that space out searches, the filling
 * of gaps and the update count.
 */
#include "parking/soft_learning.h"

#include "airportdata/loaded_airport.h"
#include "airportdata/park_pos.h"
#include "foundation/geometry.h"
#include "foundation/log.h"
#include "foundation/random_choice.h"
#include "foundation/week_slots.h"
#include "parking/park_airport.h"
#include "parking/park_airport_choice.h"
#include "parking/real_learning.h"
#include "parking/stand_lookup.h"
#include "parking/stand_search.h"
#include "settings/settings_keys.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace {

// One possible stand of the choice.
struct SoftStandCandidate {
    // The name rather than a pointer, so candidates can be shuffled and sorted freely; the stand
    // is looked up again once the choice is made.
    std::string standId;
    int32_t fit = 0;   // size steps larger than needed; smaller is better
    int32_t score = 0; // 1: an entry of the stand knows the aircraft
};
using Candidates = std::vector<SoftStandCandidate>;

// Reserved up front to avoid regrowth; not a limit on the number of candidates.
constexpr std::size_t candidateRoom = 256;
// The size steps of small and of larger aircraft.
constexpr double smallHalfSpanNm = 17.8 / metresPerNm;
constexpr double smallStepNm = 14.0 / metresPerNm;
constexpr double largeStepNm = 21.0 / metresPerNm;
// Only aircraft this close to the park airport, and below this height unless forced, are learned.
constexpr double learningRangeNm = 5.0;
constexpr double learningHeightFt = 2500.0;
// A small airport whose stands are all taken tries the next half-hour once.
constexpr std::size_t smallAirportStands = 10;
// Gates first in this many choices of a hundred outside the "K" airports.
constexpr uint32_t rampFirstPercent = 10;

enum class FitKind { PRIMARY, FALLBACK };
enum class ScoreRule { BEST_SO_FAR, ANY };

// One walk of the stand table: the stands it admits, how their fit is measured and whether a
// candidate must score at least as well as the best before it.
struct CollectionStage {
    // Called during the walk only. The collectors' lambdas hold references to their locals and
    // parameters, so a stage must not outlive the collector that built it.
    std::function<bool(const ParkPos&)> admits;
    FitKind fitKind;
    ScoreRule scoreRule = ScoreRule::BEST_SO_FAR;
};

// Both sizes are in nautical miles. A stand may be smaller than the half span by up to
// standTooSmallNm and still count as big enough.
bool lf_bigEnough(const ParkPos& stand, const LiveAircraft& aircraft)
{
    return aircraft.halfSpan - stand.radius <= standTooSmallNm;
}

int32_t lf_fit(const ParkPos& stand, const LiveAircraft& aircraft, FitKind kind)
{
    if (kind == FitKind::FALLBACK)
        return static_cast<int32_t>(std::lround(std::abs(aircraft.halfSpan - stand.radius)));
    // The step depends on the aircraft, so the same surplus weighs more for a small one: 28 m of
    // spare radius is fit 2 for a 17 m half span (28 / 14), but fit 1 for a 30 m one (28 / 21,
    // rounded).
    const double step = aircraft.halfSpan <= smallHalfSpanNm ? smallStepNm : largeStepNm;
    return static_cast<int32_t>(std::lround((stand.radius - aircraft.halfSpan) / step));
}

// An aircraft without a callsign scores 0 everywhere, so only the fit ranks its stands.
int32_t lf_score(const ParkPos& stand, const LiveAircraft& aircraft)
{
    return !aircraft.callsign.empty() &&
                   gf_anyOptionMatches(stand.options, aircraft.callsign, aircraft)
               ? 1
               : 0;
}

// Keeps a stand only if it is no worse than the last one kept, so the result depends on the table
// order. With fit/score pairs 2/0, 1/1, 0/0, 1/1 under BEST_SO_FAR, the third is dropped for its
// lower score and the other three are kept. Equal stands stay in, which gives the later shuffle
// something to vary.
void lf_runStage(const CollectionStage& stage, const LiveAircraft& aircraft,
                 Candidates& candidates)
{
    // Also the upper limit: a stand with a fit above 100 is refused even when nothing else was
    // found.
    int32_t bestFit = 100;
    int32_t bestScore = 0;
    for (const ParkPos& stand : g_parkStands) {
        if (!stage.admits(stand))
            continue;
        const int32_t fit = lf_fit(stand, aircraft, stage.fitKind);
        const int32_t score = lf_score(stand, aircraft);
        if (fit > bestFit || (stage.scoreRule == ScoreRule::BEST_SO_FAR && score < bestScore))
            continue;
        candidates.push_back({stand.id, fit, score});
        bestFit = fit;
        bestScore = score;
    }
}

// The stages in order, each only while no candidate has been found.
void lf_runStages(const std::vector<CollectionStage>& stages, const LiveAircraft& aircraft,
                  Candidates& candidates)
{
    for (const CollectionStage& stage : stages) {
        if (!candidates.empty())
            return;
        lf_runStage(stage, aircraft, candidates);
    }
}

// Here gateFirst selects one kind, gates when true and ramp stands when false; trying the other
// kind is left to the caller. Cargo and helicopter stands are excluded in both stages, and the
// second stage drops only the size test.
void lf_collectSoftStands(const WeekSlot& slot, bool gateFirst, const LiveAircraft& aircraft,
                          Candidates& candidates)
{
    const auto ofKind = [gateFirst, &slot](const ParkPos& stand) {
        return !stand.cargo && !stand.heli && stand.ramp == !gateFirst &&
               gf_noOptionAtSlot(stand.options, slot);
    };
    lf_runStages(
        {{[&](const ParkPos& stand) { return ofKind(stand) && lf_bigEnough(stand, aircraft); },
          FitKind::PRIMARY},
         {ofKind, FitKind::FALLBACK}},
        aircraft, candidates);
}

// Free cargo stands come first, even ones that are too small, before any other stand is
// considered. The last two stages then open gates and ramp stands to cargo aircraft, but never
// helicopter stands.
void lf_collectCargoSoftStands(const WeekSlot& slot, const LiveAircraft& aircraft,
                               Candidates& candidates)
{
    const auto free = [&slot](const ParkPos& stand) {
        return !stand.heli && gf_noOptionAtSlot(stand.options, slot);
    };
    const auto big = [&](const ParkPos& stand) {
        return free(stand) && lf_bigEnough(stand, aircraft);
    };
    lf_runStages({{[&](const ParkPos& stand) { return stand.cargo && big(stand); },
                   FitKind::PRIMARY},
                  {[&](const ParkPos& stand) { return stand.cargo && free(stand); },
                   FitKind::FALLBACK},
                  {big, FitKind::PRIMARY},
                  {free, FitKind::FALLBACK}},
                 aircraft, candidates);
}

void lf_collectHeliSoftStands(const WeekSlot& slot, const LiveAircraft& aircraft,
                              Candidates& candidates)
{
    const auto heliBig = [&](const ParkPos& stand) {
        return stand.heli && lf_bigEnough(stand, aircraft);
    };
    const auto rampBig = [&](const ParkPos& stand) {
        return stand.ramp && lf_bigEnough(stand, aircraft);
    };
    // Takes a copy of the condition, because the returned lambda is used after the parameter is
    // gone.
    const auto freeAt = [&slot](const std::function<bool(const ParkPos&)>& admits) {
        return [&slot, admits](const ParkPos& stand) {
            return admits(stand) && gf_noOptionAtSlot(stand.options, slot);
        };
    };
    // The last two stages skip the occupancy test, so a helicopter can share a stand already taken
    // in this half-hour, but the size test holds throughout. ScoreRule::ANY lets an unknown stand
    // follow a known one; the sort still puts the known one in front.
    lf_runStages({{freeAt(heliBig), FitKind::PRIMARY},
                  {freeAt(rampBig), FitKind::PRIMARY},
                  {heliBig, FitKind::FALLBACK, ScoreRule::ANY},
                  {rampBig, FitKind::FALLBACK, ScoreRule::ANY}},
                 aircraft, candidates);
}

// Best first: the higher score, then the lower fit; of equal ones the later found.
void lf_sortStandChoices(Candidates& candidates)
{
    // Later finds passed the stricter comparison, so the reversal puts them ahead, and the stable
    // sort keeps that order among equals.
    std::ranges::reverse(candidates);
    std::ranges::stable_sort(candidates, [](const SoftStandCandidate& a,
                                            const SoftStandCandidate& b) {
        return a.score != b.score ? a.score > b.score : a.fit < b.fit;
    });
}

std::string lf_parkAirportIcao()
{
    // Without a park airport the code is empty, which lf_gatesFirst treats like any airport
    // outside the "K" group.
    const std::optional<ParkAirportInUse> airport = gf_parkAirportInUse();
    return airport ? airport->icao : std::string();
}

// Gates are tried first at the "K" airports, elsewhere in nine choices of ten.
bool lf_gatesFirst()
{
    if (lf_parkAirportIcao().starts_with('K'))
        return true;
    // Draws of 0 to 9 put the ramp first, 10 to 99 the gates.
    return threadRandomEngine() % 100 >= rampFirstPercent;
}

// These aircraft are never offered a gate, even when no ramp stand is free.
bool lf_rampOnly(const LiveAircraft& aircraft)
{
    return aircraft.category == AircraftCategory::LIGHT ||
           aircraft.category == AircraftCategory::BUZJETS || aircraft.airline == "PVT";
}

Candidates lf_collectCandidates(const WeekSlot& slot, const LiveAircraft& aircraft)
{
    Candidates candidates;
    candidates.reserve(candidateRoom);
    // The order matters: a rotorcraft that also carries the cargo flag is handled as a helicopter.
    if (aircraft.category == AircraftCategory::ROTORCRAFT) {
        lf_collectHeliSoftStands(slot, aircraft, candidates);
    } else if (aircraft.cargo) {
        lf_collectCargoSoftStands(slot, aircraft, candidates);
    } else if (lf_rampOnly(aircraft)) {
        lf_collectSoftStands(slot, false, aircraft, candidates);
    } else {
        // Drawn once and kept, because a second draw could repeat the same kind instead of trying
        // the other.
        const bool gateFirst = lf_gatesFirst();
        lf_collectSoftStands(slot, gateFirst, aircraft, candidates);
        // Reached only when the first kind has no free stand of any size, so an undersized gate is
        // preferred to a well-fitting ramp stand.
        if (candidates.empty())
            lf_collectSoftStands(slot, !gateFirst, aircraft, candidates);
    }
    return candidates;
}

ParkPos* lf_chooseSoftStand(const WeekSlot& slot, const LiveAircraft& aircraft,
                            bool tryNextHalfHour)
{
    Candidates candidates = lf_collectCandidates(slot, aircraft);
    if (!candidates.empty()) {
        // Shuffling before the stable sort leaves the ranking intact and randomises only the order
        // among candidates of equal score and fit.
        if (candidates.size() >= 2 && gf_randomEnabled())
            std::ranges::shuffle(candidates, threadRandomEngine);
        lf_sortStandChoices(candidates);
        return gf_findStandByName(candidates.front().standId);
    }
    // Passing false ends the recursion after one extra half-hour. Only the search moves on;
    // gf_learnSoftOption still records under the current slot.
    if (tryNextHalfHour && g_parkStands.size() <= smallAirportStands)
        return lf_chooseSoftStand(gf_slotAfter(slot), aircraft, false);
    return nullptr;
}

// The soft twin of the real learning's record: true when the stand's soft data changed.
bool lf_recordSoftOption(ParkPos& stand, const LiveAircraft& aircraft, bool usePresence,
                         const WeekSlot& slot)
{
    ParkOption* entry = gf_entryOfDay(stand.options, slot.weekday, aircraft.registration, true);
    if (entry == nullptr) {
        const int32_t sequence = gf_learnOption(stand, aircraft, true, slot, aircraft.callsign,
                                                aircraft.registration);
        // The presence starts here whatever usePresence says, so that a later half-hour can
        // continue the stay. emplace leaves an existing presence alone: after midnight, when the
        // new weekday needs a new entry, the slot of the day before remains and the next call can
        // fill across midnight.
        stand.softPresence.emplace(aircraft.hexid, StandPresence{slot, sequence});
        return true;
    }
    // A half-hour already recorded is no change, and an entry that is not learned stays untouched.
    if (entry->halfHours.contains(slot.halfHour) || !entry->learned)
        return false;
    entry->halfHours.insert(slot.halfHour);
    const int32_t sequence = entry->sequence;
    // A newly chosen stand that already knows the aircraft gains the half-hour only; no presence
    // is started or moved.
    if (!usePresence)
        return true;
    // With a presence at half-hour 20 and a slot of 23, gf_backfillStay fills 21 and 22 and moves
    // the presence to 23.
    const auto presence = stand.softPresence.find(aircraft.hexid);
    if (presence == stand.softPresence.end())
        stand.softPresence.emplace(aircraft.hexid, StandPresence{slot, sequence});
    else if (!(presence->second.slot == slot))
        gf_backfillStay(slot, aircraft, stand, presence->second, sequence);
    return true;
}

bool lf_addSoftOption(int32_t standNumber, const LiveAircraft& aircraft, bool usePresence,
                      const WeekSlot& slot)
{
    if (g_parkStands.empty())
        return false;
    ParkPos* stand = gf_findStandByNumber(standNumber);
    if (stand == nullptr)
        return false;
    try {
        if (!lf_recordSoftOption(*stand, aircraft, usePresence, slot))
            return false;
    } catch (const std::exception& failure) {
        gf_logWarning(fmt::format("Add soft option exception, hh_now: {}, {}", slot.halfHour,
                                  failure.what()));
        return false;
    }
    // One update per call, however many half-hours were filled in.
    gf_countLearnedUpdate();
    return true;
}

// Near the park airport, low enough (unless forced) and without a stand.
bool lf_learnable(const LiveAircraft& aircraft, bool force)
{
    const std::optional<ParkAirportInUse> airport = gf_parkAirportInUse();
    if (!airport)
        return false;
    const GeoPosition at{aircraft.pose.latitude, aircraft.pose.longitude};
    if (gf_distanceNm(at, {airport->latitude, airport->longitude}) > learningRangeNm)
        return false;
    // force lifts only the height limit; the distance and the missing stand are still required.
    return (force || aircraft.heightAboveGround < learningHeightFt) && aircraft.standId == 0;
}

// The aircraft goes on at the stand where it was soft-learned in another half-hour.
bool lf_continueSoftStay(const LiveAircraft& aircraft, const WeekSlot& now)
{
    const auto stand = std::ranges::find_if(g_parkStands, [&](const ParkPos& one) {
        return one.softPresence.contains(aircraft.hexid);
    });
    // The end test must come first, as the other two use the stand. A second call in the same
    // half-hour returns false, and the caller's note check then stops it.
    if (stand == g_parkStands.end() || stand->softPresence.at(aircraft.hexid).slot == now ||
        !lf_addSoftOption(stand->number, aircraft, true, now))
        return false;
    // Forced, so that the note follows the stay. Noted at 20 and continued at 22, an unforced call
    // would leave 20, and at 23 the aircraft could pass for one due a new search.
    gf_noteLearning(now, aircraft.hexid, true);
    return true;
}

// A real entry places the aircraft at some stand around now.
bool lf_knownAroundNow(const LiveAircraft& aircraft, const WeekSlot& now)
{
    return std::ranges::any_of(g_parkStands, [&](const ParkPos& stand) {
        return gf_findOptionAroundSlot(stand.options, now.weekday, now.halfHour,
                                       aircraft.registration) != nullptr;
    });
}

} // namespace

void gf_learnSoftOption(const LiveAircraft& aircraft, bool force)
{
    if (!LEARN_SOFT.current || !g_softLearningAllowed || !lf_learnable(aircraft, force))
        return;
    const WeekSlot now = gf_nowSlot();
    // The order matters. Continuing comes first, since the note would block it for two half-hours;
    // the unforced note then limits new searches, so after one at 20 the next is possible at 23.
    // The note stays when the aircraft turns out to be known or no stand is found, which spares
    // repeated searches.
    if (lf_continueSoftStay(aircraft, now) || !gf_noteLearning(now, aircraft.hexid, false) ||
        lf_knownAroundNow(aircraft, now))
        return;
    const ParkPos* stand = lf_chooseSoftStand(now, aircraft, true);
    if (stand == nullptr)
        return;
    // Nothing was recorded, so the note is withdrawn and the next offer may search again at once.
    if (!lf_addSoftOption(stand->number, aircraft, false, now))
        gf_forgetLearning(aircraft.hexid);
}
