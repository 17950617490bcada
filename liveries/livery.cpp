/*
 * Builds and compares livery records, keeps the set of titles already taken, and pulls key values
 * out of text lines with a caller's regular expression.
 */
#include "liveries/livery.h"

#include "airportdata/park_pos.h"

#include <tuple>
#include <utility>

std::list<Livery> scannedLiveries;
UsedTitles usedTitles;
std::vector<std::string> dontUseTitles;

Livery::Livery(int32_t priority, std::string airline, std::string type, bool cargo,
               std::string title, std::string atcId, bool checkUnique)
{
    // Runs before any member is assigned, so a duplicate leaves every field at its default. The
    // title is still intact here because it is moved only further down.
    if (checkUnique && !usedTitles.insert(title))
        return;
    this->airline = std::move(airline);
    this->type = std::move(type);
    this->title = std::move(title);
    this->atcId = std::move(atcId);
    this->priority = priority;
    this->cargo = cargo;
}

bool Livery::operator==(const Livery& other) const
{
    return title == other.title && gf_sameAirlineAndType(*this, other) && atcId == other.atcId &&
           cargo == other.cargo;
}

bool Livery::operator<(const Livery& other) const
{
    return std::tie(airline, type, atcId, title) <
           std::tie(other.airline, other.type, other.atcId, other.title);
}

bool UsedTitles::insert(const std::string& title)
{
    // Test and insertion are one step under the lock: of two threads offering the same title,
    // exactly one gets true.
    const std::lock_guard lock(guard);
    return titles.insert(title).second;
}

std::regex gf_keyPattern(std::string_view pattern)
{
    return std::regex(pattern.begin(), pattern.end(),
                      std::regex::ECMAScript | std::regex::icase);
}

std::string gf_keyValue(const std::string& line, const std::regex& pattern)
{
    std::smatch match;
    // Entry 0 is the whole match, so a pattern needs two groups to give a value.
    if (!std::regex_match(line, match, pattern) || match.size() < 3)
        return {};
    return match[2].str();
}

