#include "refdata/dbase_queries.h"

#include "foundation/random_choice.h"
#include "liveries/livery_catalogue.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

// ASCII letters folded, as the case-ignoring match of the regular-expression library does in
// the program's locale.
char lf_lowerAscii(char character)
{
    return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a')
                                                : character;
}

// The name as literal text, case ignored: a name from the downloaded database is never taken
// as a pattern, so it can neither match every text nor make the match run away.
bool lf_containsIgnoringCase(std::string_view text, std::string_view name)
{
    const auto found =
        std::search(text.begin(), text.end(), name.begin(), name.end(),
                    [](char a, char b) { return lf_lowerAscii(a) == lf_lowerAscii(b); });
    return found != text.end();
}

bool lf_publisherNameMatches(const std::string& text, const std::string& name)
{
    // std::search finds an empty name at the start of any non-empty text, so without this check a
    // blank entry would claim nearly every add-on.
    if (name.empty())
        return false;
    if (name.size() <= text.size() && text.find(name) != std::string::npos)
        return true;
    return lf_containsIgnoringCase(text, name);
}

// The record of the first variant of the registration that is stored.
const DbaseRecord* lf_recordOfRegistration(const std::string& registration)
{
    if (registration.empty())
        return nullptr;
    for (const std::string& variant : gf_registrationVariants(registration)) {
        const auto found = dbase.dbase.find(variant);
        if (found != dbase.dbase.end())
            return &found->second;
    }
    return nullptr;
}

const std::vector<std::string> noModels;
// The result of a category substitute, reused by every call.
std::vector<std::string> categorySubstitute;

// The catalogue's types with a livery of a category whose types may stand in for each other.
const std::vector<std::string>* lf_categoryModels(AircraftCategory category)
{
    const CategoryModels& models = liveryCatalogue.categoryModels;
    switch (category) {
    case AircraftCategory::LIGHT:
        return &models.light;
    case AircraftCategory::BUZJETS:
        return &models.buzjets;
    case AircraftCategory::ROTORCRAFT:
        return &models.rotorcraft;
    default:
        return nullptr;
    }
}

} // namespace

// The order of the tests decides for a type held by several sets: one listed in both large and
// heavy comes out as LARGE.
AircraftCategory gf_aircraftCategory(std::string_view type)
{
    if (dbase.large.contains(type))
        return AircraftCategory::LARGE;
    if (dbase.heavy.contains(type))
        return AircraftCategory::HEAVY;
    if (dbase.buzjet.contains(type))
        return AircraftCategory::BUZJETS;
    if (dbase.rotorcraft.contains(type))
        return AircraftCategory::ROTORCRAFT;
    if (dbase.high_performance.contains(type))
        return AircraftCategory::HIGH_PERF;
    return AircraftCategory::LIGHT;
}

bool gf_isValidModel(std::string_view type)
{
    return !type.empty() && dbase.aircrafts.contains(type);
}

bool gf_isKnownAirline(std::string_view airline)
{
    return !airline.empty() && dbase.ICAO_airlines.contains(airline);
}

double gf_halfWingspanNm(std::string_view type)
{
    const auto found = dbase.wingspans.find(type);
    if (found != dbase.wingspans.end())
        return found->second;
    // The category's numeric value is the index, so the code that fills categoryHalfWingspans must
    // use the same numbering.
    return dbase.categoryHalfWingspans[static_cast<std::size_t>(gf_aircraftCategory(type))];
}

// Two dash positions are tried before the plain form: "GEZAB" gives "GE-ZAB", "G-EZAB" and
// "GEZAB". A text that already holds a dash, or starts with N as US registrations do, is used as
// it stands.
std::vector<std::string> gf_registrationVariants(const std::string& registration)
{
    if (registration.size() < 5 || registration.front() == 'N' ||
        registration.find('-') != std::string::npos)
        return {registration};
    return {registration.substr(0, 2) + "-" + registration.substr(2),
            registration.substr(0, 1) + "-" + registration.substr(1), registration};
}

// Copies the record, so the caller's value is independent of the table; a miss leaves that value
// unchanged. The dash variants are not tried here.
bool gf_findDbaseRecord(std::optional<DbaseRecord>& record, const std::string& registration)
{
    const auto found = dbase.dbase.find(registration);
    if (found == dbase.dbase.end())
        return false;
    record = found->second;
    return true;
}

std::string gf_operatorOfRegistration(const std::string& registration)
{
    const DbaseRecord* record = lf_recordOfRegistration(registration);
    return record ? record->operatorCode : std::string();
}

std::string gf_airlineOfRegistration(const std::string& registration)
{
    const DbaseRecord* record = lf_recordOfRegistration(registration);
    return record ? record->airline : std::string();
}

std::string gf_typeOfRegistration(const std::string& registration)
{
    const DbaseRecord* record = lf_recordOfRegistration(registration);
    return record ? record->type : std::string();
}

const std::vector<std::string>& gf_substituteModels(const std::string& type)
{
    // gf_buildSimilarModels adds an entry only for a type with at least one similar type that has
    // a livery, so the category lists below serve the types without an entry.
    const auto similar = dbase.similarModelsWithLivery.find(type);
    if (similar != dbase.similarModelsWithLivery.end()) {
        gf_shuffleIfRandom(similar->second);
        return similar->second;
    }
    const std::vector<std::string>* models = lf_categoryModels(gf_aircraftCategory(type));
    if (!models || models->empty())
        return noModels;
    const auto index = static_cast<std::size_t>(gf_randomIndex(std::ssize(*models)));
    const std::string& picked = (*models)[index];
    if (picked.empty())
        return noModels;
    // This one-element list is overwritten by the next category pick, so a caller that keeps the
    // result must copy it.
    categorySubstitute.assign(1, picked);
    return categorySubstitute;
}

const std::vector<std::string>& gf_airlineSubstituteModels(const std::string& airline,
                                                           const std::string& type)
{
    const auto ofAirline = dbase.airlineSimilarModels.find(airline);
    if (ofAirline == dbase.airlineSimilarModels.end())
        return noModels;
    const auto similar = ofAirline->second.find(type);
    if (similar == ofAirline->second.end())
        return noModels;
    gf_shuffleIfRandom(similar->second);
    return similar->second;
}

// Wraps the pattern so that matching the whole text amounts to a search: "A3[23]0" becomes
// ".*A3[23]0.*" and matches "my a320 pack" too. An invalid pattern and a match that grows too
// complex both throw, which ends as false.
bool gf_containsNoCase(const std::string& text, const std::string& pattern)
{
    try {
        const std::regex expression(".*" + pattern + ".*",
                                    std::regex::ECMAScript | std::regex::icase);
        return std::regex_match(text, expression);
    } catch (const std::exception&) {
        return false;
    }
}

// Groups are tried in table order, so of two groups that both fit, the earlier wins. front()
// exists because a name of the same group has just matched.
std::string gf_findPublisher(const std::string& text)
{
    for (const std::vector<std::string>& group : dbase.publishers)
        for (const std::string& name : group)
            if (lf_publisherNameMatches(text, name))
                return group.front();
    return "unknown";
}
