/*
 * Holds the single set of report lists and passes each finding to its list. Every append locks the
 * mutex of that list alone, so workers reporting different kinds of finding do not wait for each
 * other.
 */
#include "liveries/scan_state.h"

#include "liveries/livery.h"

#include <utility>

ScanReportLists scanReports;

void gf_addFixLine(std::string line) { scanReports.Fixes.append(std::move(line)); }

void gf_addInvalidCfgFileLine(std::string line)
{
    scanReports.InvalidAircraftCfgFiles.append(std::move(line));
}

void gf_addIncompleteSectionLine(std::string line)
{
    scanReports.IncompleFltsimSections.append(std::move(line));
}

void gf_addInvalidAirlineLine(std::string line)
{
    scanReports.InvalidAirlineCodes.append(std::move(line));
}

void gf_addInvalidModelLine(std::string line)
{
    scanReports.InvalidAircraftCodes.append(std::move(line));
}

void gf_resetScanState()
{
    scanReports.AirlineModelConversions.clear();
    scanReports.InvalidAirlineCodes.lines.clear();
    scanReports.InvalidAircraftCodes.lines.clear();
    scanReports.IncompleFltsimSections.lines.clear();
    scanReports.AircraftCfgWithNoFltsimSection.lines.clear();
    scanReports.InvalidAircraftCfgFiles.lines.clear();
    scanReports.Fixes.lines.clear();
    scanReports.LiveriesSkippedOnPriority.clear();
    // Titles remembered from one scan would make the next one refuse the same liveries as already
    // existing.
    usedTitles.titles.clear();
    dontUseTitles.clear();
}
