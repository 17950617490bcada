/*
 * Gives an aircraft the title of an installed livery by trying ever looser groups of liveries and
 * stopping at the first hit. Apart from the registration lookup, each attempt hands a list of
 * titles to one common picker, which drops refused titles and avoids special ones. The picker
 * writes into the aircraft record, and a non-empty title there is the sign of success, so the
 * search has to start with an empty title. Live and parked aircraft share the search; a stand
 * pointer tells them apart. The catalogue must have been built before, since its tables are the
 * only source of titles.
 */
#include "liveries/livery_matching.h"

#include "engine/failed_liveries.h"
#include "foundation/log.h"
#include "foundation/random_choice.h"
#include "foundation/text_utils.h"
#include "liveries/livery_catalogue.h"
#include "refdata/dbase_queries.h"
#include "settings/settings_keys.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace {

constexpr std::string_view generic = "ZZZ";
constexpr std::string_view privateAirline = "PVT";
constexpr int testedDraws = 5;

using Titles = std::vector<std::string_view>;

// The candidates the simulator has not refused; the list itself when it refused none of them.
const Titles& lf_creatableTitles(const Titles& candidates, Titles& kept)
{
    // With nothing refused at all, no copy is made. Otherwise the result refers to the caller's
    // buffer, which must live as long as the result is used.
    if (g_failedTitles.empty())
        return candidates;
    kept.clear();
    for (std::string_view title : candidates)
        if (!g_failedTitles.contains(title))
            kept.push_back(title);
    return kept;
}

std::string_view lf_draw(const Titles& candidates)
{
    // There is no check for an empty list here; callers must rule it out, as index 0 would already
    // be out of range.
    return candidates[static_cast<std::size_t>(
        gf_randomIndex(static_cast<int64_t>(candidates.size())))];
}

// Avoids the special liveries: up to five draws, then a draw among the candidates that are not
// special; with RANDOM off the first candidate that is not special. No title when all are.
void lf_pickTitle(FlightInfo& aircraft, const Titles& offered)
{
    Titles kept;
    const Titles& candidates = lf_creatableTitles(offered, kept);
    // Clearing first makes every early return below count as no match, because lf_pickFrom judges
    // by the title alone.
    aircraft.liveryTitle = {};
    if (candidates.empty())
        return;
    if (liveryCatalogue.specialTitles.empty()) {
        aircraft.liveryTitle = lf_draw(candidates);
        return;
    }
    // A tested draw costs one set lookup, so the filtered list below is built only after five
    // special titles in a row.
    for (int draw = 0; draw < testedDraws; ++draw) {
        aircraft.liveryTitle = lf_draw(candidates);
        if (!gf_isSpecialTitle(aircraft.liveryTitle))
            return;
    }
    // With two special titles A and B and an ordinary C, only C is left for the last draw. With A
    // and B alone the title becomes empty, and the search goes on to its next, looser group.
    Titles ordinary;
    for (std::string_view title : candidates)
        if (!gf_isSpecialTitle(title))
            ordinary.push_back(title);
    aircraft.liveryTitle = ordinary.empty() ? std::string_view() : lf_draw(ordinary);
}

// Uses find rather than the index operator, so a lookup never adds an empty entry to the shared
// table. The pointer leads into the table and holds only while the table is unchanged.
const Titles* lf_titlesOf(const std::unordered_map<std::string, TypeTitles>& table,
                          const std::string& airline, const std::string& type)
{
    const auto byType = table.find(airline);
    if (byType == table.end())
        return nullptr;
    const auto titles = byType->second.find(type);
    return titles == byType->second.end() ? nullptr : &titles->second;
}

bool lf_pickFrom(FlightInfo& aircraft, const Titles* titles)
{
    if (titles != nullptr)
        lf_pickTitle(aircraft, *titles);
    // A missing list leaves the title as it was, so the answer is right only when the aircraft
    // came in without one.
    return !aircraft.liveryTitle.empty();
}

