#include "airportdata/tblo_handover.h"

#include "airportdata/airport_file_queries.h"
#include "airportdata/learned_files.h"
#include "airportdata/scan_written_files.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/window_state.h"
#include "platform/ui/window.h"

#include <filesystem>
#include <mutex>
#include <string>

#include <fmt/format.h>

namespace fs = std::filesystem;

namespace {

constexpr std::string_view makerMailAddress = "support@bramwick.example";

void lf_showHandedOver()
{
    {
        const std::lock_guard lock(windowState.statusMutex);
        windowState.handedOverFolder = fs::absolute(paths::tblo).string();
    }
    ui::gf_invalidate(window_bands::statusPanel);
}

// Copies the file when it is worth offline learning; true when it did.
bool lf_handOver(const std::string& code)
{
    const fs::path file = paths::myThirdparty / (code + ".xml");
    // This publisher's file of this airport is known to be unusable.
    if (code == "KMCI" && gf_readFilePublisher(file) == "TropicalSim") {
        gf_removeIfExists(file);
        return false;
    }
    if (!gf_suitableForOfflineLearning(code) || !gf_unknownPublisherNote(file).empty())
        return false;
    const fs::path copy = paths::tblo / (code + ".xml");
    fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
    gf_log(fmt::format("{} copied to {}", code, copy.string()));
    // A linked airport keeps its link; its larger file goes to the maker only.
    if (fs::exists(paths::myThirdparty / (code + ".txt")))
        fs::remove(file);
    return true;
}

void lf_copyGeneratedFiles()
{
    const std::vector<std::string> codes = gf_generatedAirportCodes();
    if (codes.empty())
        return;
    fs::create_directories(paths::tblo);
    int32_t copies = 0;
    for (const std::string& code : codes)
        copies += lf_handOver(code) ? 1 : 0;
    if (copies > 0) {
        windowState.handedOverAirports += copies;
        gf_log("\n");
        gf_logWarning(fmt::format("zip folder \"{}\", and mail to \"{}\" please!\\n",
                                  fs::absolute(paths::tblo).string(), makerMailAddress));
        return;
    }
    gf_log("All your third party airports are done, no off line learning needed.");
    // The notes on airports the scan could not read stay.
    if (fs::is_empty(paths::tblo))
        fs::remove(paths::tblo);
}

} // namespace

void gf_startHandover()
{
    fs::remove_all(paths::tblo);
    windowState.handedOverAirports = 0;
}

void gf_handOverToTblo()
{
    lf_copyGeneratedFiles();
    if (windowState.handedOverAirports > 0)
        lf_showHandedOver();
}
