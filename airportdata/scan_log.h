#pragma once
// The scan log of the add-on airport scan (AirportsScanLog.txt in output/info): what the scan,
// its workers, the BGL reading and the publisher detection report about each file and airport.
// The lines are kept in memory in the order they were added and written once, at the end of
// the scan. A line may hold line breaks of its own.
//
// Threads: scan workers add lines at the same time (under scanLogMutex, held for one append);
// the start-up worker starts, writes and empties the log while no worker runs.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

// The most lines one scan keeps; a file that gives more adds one line that says so.
inline constexpr std::size_t maxScanLogLines = 100'000;

// Appends the line. Any thread.
void gf_addScanLogLine(std::string line);
// Empties the lines and reserves room for a scan's usual number.
void gf_startScanLog();
// Writes every line followed by a line end into the file (its result is not looked at: the
// log is a report) and empties the lines.
void gf_writeScanLog(const std::filesystem::path& file);
// A copy of the lines so far.
std::vector<std::string> gf_scanLogLines();
