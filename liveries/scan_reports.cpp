/*
 * Deletes the reports of the previous scan and writes new ones from the lists in scanReports. Each
 * list that has lines becomes one file and one summary line in the log, the error reports first
 * and the informative ones after them. The errors folder is removed at the start and made again
 * only when a report needs it, so its presence shows that the last scan found errors. Exceptions
 * end here in both public functions, because a report must not cost the user the scan itself.
 */
#include "liveries/scan_reports.h"

#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/text_files.h"
#include "liveries/scan_state.h"

#include <exception>
#include <filesystem>
#include <string_view>

#include <fmt/format.h>

namespace {

namespace fs = std::filesystem;

std::string_view lf_plural(std::size_t count) { return count == 1 ? "" : "s"; }

// Summary lines: the number of lines, where the wording asks for it the plural suffix, then
// the file's path.
std::string lf_summary(std::string_view format, std::size_t count, const fs::path& file,
                       bool withSuffix)
{
    // The format is only checked when it runs, so withSuffix has to match it: true for three
    // placeholders, false for two. False with three would throw, and true with two would print the
    // suffix where the path belongs. With suffix, a count of 1 gives "1 invalid airline code, see
    // ..." and 3 gives "3 invalid airline codes, see ...".
    return withSuffix
               ? fmt::format(fmt::runtime(format), count, lf_plural(count), file.string())
               : fmt::format(fmt::runtime(format), count, file.string());
}

void lf_ensureErrorsFolder()
{
    // Makes the last folder level only; its parent must exist.
    if (!fs::is_directory(paths::outputErrors))
        fs::create_directory(paths::outputErrors);
}

// A report of the errors folder written from a list, sorted first.
void lf_writeErrorList(std::list<std::string>& lines, const fs::path& file,
                       std::string_view format, bool withSuffix)
{
    if (lines.empty())
        return;
    // Workers append in an order that changes from run to run; sorting makes the files of two
    // scans comparable. The list itself is reordered.
    lines.sort();
    lf_ensureErrorsFolder();
    gf_writeLineList(lines, file);
    gf_log(lf_summary(format, lines.size(), file, withSuffix));
}

void lf_writeReports()
{
    ScanReportLists& r = scanReports;
    // The heading is logged before any report, so all error lists are looked at in advance. A new
    // error list must be added here too, or its summary could follow "No errors".
    const bool errors = !r.InvalidAirlineCodes.lines.empty() ||
                        !r.InvalidAircraftCodes.lines.empty() || !r.Fixes.lines.empty() ||
                        !r.InvalidAircraftCfgFiles.lines.empty() ||
                        !r.IncompleFltsimSections.lines.empty();
    gf_log(errors ? "\nErrors:" : "\nNo errors");
    lf_writeErrorList(r.InvalidAirlineCodes.lines, paths::invalidAirlineCodes,
                      "{} invalid airline code{}, see {}", true);
    lf_writeErrorList(r.InvalidAircraftCodes.lines, paths::invalidAircraftCodes,
                      "{} invalid model code{}, see {}", true);
    // Code fixes keep the order in which the workers found them.
    if (!r.Fixes.lines.empty()) {
        lf_ensureErrorsFolder();
        gf_writeLines(r.Fixes.lines, paths::fixes);
        gf_log(lf_summary("{} code fixes, see {}", r.Fixes.lines.size(), paths::fixes, false));
    }
    lf_writeErrorList(r.InvalidAircraftCfgFiles.lines, paths::invalidAircraftCfgFiles,
                      "{} invalid aircraft.cfg files, see {}", false);
    lf_writeErrorList(r.IncompleFltsimSections.lines, paths::incompleteFltsimSections,
                      "{} incomplete [fltsim.x] sections, see {}", false);

    gf_log("\nInformation:");
    if (auto& lines = r.AircraftCfgWithNoFltsimSection.lines; !lines.empty()) {
        lines.sort();
        gf_writeLineList(lines, paths::aircraftCfgWithNoFltsimSection);
        gf_log(lf_summary("{} empty aircraft.cfg files, see {}", lines.size(),
                          paths::aircraftCfgWithNoFltsimSection, false));
    }
    // Not sorted: the lines stay in the order in which they were added.
    if (const auto& lines = r.AirlineModelConversions; !lines.empty()) {
        gf_writeLines(lines, paths::airlineModelConversions);
        gf_log(lf_summary("{} liveries updated with real live data from dbase, see {}",
                          lines.size(), paths::airlineModelConversions, false));
    }
    if (auto& lines = r.LiveriesSkippedOnPriority; !lines.empty()) {
        gf_log(lf_summary("{} liverie{} skipped on priority, see {}", lines.size(),
                          paths::liveriesSkippedOnPriority, true));
        lines.sort();
        gf_writeLineList(lines, paths::liveriesSkippedOnPriority);
    }
}

} // namespace

void gf_removeScanReports()
{
    try {
        // The saved scan is among them, so a scan that is abandoned later does not leave an
        // outdated one to be read at the next start. After a failure, the files further down this
        // list remain.
        for (const fs::path* file :
             {&paths::aircraftCfgWithNoFltsimSection, &paths::liveriesSkippedOnPriority,
              &paths::liveriesScanned, &paths::inlineRegcodes, &paths::invalidAirlineCodes,
              &paths::invalidAircraftCodes, &paths::fixes, &paths::invalidAircraftCfgFiles,
              &paths::incompleteFltsimSections})
            gf_removeIfExists(*file);
        // A folder that still holds other files cannot be removed: that is the error logged.
        if (fs::exists(paths::outputErrors))
            fs::remove(paths::outputErrors);
    } catch (const std::exception& failure) {
        gf_log(fmt::format("problems with removing previous files: {}", failure.what()));
    }
}

void gf_writeScanReports()
{
    // Reports finished before a failure stay on disk with their summaries logged. If writing the
    // fixes throws, for example, the airline and model reports exist, but the later ones do not.
    try {
        lf_writeReports();
    } catch (const std::exception&) {
        // The reports not yet written are skipped; the scan goes on without them.
    }
}
