/*
 * Lays an airport's learned XML file over stands already read for it, finds that file's path, and
 * judges whether a stock file holds enough to learn from offline. gf_readLearned puts an exception
 * barrier around lf_overlay, which loads the file, checks its meta block, applies the settings and
 * then either replaces the stands or merges into them. Settings go straight into the shared
 * settings items and their window controls. Stands are matched by id, so they must have been read
 * before the overlay runs.
 */
#include "airportdata/learned_files.h"

#include "airportdata/airport_lookup.h"
#include "airportdata/airport_reader.h"
#include "engine/auto_range.h"
#include "feed/traffic_reader.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/geometry.h"
#include "foundation/log.h"
#include "foundation/status_line.h"
#include "foundation/text_utils.h"
#include "foundation/xml_utils.h"
#include "platform/ui/window.h"
#include "settings/settings_items.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"
#include "startup/startup_config.h"

#include <algorithm>
#include <exception>
#include <string_view>

#include <fmt/format.h>
#include <pugixml.hpp>

namespace fs = std::filesystem;

namespace {

constexpr int32_t defaultParkingPercentage = 30;
constexpr int32_t noLiveLimit = -1;
constexpr int32_t groundRangeNm = 10;
// An archived file of this many weeks of traffic or fewer is not enough to learn offline from.
constexpr int32_t offlineLearningWeeks = 11;

void lf_logSetting(std::string_view name, std::string_view value)
{
    gf_logIndented(fmt::format("{:24}: {}", name, value));
}

// The flag's value from the file as its current value and check mark; false when absent.
bool lf_applyFlag(const pugi::xml_document& document, CheckboxParameter& item)
{
    const std::optional<bool> value = gf_readBoolParameter(document, item.name);
    if (!value)
        return false;
    item.current = *value;
    item.showCheckMark();
    lf_logSetting(item.name, *value ? "true" : "false");
    return true;
}

// The whole number from the file, logged; none when absent.
std::optional<int32_t> lf_readLoggedInt(const pugi::xml_document& document,
                                        const IntParameter& item)
{
    const std::optional<int32_t> value = gf_readIntParameter(document, item.name);
    if (value)
        lf_logSetting(item.name, fmt::format("{}", *value));
    return value;
}

// The hours are worked out from the clamped number, so that MAX_FIT and MAX_FIT_FL agree: 5 gives
// 5 * 0.5 + 0.5 = 3 hours.
void lf_setMaxFit(int32_t halfHours)
{
    MAX_FIT.current = MAX_FIT.clamp(halfHours);
    const float hours = static_cast<float>(MAX_FIT.current) * 0.5F + 0.5F;
    MAX_FIT_FL.current = hours;
    gf_showFloatValue(MAX_FIT_FL);
    gf_logIndented(fmt::format("{:24}: {} (max number of half hours, is {} hrs decimal)",
                               MAX_FIT.name, MAX_FIT.current.load(), gf_numberText(hours)));
}

// Unlike the flags, a missing value does not keep the previous one: the limit becomes -1, past the
// clamp. The log shows the file's number before clamping.
void lf_applyMaxLive(const pugi::xml_document& document)
{
    const std::optional<int32_t> value = lf_readLoggedInt(document, MAX_LIVE);
    MAX_LIVE.current = value ? MAX_LIVE.clamp(*value) : noLiveLimit;
    gf_showIntValue(MAX_LIVE);
}

void lf_applyLateralRange(const pugi::xml_document& document)
{
    const std::optional<int32_t> value = lf_readLoggedInt(document, LATERAL_RANGE);
    if (!value)
        return;
    gf_setLateralRange(*value);
    gf_showIntValue(LATERAL_RANGE);
    ui::gf_setEnabled(LATERAL_RANGE.controlId, true);
}

// As the window's AUTO_RANGE checkbox does: the typed radius waits while the automatic one runs.
void lf_applyAutoRange(const pugi::xml_document& document)
{
    if (!lf_applyFlag(document, AUTO_RANGE))
        return;
    ui::gf_setEnabled(LATERAL_RANGE.controlId, false);
    if (AUTO_RANGE.current) {
        // The typed radius is saved before gf_updateAutoRange works out the automatic one.
        manualLateralRange = LATERAL_RANGE.current.load();
        gf_updateAutoRange();
    } else {
        ui::gf_setEnabled(LATERAL_RANGE.controlId, true);
        gf_setLateralRange(manualLateralRange);
        gf_clearStatus();
    }
    gf_showIntValue(LATERAL_RANGE);
    // True only when the automatic range is on and came out at exactly 10 nm.
    autoRangeAt10Nm = AUTO_RANGE.current && LATERAL_RANGE.current == groundRangeNm;
}

// A file without the parameter sets the percentage to 30 instead of keeping the earlier value.
void lf_applyParkingPercentage(const pugi::xml_document& document)
{
    const std::optional<int32_t> value = lf_readLoggedInt(document, parking_percentage);
    parking_percentage.current = value.value_or(defaultParkingPercentage);
    gf_showIntValue(parking_percentage);
}

// MAX_FIT_WEEK is read only when MAX_FIT is absent; with neither, the setting stays. The value is
// read without logging because lf_setMaxFit logs the clamped result.
void lf_applyMaxFit(const pugi::xml_document& document)
{
    std::optional<int32_t> value = gf_readIntParameter(document, MAX_FIT.name);
    if (!value)
        value = gf_readIntParameter(document, "MAX_FIT_WEEK");
    if (value)
        lf_setMaxFit(*value);
}

// The parking settings the file keeps, as current values shown in their controls.
void lf_applySettings(const pugi::xml_document& document)
{
    lf_applyFlag(document, LEARN_SOFT);
    lf_applyMaxLive(document);
    // Has to come before lf_applyAutoRange, which takes the radius set here as the typed one when
    // the automatic range is on, and which may disable the control again.
    lf_applyLateralRange(document);
    lf_applyAutoRange(document);
    lf_applyFlag(document, PARK_FAKE);
    lf_applyFlag(document, WEEK);
    lf_applyFlag(document, PARK_SOFT);
    lf_applyParkingPercentage(document);
    lf_applyFlag(document, INITIAL_LOAD_ONLY);
    lf_applyMaxFit(document);
}

// Stands added earlier in the same pass are compared too, so a manual id repeated within the
// learned file is also caught.
bool lf_hasStand(const std::vector<ParkPos>& stands, std::string_view id)
{
    return std::ranges::any_of(stands, [&](const ParkPos& stand) { return stand.id == id; });
}

// A stand made by hand in the learned file, added when its id is new and it has a position and
// a radius.
void lf_addManualStand(const pugi::xml_node& element, const fs::path& path,
                       std::vector<ParkPos>& stands)
{
    const std::string id = gf_attributeText(element, "id");
    if (lf_hasStand(stands, id)) {
        gf_logWarning(fmt::format("manually created standid {} already exists in {}", id,
                                  path.string()));
        return;
    }
    const GeoPosition position{gf_attributeDouble(element, "latitude"),
                               gf_attributeDouble(element, "longitude")};
    if (!gf_isUsablePosition(position) || gf_attributeDouble(element, "radius") == 0) {
        gf_logWarning(fmt::format("manually created standid {} misses correct attributes in {}",
                                  id, path.string()));
        return;
    }
    ParkPos stand = gf_readStand(element, EntrySource::LearnedFile);
    stand.manual = true;
    stands.push_back(std::move(stand));
}

// The learned changes of the stand of the same id, and the learned entries it does not hold yet.
void lf_mergeLearnedStand(const pugi::xml_node& element, ParkPos& stand)
{
    // The radius counts only with its change mark. The file has metres and the stand nautical
    // miles, so 18.52 becomes 0.01.
    if (gf_attributeBool(element, "radius_change")) {
        stand.radius = gf_attributeDouble(element, "radius") / metresPerNm;
        stand.radiusChanged = true;
    }
    if (gf_attributeBool(element, "cargo_change")) {
        stand.cargo = gf_attributeBool(element, "cargo");
        stand.cargoChanged = true;
    }
    // Numbering goes on from the last entry: 7 there gives 8, and a stand without entries starts
    // at 1. This relies on the last entry holding the highest number.
    int32_t sequence = stand.options.empty() ? 1 : stand.options.back().sequence + 1;
    for (const pugi::xml_node option : element.children("opt")) {
        ParkOption entry = gf_readParkOption(option, sequence, EntrySource::LearnedFile);
        // Entries added earlier in this loop are compared as well, so a duplicate within the
        // learned file is dropped too.
        const bool known = std::ranges::any_of(stand.options, [&](const ParkOption& existing) {
            return gf_sameOccupancy(existing, entry);
        });
        if (known)
            continue;
        stand.options.push_back(std::move(entry));
        // Advanced only for a kept entry, so that skipped ones leave no gap in the numbers.
        ++sequence;
    }
}

// Elements are handled in file order, so a manual stand can take changes from a later element with
// its id. An unknown id is logged and skipped, and the rest still apply.
void lf_applyStands(const pugi::xml_document& document, const fs::path& path,
                    std::vector<ParkPos>& stands)
{
    for (const pugi::xml_node element : document.child("parkpositions").children("parkpos")) {
        if (gf_attributeBool(element, "manual")) {
            lf_addManualStand(element, path, stands);
            continue;
        }
        const std::string id = gf_attributeText(element, "id");
        // Looked up anew for each element, since adding a manual stand may move the vector's
        // storage and invalidate older iterators.
        const auto stand = std::ranges::find(stands, id, &ParkPos::id);
        if (stand == stands.end())
            gf_log(fmt::format("learned stand {} in {} not found?", id, path.string()));
        else
            lf_mergeLearnedStand(element, *stand);
    }
}

// EGLL.xml beside itself as EGLL0.xml.
fs::path lf_setAsidePath(const fs::path& path)
{
    fs::path copy = path;
    copy.replace_filename(path.stem().string() + "0" + path.extension().string());
    return copy;
}

// handmade keeps the caller's value when the file does not load or its meta block is refused; it
// is written only after the settings are applied.
void lf_overlay(const fs::path& path, const ParkAirportInfo& info, std::vector<ParkPos>& stands,
                bool& handmade)
{
    pugi::xml_document document;
    if (const pugi::xml_parse_result loaded = document.load_file(path.c_str()); !loaded) {
        // An earlier set-aside copy is overwritten. If copying fails, copy_file throws and the
        // message below is not logged.
        if (path.has_extension())
            fs::copy_file(path, lf_setAsidePath(path), fs::copy_options::overwrite_existing);
        gf_log(fmt::format("{} found, but could not be loaded, saved as *.0.xml: {}",
                           path.string(), loaded.description()));
        return;
    }
    gf_log(fmt::format("Read from learned airport file: \"{}\"", path.string()));
    // Tested before anything is applied, so a refused file changes neither settings nor stands.
    if (!gf_checkMetaBlock(document))
        return;
    // A different name only brings a warning and the overlay goes on; a missing name counts as
    // empty.
    const std::string name = gf_readTextParameter(document, "airport_name").value_or("");
    if (name != info.airportName)
        gf_showStatus(fmt::format("Warning: learned file airport name: \"{}\" differs from "
                                  "archived file airport name: \"{}\"",
                                  name, info.airportName),
                      true);
    lf_applySettings(document);

    // The presence of the parameter decides, not its text, which is only logged.
    if (const std::optional<std::string> mark = gf_readTextParameter(document, "handmade")) {
        handmade = true;
        stands.clear();
        gf_readParkPositions(document, stands);
        lf_logSetting("handmade", *mark);
        return;
    }
    handmade = false;
    lf_applyStands(document, path, stands);
}

} // namespace

