/*
 * Collects report lines from several threads in one shared list, which is started, filled, then
 * written out and emptied. Each function holds the one mutex throughout, the write to the file
 * included.
 */
#include "airportdata/scan_log.h"

#include "foundation/text_files.h"

#include <mutex>

namespace {

std::mutex scanLogMutex;
std::vector<std::string> scanLogLines; // guarded by scanLogMutex

constexpr std::size_t usualScanLogLines = 2048;

} // namespace

void gf_addScanLogLine(std::string line)
{
    const std::lock_guard lock(scanLogMutex);
    if (scanLogLines.size() < maxScanLogLines)
        scanLogLines.push_back(std::move(line));
    else if (scanLogLines.size() == maxScanLogLines)
        scanLogLines.emplace_back("===> further scan log lines left out");
}

void gf_startScanLog()
{
    const std::lock_guard lock(scanLogMutex);
    scanLogLines.clear();
    scanLogLines.reserve(usualScanLogLines);
}

void gf_writeScanLog(const std::filesystem::path& file)
{
    const std::lock_guard lock(scanLogMutex);
    gf_writeLines(scanLogLines, file);
    scanLogLines.clear();
}

std::vector<std::string> gf_scanLogLines()
{
    const std::lock_guard lock(scanLogMutex);
    return scanLogLines;
}
