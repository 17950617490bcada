/*
 * Fills the catalogue's table from registration to livery, and collects the titles a scan should
 * skip. Registrations come from the scanned liveries themselves, where the first holder keeps its
 * entry, and from regcode files, where a later record replaces an earlier one. Both ways resolve
 * each title through the catalogue first, so the catalogue's titles must be in place before either
 * runs. Skipped titles need no catalogue: they are taken straight from records without
 * registrations. What the regcode files changed is gathered in offlineRegcodeLines and written out
 * at the end.
 */
#include "liveries/livery_regcodes.h"

#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/status_line.h"
#include "foundation/text_files.h"
#include "liveries/livery.h"
#include "liveries/livery_catalogue.h"
#include "refdata/regcode_files.h"
#include "startup/downloads.h"

#include <exception>
#include <list>
#include <string_view>

#include <fmt/format.h>

std::vector<std::string> offlineRegcodeLines;

namespace {

namespace fs = std::filesystem;

const fs::path offlineRegcodesFile = paths::outputInfo / "OfflineRegcodes.txt";

// Zero takes the plural too, as in "0 new regcodes added".
std::string_view lf_plural(std::size_t count) { return count == 1 ? "" : "s"; }
std::string_view lf_pluralAboveOne(std::size_t count) { return count > 1 ? "s" : ""; }

std::string lf_airlineTypeText(const Livery& livery)
{
    return fmt::format("{:3} {:4}", livery.airline, livery.type);
}

void lf_addLiveryRegcode(std::list<std::string>& clashes, const Livery& livery)
{
    if (livery.atcId.empty())
        return;
    // The table stores views, so it must get the catalogue's own view; one of livery.title would
    // dangle once the scanned list is emptied.
    const std::string_view title = gf_findCatalogueTitle(livery.title);
    if (title.empty()) {
        clashes.push_back(fmt::format("sys error: livery \"{}\" for a [{}] with regcode {} not "
                                      "available",
                                      livery.title, lf_airlineTypeText(livery), livery.atcId));
        return;
    }
    // Does nothing when the registration is present, so the first livery in list order keeps it.
    // If A and then B carry the same registration, A stays and B is reported.
    const auto [entry, added] = liveryCatalogue.regcodes.try_emplace(livery.atcId, title);
    // The same title under the same registration again is no clash.
    if (added || entry->second == title)
        return;
    clashes.push_back(fmt::format("[{}] {} \"{}\" => in use by \"{}\"", lf_airlineTypeText(livery),
                                  livery.atcId, livery.title, entry->second));
}

// The downloaded file's records; false when it does not load or a stored registration cannot
// be restored (the records before that one are kept): a bad download costs only itself.
bool lf_readAigRecords(const fs::path& file, std::vector<RegcodeRecord>& records)
{
    try {
        // Records go straight into the caller's vector, so those read before an exception are
        // still there after the catch.
        return gf_readAigRegcodes(file, records);
    } catch (const std::exception& failure) {
        gf_logWarning(fmt::format("Failed to read {}: {}", file.string(), failure.what()));
        return false;
    }
}

struct ApplyCounts {
    std::size_t added = 0;
    std::size_t replaced = 0;
    std::size_t special = 0;
};

void lf_applyRegcode(const std::string& registration, std::string_view title,
                     ApplyCounts& counts)
{
    auto& regcodes = liveryCatalogue.regcodes;
    const auto entry = regcodes.find(registration);
    // Only a different title counts as a replacement. If the registration belongs to "A" and the
    // record names "B", the report names both and the entry becomes "B".
    if (entry != regcodes.end() && entry->second != title) {
        // The line must be built before the assignment, which overwrites the old title it quotes.
        offlineRegcodeLines.push_back(
            fmt::format("   regcode {} for \"{}\", instead of the same for \"{}\"", registration,
                        title, entry->second));
        entry->second = title;
        ++counts.replaced;
        return;
    }
    regcodes.try_emplace(registration, title);
    ++counts.added;
}

void lf_applyRegcodeRecords(const std::vector<RegcodeRecord>& records)
{
    ApplyCounts counts;
    for (const RegcodeRecord& record : records) {
        // Only installed liveries count; the others are not even special.
        const std::string_view title = gf_findCatalogueTitle(record.title);
        if (title.empty())
            continue;
        for (const std::string& registration : record.registrations)
            lf_applyRegcode(registration, title, counts);
        // Counts records, not distinct titles: a title marked special in two records counts twice.
        if (record.special) {
            gf_addSpecialTitle(title);
            ++counts.special;
        }
    }
    // This part is written even when nothing was added, so each processed source leaves a result
    // line; the other two parts appear only above zero.
    std::string line =
        fmt::format("{} new regcode{} added", counts.added, lf_plural(counts.added));
    if (counts.replaced > 0)
        line += fmt::format(", {} regcode{} replaced", counts.replaced,
                            lf_pluralAboveOne(counts.replaced));
    if (counts.special > 0)
        line += fmt::format(", {} regcode{} defined as special", counts.special,
                            lf_pluralAboveOne(counts.special));
    offlineRegcodeLines.push_back(std::move(line));
}

void lf_processAigRegcodes(const fs::path& file)
{
    offlineRegcodeLines.push_back("Processing file " + file.string());
    std::vector<RegcodeRecord> records;
    // A failed read is reported but does not end the work: the records that were read are applied
    // below.
    if (!lf_readAigRecords(file, records))
        offlineRegcodeLines.push_back(fmt::format(
            "There were errors in processing the AIG-regcode file \"{}\", see the Log.txt",
            file.string()));
    lf_applyRegcodeRecords(records);
}

void lf_processMyRegcodes()
{
    // Returning before the heading keeps an empty folder out of the report altogether.
    if (gf_countFiles(paths::myRegcodes) == 0)
        return;
    offlineRegcodeLines.push_back("Processing files in " + paths::myRegcodes.string());
    std::vector<RegcodeRecord> records;
    // As with the downloaded file, errors do not stop the records that were read from being
    // applied.
    if (!gf_readRegcodeFiles(paths::myRegcodes, records))
        gf_showStatus(fmt::format("There were errors in processing the regcode files in folder "
                                  "\"{}\", see the Log.txt",
                                  paths::myRegcodes.string()),
                      true);
    lf_applyRegcodeRecords(records);
}

// The titles of the records without a registration, appended to dontUseTitles; their number.
std::size_t lf_addDontUseTitles(const std::vector<RegcodeRecord>& records)
{
    std::size_t added = 0;
    for (const RegcodeRecord& record : records) {
        // One registration is enough to keep a title usable; only a record with none puts its
        // title on the skip list.
        if (!record.registrations.empty())
            continue;
        // The title is taken as written, whether or not such a livery is installed.
        dontUseTitles.push_back(record.title);
        ++added;
    }
    return added;
}

} // namespace

