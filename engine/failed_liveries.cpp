/*
 * Records each refused creation twice: the title in a set, which blocks its reuse and counts
 * distinct failures, and the type and airline in a list for the summary. Once enough titles have
 * failed, reportCreateFailure signals it through its result, and raising the error is a separate
 * call.
 */
#include "engine/failed_liveries.h"

#include "engine/aircraft_records.h"
#include "foundation/errors.h"
#include "foundation/log.h"
#include "foundation/status_line.h"

#include <fmt/format.h>

FailedTitles g_failedTitles;
std::list<std::string> g_failedTypeAirlines;

namespace {

// The user is told once per process.
bool tooManyReported = false;

} // namespace

void FailedTitles::add(std::string_view title) { titles_.emplace(title); }

bool FailedTitles::contains(std::string_view title) const
{
    return !titles_.empty() && titles_.contains(std::string(title));
}

std::vector<std::string> gf_failedLiveries()
{
    // The sort must come first, since unique drops only neighbouring repeats; the newest-first
    // order is lost.
    g_failedTypeAirlines.sort();
    g_failedTypeAirlines.unique();
    std::vector<std::string> lines;
    lines.reserve(g_failedTypeAirlines.size());
    for (const std::string& text : g_failedTypeAirlines)
        lines.push_back("  " + text);
    return lines;
}

// True just once per process, when the twentieth different title fails; a title that fails again
// does not raise the count.
bool TrafficAircraft::reportCreateFailure() const
{
    gf_showStatus(fmt::format("{} \"{}\" could not be created by your Sim!", callsign, liveryTitle),
                  true);
    g_failedTitles.add(liveryTitle);
    g_failedTypeAirlines.push_front(fmt::format("{} {}", type, airline));
    if (g_failedTitles.size() < tooManyFailedTitles || tooManyReported)
        return false;
    tooManyReported = true;
    return true;
}

void gf_raiseTooManyFailedLiveries()
{
    const std::string error =
        fmt::format("there are too many liveries that could not be created by {}!", "MSFS");
    gf_log(fmt::format("\n{}Error 81, {}\n", "===> ", error));
    throw vtm::UserErrorException(81, fmt::format("{}, see Log.txt", error));
}