// The code becomes a file name, hence the test before any path is built. The publisher is compared
// exactly, so "Stock" ends up under the thirdparty folder.
std::optional<fs::path> gf_learnedFilePath(const std::string& icao, const std::string& publisher)
{
    if (!gf_isAirportCode(icao))
        return std::nullopt;
    const fs::path file = icao + ".xml";
    if (publisher == "stock")
        return paths::learnedStock / file;
    if (publisher == "simaddon")
        return paths::learnedSimaddon / file;
    if (publisher.empty())
        return paths::learnedThirdparty / file;
    return paths::learnedThirdparty / gf_safeFolderName(publisher) / file;
}

void gf_readLearned(const fs::path& path, const ParkAirportInfo& info,
                    std::vector<ParkPos>& stands, bool& handmade)
{
    try {
        lf_overlay(path, info, stands, handmade);
    } catch (const std::exception& failure) {
        gf_log(fmt::format("exception in lf_readLearned: {}", failure.what()));
    }
}

bool gf_suitableForOfflineLearning(const std::string& icao)
{
    if (!gf_isAirportCode(icao))
        return false;
    const TemporaryFile copy(icao + ".xml");
    pugi::xml_document document;
    if (!gf_downloadStockFile(icao, copy.path()) || !document.load_file(copy.path().c_str())) {
        gf_logWarning(fmt::format("{} Not suitable for offline learning", icao));
        return false;
    }
    // -1 stands for an absent factor. One factor of 0 or more is enough, so a file with only a
    // Qf_soft of 0 passes this test.
    const int32_t real = gf_readIntParameter(document, "Qf_real").value_or(-1);
    const int32_t soft = gf_readIntParameter(document, "Qf_soft").value_or(-1);
    if (real < 0 && soft < 0)
        return false;
    // 11 weeks fail and 12 pass; a file without the parameter fails.
    const std::optional<int32_t> weeks = gf_readIntParameter(document, WEEK.name);
    return weeks && *weeks > offlineLearningWeeks;
}