// A cargo aircraft falls back to the passenger liveries of the airline and type.
bool lf_matchAirlineType(FlightInfo& aircraft, const std::string& airline,
                         const std::string& type)
{
    // The fallback is also taken when cargo titles exist but each of them is refused or special.
    if (aircraft.cargo &&
        lf_pickFrom(aircraft, lf_titlesOf(liveryCatalogue.cargoByAirline, airline, type)))
        return true;
    return lf_pickFrom(aircraft, lf_titlesOf(liveryCatalogue.paxByAirline, airline, type));
}

// No fallback from cargo to passenger liveries here.
bool lf_matchType(FlightInfo& aircraft, const std::string& type)
{
    const TypeTitles& table = aircraft.cargo ? liveryCatalogue.cargoByType
                                             : liveryCatalogue.paxByType;
    const auto titles = table.find(type);
    return lf_pickFrom(aircraft, titles == table.end() ? nullptr : &titles->second);
}

// The livery registered for the aircraft, special or not, without a random choice.
bool lf_matchByRegcode(FlightInfo& aircraft)
{
    if (aircraft.registration.empty())
        return false;
    // The written forms are tried in the order given, and the first usable one wins. A form whose
    // livery was refused is passed over, so a later form can still match.
    for (const std::string& form : gf_registrationVariants(aircraft.registration)) {
        const auto found = liveryCatalogue.regcodes.find(form);
        if (found == liveryCatalogue.regcodes.end() || g_failedTitles.contains(found->second))
            continue;
        aircraft.liveryTitle = found->second;
        return true;
    }
    return false;
}

// Types are tried in list order, each with its cargo fallback, so an earlier type wins even when a
// later one offers more liveries.
bool lf_matchSimilarTypes(FlightInfo& aircraft, const std::string& airline)
{
    // Valid until the reference data's next call, which the loop makes none of.
    for (const std::string& type : gf_airlineSubstituteModels(airline, aircraft.type))
        if (lf_matchAirlineType(aircraft, airline, type))
            return true;
    return false;
}

bool lf_lightCategory(AircraftCategory category)
{
    return category == AircraftCategory::LIGHT || category == AircraftCategory::BUZJETS ||
           category == AircraftCategory::ROTORCRAFT;
}

// Steps 5 and 6 for the light categories.
std::optional<MatchStep> lf_matchAnyOfType(FlightInfo& aircraft)
{
    // The exact type comes before the substitutes, and both use the aircraft's cargo flag as it
    // stands.
    if (lf_matchType(aircraft, aircraft.type))
        return MatchStep::TYPE;
    for (const std::string& type : gf_substituteModels(aircraft.type))
        if (lf_matchType(aircraft, type))
            return MatchStep::SUBSTITUTE_TYPE;
    return std::nullopt;
}

// The search after the registration: by airline and type, similar types, generic liveries and,
// for the light categories, any livery of the type or of a substitute type. A static aircraft
// tries its airline also when it has none.
std::optional<MatchStep> lf_searchBeyondRegistration(FlightInfo& aircraft, int32_t depth,
                                                     bool parked)
{
    const std::string genericAirline(generic);
    const std::string& airline = aircraft.airline;
    const std::string& type = aircraft.type;
    // A private aircraft prefers the generic liveries, even at depth 2, where other airlines do
    // not reach them. Without a hit it goes on like any other airline.
    if (airline == privateAirline && lf_matchAirlineType(aircraft, genericAirline, type))
        return MatchStep::GENERIC;
    const bool tryAirline = parked || !airline.empty();
    // Guards the two later uses of the registered airline: without an operator that name is empty
    // and must not be looked up.
    const bool hasOperator = !gf_operatorOfRegistration(aircraft.registration).empty();
    const std::string registeredAirline =
        hasOperator ? gf_airlineOfRegistration(aircraft.registration) : std::string();
    if (tryAirline && lf_matchAirlineType(aircraft, airline, type))
        return MatchStep::AIRLINE_TYPE;
    if (tryAirline && hasOperator && lf_matchAirlineType(aircraft, registeredAirline, type))
        return MatchStep::AIRLINE_TYPE;
    // Depth 2 ends here, after the exact type of the aircraft's airline and of the registered one.
    if (depth < 3)
        return std::nullopt;
    if (tryAirline && (lf_matchSimilarTypes(aircraft, airline) ||
                       (hasOperator && lf_matchSimilarTypes(aircraft, registeredAirline))))
        return MatchStep::AIRLINE_SIMILAR_TYPE;
    // At depth 4 aircraft of every category may take a generic livery; at depth 3 only the light
    // categories below and private aircraft get that far.
    if (depth == 4 && lf_matchAirlineType(aircraft, genericAirline, type))
        return MatchStep::GENERIC;
    if (!lf_lightCategory(aircraft.category))
        return std::nullopt;
    // Private aircraft are left out because their generic liveries were tried at the top. For
    // example, a live LIGHT aircraft without an airline at depth 3 skips the airline steps, tries
    // generic here and then any livery of its type.
    if (airline != privateAirline && lf_matchAirlineType(aircraft, genericAirline, type))
        return MatchStep::GENERIC;
    return lf_matchAnyOfType(aircraft);
}