fs::path gf_aigRegcodesFile() { return paths::input / "AIG-regcodes.xml"; }

void gf_addInlineRegcodes()
{
    std::list<std::string> clashes;
    for (const Livery& livery : scannedLiveries)
        lf_addLiveryRegcode(clashes, livery);
    if (clashes.empty())
        return;
    // Makes one folder level only, so the parent folder must already exist.
    if (!fs::exists(paths::outputErrors))
        fs::create_directory(paths::outputErrors);
    gf_writeLineList(clashes, paths::inlineRegcodes);
    gf_log(fmt::format("{} in-line regcode clashes, see \"{}\"", clashes.size(),
                       paths::inlineRegcodes.string()));
}

void gf_applyRegcodeFiles()
{
    // The list is global and outlives the call; without this a second run would repeat the lines
    // of the first.
    offlineRegcodeLines.clear();
    const fs::path aig = gf_aigRegcodesFile();
    // A failed download costs only this source; the user's own files are still processed below.
    if (gf_downloadAigRegcodes(aig)) {
        lf_processAigRegcodes(aig);
        // Removed only after its records have been applied, as the file is read from disk during
        // processing.
        gf_removeIfExists(aig);
    } else {
        gf_logWarning("reading AIG-regcodes failed?");
    }
    // Runs after the downloaded records so that the user's own files win: a registration in both
    // ends with the title from these files, provided that livery is in the catalogue.
    lf_processMyRegcodes();
    // Comes before the test for an empty list, so a run without results does not leave the report
    // of an earlier one behind.
    gf_removeIfExists(offlineRegcodesFile);
    // Holds only when the download failed and the user's folder has no files, since either source
    // adds at least its heading.
    if (offlineRegcodeLines.empty())
        return;
    gf_writeLines(offlineRegcodeLines, offlineRegcodesFile);
    gf_log(fmt::format("Offline regcode files processed, results can be found in \"{}\"",
                       offlineRegcodesFile.string()));
    if (!liveryCatalogue.specialTitles.empty())
        gf_log(fmt::format("{} special liveries", liveryCatalogue.specialTitles.size()));
}

void gf_dontUseTitlesFromAig(const fs::path& file)
{
    std::vector<RegcodeRecord> records;
    // The result is not needed here: after a failed read, the titles of the records already read
    // still count.
    lf_readAigRecords(file, records);
    const std::size_t added = lf_addDontUseTitles(records);
    gf_log(fmt::format("{} don't use title{} read", added, lf_plural(added)));
}

void gf_dontUseTitlesFromMyRegcodes()
{
    std::vector<RegcodeRecord> records;
    // Appends to the same list as the downloaded file does, so the two functions can run in either
    // order and neither clears what the other added.
    gf_readRegcodeFiles(paths::myRegcodes, records);
    const std::size_t added = lf_addDontUseTitles(records);
    gf_log(fmt::format("{} don't use title{} read from files in {}", added, lf_plural(added),
                       paths::myRegcodes.string()));
}
