#include "engine/failed_liveries.h"

FailedTitles g_failedTitles;
std::list<std::string> g_failedTypeAirlines;

void FailedTitles::add(std::string_view title) { titles_.emplace(title); }

bool FailedTitles::contains(std::string_view title) const
{
    return !titles_.empty() && titles_.contains(std::string(title));
}

std::vector<std::string> gf_failedLiveries()
{
    g_failedTypeAirlines.sort();
    g_failedTypeAirlines.unique();
    std::vector<std::string> lines;
    lines.reserve(g_failedTypeAirlines.size());
    for (const std::string& text : g_failedTypeAirlines)
        lines.push_back("  " + text);
    return lines;
}