// The parked variant sets the cargo flag from the stand after the registration failed.
std::optional<MatchStep> lf_searchLivery(FlightInfo& aircraft, const ParkPos* stand)
{
    const int32_t depth = MATCHING_DEPTH.current;
    // Comes before the depth test, so a registration is matched at every depth; at depth 1 it is
    // the only attempt.
    if (lf_matchByRegcode(aircraft))
        return MatchStep::REGISTRATION;
    // Must precede the wider search, which chooses between cargo and passenger tables by this
    // flag.
    if (stand != nullptr)
        aircraft.cargo = stand->cargo;
    if (depth < 2)
        return std::nullopt;
    return lf_searchBeyondRegistration(aircraft, depth, stand != nullptr);
}

void lf_logMatch(const FlightInfo& aircraft, MatchStep step)
{
    // The setting is tested first so that no text is formatted when logging is off.
    if (LOG.current)
        gf_log(fmt::format("          {} ={}= {}", aircraft.logText(), static_cast<int32_t>(step),
                           aircraft.liveryTitle));
}

} // namespace

void gf_matchLivery(FlightInfo& aircraft)
{
    const std::optional<MatchStep> step = lf_searchLivery(aircraft, nullptr);
    if (!step)
        return;
    // Steps are numbered from 1 and the array from 0: REGISTRATION (1) counts in slot 0,
    // SUBSTITUTE_TYPE (6) in slot 5. A new step needs a larger matchStepCount as well.
    ++liveryCatalogue.matchCounts[static_cast<std::size_t>(*step) - 1];
    lf_logMatch(aircraft, *step);
    // The mark may stand anywhere in the title. Without a match the function has already returned,
    // and the flag keeps its former value.
    aircraft.fsltlLivery = aircraft.liveryTitle.find("FSLTL_") != std::string_view::npos;
}

bool gf_matchParkedLivery(FlightInfo& aircraft, const ParkPos& stand)
{
    // A title set earlier is kept without a new search, and the aircraft's cargo flag is then not
    // taken from the stand.
    if (!aircraft.liveryTitle.empty()) {
        if (LOG.current)
            gf_log(fmt::format("          {} =s= {}", aircraft.logText(), aircraft.liveryTitle));
        return true;
    }
    // Only the title and the cargo flag can change on this path; matchCounts and fsltlLivery are
    // left alone.
    if (const std::optional<MatchStep> step = lf_searchLivery(aircraft, &stand)) {
        lf_logMatch(aircraft, *step);
        return true;
    }
    if (LOG.current)
        gf_log(fmt::format("{:8}: {} no livery match ...", stand.id, aircraft.shortText()));
    return false;
}

void gf_logMatchingSummary()
{
    gf_log(gf_banner(64, 0, true, false, "live traffic livery matching summary"));
    gf_log("Matches at step: ");
    // Adding 1 turns the slot back into the step number, so slot 0 is printed as step 1.
    for (std::size_t step = 0; step < matchStepCount; ++step)
        gf_log(fmt::format("  {}: {}", step + 1, liveryCatalogue.matchCounts[step]));
    if (!g_failedTitles.empty()) {
        gf_log(fmt::format("\nCould not be created by {}:", "MSFS"));
        for (const std::string& line : gf_failedLiveries())
            gf_log(line);
    }
    gf_log(gf_banner(64, 36, false, true, ""));
}
