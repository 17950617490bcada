#pragma once
// The findings of one liveries scan, one list of complete report lines per report file, kept in
// memory until the scan has them written once after the walk, and the reset of the whole scan
// state after it.
//
// Threads: scan workers append to the lists that have a mutex, each held for one append only,
// never two at once. AirlineModelConversions and LiveriesSkippedOnPriority are written only by
// the scan driver's thread after every worker has ended.

#include <list>
#include <mutex>
#include <string>
#include <vector>

// A report list that scan workers append to at the same time.
template <typename Lines>
struct SharedLines {
    void append(std::string line)
    {
        const std::lock_guard lock(guard);
        lines.push_back(std::move(line));
    }

    std::mutex guard;
    Lines lines;
};

// Named by the report file written from each. Lines stay in the order they were added.
struct ScanReportLists {
    SharedLines<std::vector<std::string>> Fixes;
    SharedLines<std::list<std::string>> InvalidAircraftCfgFiles;
    SharedLines<std::list<std::string>> IncompleFltsimSections;
    SharedLines<std::list<std::string>> InvalidAirlineCodes;
    SharedLines<std::list<std::string>> InvalidAircraftCodes;
    SharedLines<std::list<std::string>> AircraftCfgWithNoFltsimSection;
    std::vector<std::string> AirlineModelConversions;
    std::list<std::string> LiveriesSkippedOnPriority;
};

extern ScanReportLists scanReports;

// Any scan worker.
void gf_addFixLine(std::string line);
void gf_addInvalidCfgFileLine(std::string line);
void gf_addIncompleteSectionLine(std::string line);
void gf_addInvalidAirlineLine(std::string line);
void gf_addInvalidModelLine(std::string line);

// Empties every report list, usedTitles and dontUseTitles (not scannedLiveries) without taking
// a mutex: no worker may be running.
void gf_resetScanState();

