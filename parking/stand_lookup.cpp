/*
 * Linear searches over g_parkStands turn an id, a number or a position into a stand. The pointers
 * handed out lead into that list, so a caller's writes change the loaded stand itself. The search
 * under the user aircraft keeps its last position and answer in lastSearch, and a change of the
 * stands does not renew that answer by itself. The arrival search may enlarge the stand it
 * returns, while gf_assignStand sets the flags that the stand search tests later.
 */
#include "parking/stand_lookup.h"

#include "airportdata/loaded_airport.h"
#include "foundation/geometry.h"
#include "parking/real_learning.h"
#include "refdata/aircraft_category.h"
#include "simlink/received_data.h"

#include <algorithm>
#include <optional>

namespace {

constexpr double farAwayNm = 900.0;
constexpr double enlargeReachNm = 20.0 / metresPerNm;
constexpr double optionsReachNm = 85.0 / metresPerNm;
constexpr double enlargedMarginNm = 1.0 / metresPerNm;

struct NearestStandSearch {
    std::optional<GeoPosition> position; // none before the first search
    std::string answer;
};

NearestStandSearch lastSearch;

bool lf_suits(const ParkPos& stand, const LiveAircraft& aircraft)
{
    return stand.heli == (aircraft.category == AircraftCategory::ROTORCRAFT);
}

} // namespace

ParkPos* gf_findStandByName(const std::string& id)
{
    const auto found = std::ranges::find(g_parkStands, id, &ParkPos::id);
    return found == g_parkStands.end() ? nullptr : &*found;
}

ParkPos* gf_findStandByNumber(int32_t number)
{
    const auto found = std::ranges::find(g_parkStands, number, &ParkPos::number);
    return found == g_parkStands.end() ? nullptr : &*found;
}

std::string gf_standIdText(int32_t number)
{
    if (number == 0)
        return "sid==0?";
    const ParkPos* stand = gf_findStandByNumber(number);
    return stand ? stand->id : "unknown";
}

std::string gf_nearestStand(const GeoPosition& position)
{
    if (g_parkStands.empty() || !userOnGround.load())
        return "";
    // Compared exactly, so the smallest move starts a new search. An empty answer is kept too: an
    // aircraft waiting away from the stands is not searched for again.
    if (lastSearch.position && lastSearch.position->lat == position.lat &&
        lastSearch.position->lon == position.lon)
        return lastSearch.answer;
    double best = farAwayNm;
    std::string answer;
    for (const ParkPos& stand : g_parkStands) {
        const double distance = gf_distanceNm(position, stand.position());
        if (distance <= standReachNm && distance < best) {
            answer = stand.id;
            best = distance;
        }
    }
    lastSearch = {position, answer};
    return answer;
}

void gf_forgetNearestStand() { lastSearch = {}; }

ParkPos* gf_findArrivalStand(const GeoPosition& position, const LiveAircraft& aircraft,
                             double maxDistance, bool byOptions)
{
    ParkPos* best = nullptr;
    double bestDistance = farAwayNm;
    ParkPos* optionStand = nullptr;
    double optionDistance = farAwayNm;
    ParkPos* enlarge = nullptr;
    bool searchOptions = byOptions;
    for (ParkPos& stand : g_parkStands) {
        if (stand.liveOccupied)
            continue;
        const double distance = gf_distanceNm(position, stand.position());
        // Positive when the aircraft is wider than the stand. A half span of 18 m on a radius of
        // 15 m gives 3 m, above the 1.8 m allowed, so that stand counts within 20 m only.
        const double excess = aircraft.halfSpan - stand.radius;
        if (distance <= maxDistance && distance < bestDistance) {
            // Skipped before bestDistance changes, so that a larger stand farther away can still
            // win.
            if (excess > standTooSmallNm && distance > enlargeReachNm)
                continue;
            best = &stand;
            bestDistance = distance;
            // A nearer stand that fits may still replace best; enlarge then differs from it and
            // nothing is resized.
            enlarge = excess > standTooSmallNm ? &stand : enlarge;
            searchOptions = false;
        } else if (searchOptions && distance <= optionsReachNm && distance < optionDistance &&
                   excess <= standTooSmallNm &&
                   gf_anyOptionMatches(stand.options, aircraft.callsign, aircraft)) {
            optionStand = &stand;
            optionDistance = distance;
        }
    }
    if (!best)
        best = optionStand;
    // Tested on the chosen stand alone: a mismatch gives null without another pass.
    if (!best || !lf_suits(*best, aircraft))
        return nullptr;
    if (best == enlarge) {
        // The radius ends 1 m short of the half span, which is within the 1.8 m allowed, so the
        // same aircraft does not enlarge the stand again.
        best->radius = aircraft.halfSpan - enlargedMarginNm;
        best->radiusChanged = true;
        gf_countLearnedUpdate();
    }
    return best;
}

void gf_assignStand(ParkPos& stand)
{
    stand.assigned = true;
    // Numbers without a loaded stand are skipped. The flags stay set until the renewal resets the
    // stands.
    for (const int32_t number : stand.overlaps) {
        if (ParkPos* overlapping = gf_findStandByNumber(number))
            overlapping->blocked = true;
    }
}
