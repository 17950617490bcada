/*
 * Fills the settings items from parameters.xml at start-up, then adapts the settings of an older
 * program version. The load works on one in-memory document under settingsFileMutex: it either
 * takes the values found and adds missing keys, or builds a new document from the defaults, and
 * writes the result once. The migration follows after that mutex is released, because it reads and
 * saves single entries itself. It relies on the loaded PROGRAM_VERSION to decide whether there is
 * anything to do.
 */
#include "settings/settings_load.h"

#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/text_utils.h"
#include "foundation/version.h"
#include "foundation/xml_utils.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"

#include <array>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

namespace {

namespace fs = std::filesystem;

// Keys of earlier versions, removed by the migration in this order.
constexpr std::array<std::string_view, 17> obsoleteKeys{
    "AFG_AUTOMATIC",   "afolder0",      "afolder1",    "afolder2",
    "afolder3",        "afolder4",      "afolder5",    "afolder6",
    "afolder7",        "afolder8",      "afolder9",    "ARCHIVE_VERSION",
    "AIG_VERSION",     "DBASE_VERSION", "DATA_CHECKED_AT_DATE", "AUTO_RANGE_FLIGHT_LEVEL",
    "DEFAULT_PARKING_PERCENTAGR",
};

// Versions before this one kept the add-on airport pack in airports/my_simaddon2024.
constexpr Version firstVersionWithNewPack{10, 0, 0};

// A stored AUTO_RANGE_ABOVE_HEIGHT of this or less is a flight level of an older version.
constexpr int32_t highestFlightLevel = 400;

// Runs with settingsFileMutex held by gf_loadParameters. The document is built even if it ends up
// unsaved, because addDefault also resets each item's current value.
void lf_createWithDefaults(const ParameterLists& lists, SettingsFileState state)
{
    const bool unreadable = state == SettingsFileState::Unloadable;
    gf_log(paths::settingsFile().string() +
           (unreadable ? " could not be read, default values taken:"
                       : " not found, default values taken:"));
    pugi::xml_document document;
    auto parameters = document.append_child("parameters");
    for (BoolParameter& item : lists.plainFlags)
        item.addDefault(parameters);
    for (CheckboxParameter& item : lists.checkboxFlags) {
        item.addDefault(parameters);
        item.showCheckMark();
    }
    for (IntParameter& item : lists.plainIntegers)
        item.addDefault(parameters);
    for (EditIntParameter& item : lists.editIntegers) {
        item.addDefault(parameters);
        gf_showIntValue(item);
    }
    for (StringParameter& item : lists.plainTexts) {
        // Folder keys get no entry in a new file, since they are kept there only while they name a
        // folder.
        if (!gf_isFolderParameter(item.name))
            item.addDefault(parameters);
    }
    for (EditStringParameter& item : lists.editTexts) {
        item.addDefault(parameters);
        gf_showStringValue(item);
    }
    // The file that could not be read is kept as the older generation before it is replaced.
    if (unreadable && !gf_keepSettingsFileAsItWas())
        return;
    gf_saveXmlDocument(document, paths::settingsFile());
}

// Runs with settingsFileMutex held by the caller. Entries already in the document keep their text;
// only missing keys are added and empty folder entries removed before the document is written
// back.
void lf_loadFromDocument(const ParameterLists& lists, pugi::xml_document& document,
                         bool leftOut)
{
    gf_log(fmt::format("from \"{}\"", paths::settingsFile().string()));
    // Missing keys are appended to the first parameters element, when there is one.
    const auto parameters = document.child("parameters");
    for (BoolParameter& item : lists.plainFlags) {
        // The load must come first in the condition: for a missing key it sets current to the
        // default, which is then the value appended. Without a parameters element nothing is
        // appended, but the item still has its default.
        if (!item.load(document) && parameters)
            gf_appendBoolParameterElement(parameters, item.name, item.current);
    }
    for (CheckboxParameter& item : lists.checkboxFlags) {
        if (!item.load(document) && parameters)
            gf_appendBoolParameterElement(parameters, item.name, item.current);
        item.showCheckMark();
    }
    for (IntParameter& item : lists.plainIntegers) {
        if (!item.load(document, true) && parameters)
            gf_appendIntParameterElement(parameters, item.name, item.current);
    }
    for (EditIntParameter& item : lists.editIntegers) {
        if (!item.load(document, true) && parameters)
            gf_appendIntParameterElement(parameters, item.name, item.current);
        gf_showIntValue(item);
    }
    for (StringParameter& item : lists.plainTexts) {
        if (gf_isFolderParameter(item.name)) {
            // A livery folder stays in the file only while it names a folder.
            item.loadFolder(document);
            // Covers both a missing entry and one that is present but empty; in either case the
            // file ends up without the key.
            if (item.get().empty())
                gf_removeParameterEntry(document, item.name);
        } else if (!item.load(document) && parameters) {
            gf_appendParameterElement(parameters, item.name, item.get());
        }
    }
    for (EditStringParameter& item : lists.editTexts) {
        if (!item.load(document) && parameters)
            gf_appendParameterElement(parameters, item.name, item.get());
        gf_showStringValue(item);
    }
    // When the read reported leftOut, the existing file must be kept successfully before it is
    // overwritten. Otherwise the function returns without saving, and the items still hold the
    // values loaded above.
    if (leftOut && !gf_keepLeftOutSettingsFile())
        return;
    gf_saveXmlDocument(document, paths::settingsFile());
}

// The number the file holds for the key, before any clamping; nothing when the file or the
// entry is missing.
std::optional<int32_t> lf_storedInt(std::string_view key)
{
    // Takes the mutex itself, so it must not be called from inside the load: std::mutex is not
    // recursive. It is released on return, before the caller saves anything.
    const std::lock_guard lock(settingsFileMutex);
    pugi::xml_document document;
    if (gf_readSettingsFile(document) != SettingsFileState::Loaded)
        return std::nullopt;
    const auto entry = gf_findParameter(document, key);
    if (!entry)
        return std::nullopt;
    return gf_parameterInt(entry);
}

// A flag has no set, so current is assigned before save and the check mark is refreshed last to
// show the new state.
void lf_switchOn(CheckboxParameter& item)
{
    item.current = true;
    item.save();
    item.showCheckMark();
}

// The settings changes of an update, in order. A file system failure is thrown; the later steps
// are then not done.
void lf_migrateFrom(const Version& stored)
{
    gf_log(fmt::format("This is a version update from {} -> {}", stored.toString(),
                       programVersion.toString()));
    if (fs::exists(paths::installNewVersion))
        fs::remove(paths::installNewVersion);

    // Read from the file and not from the item, whose lower limit of 18000 leaves no room for a
    // flight level such as 350. The load has already added the key if it was missing, without
    // altering an entry that was there.
    const auto height = lf_storedInt(AUTO_RANGE_ABOVE_HEIGHT.name);
    // A stored 350 becomes 35000, while 100 gives 10000 and is raised to the minimum of 18000. A
    // stored 46000 is already a height in feet and stays as it is.
    if (height && *height <= highestFlightLevel) {
        // 64 bits: a saturated stored value times 100 does not fit 32.
        AUTO_RANGE_ABOVE_HEIGHT.set(AUTO_RANGE_ABOVE_HEIGHT.clamp(int64_t{*height} * 100));
        gf_showIntValue(AUTO_RANGE_ABOVE_HEIGHT);
    }
    // Replaces whatever was stored, so a value set by hand does not outlast an update.
    HOLDING_THRESHOLD_METERS.set(HOLDING_THRESHOLD_METERS.defaultValue);

    // Deletes the folder with all its contents, but only when coming from a version below 10.0.0;
    // an update from 10.0.0 or later leaves it alone.
    if (stored < firstVersionWithNewPack && fs::exists(paths::mySimaddon2024))
        fs::remove_all(paths::mySimaddon2024);

    // Both scans are switched on after an update even if the user had turned them off.
    lf_switchOn(SCAN_LIVERIES);
    lf_switchOn(SCAN_AIRPORTS);

    for (const auto key : obsoleteKeys) {
        // A temporary item serves only to carry the key: remove works on the file and needs no
        // current text. It takes out the first entry of that name, and a key that is absent is no
        // error.
        const StringParameter obsolete{key, ""};
        obsolete.remove();
    }

    if (MAX_LIVE.current == 300) {
        MAX_LIVE.set(-1);
        gf_showIntValue(MAX_LIVE);
        gf_log("Changed the old default Max Live value 300 into the new default value of -1");
    }
}

// Compares the stored version with the running one. Equal versions change nothing, an older
// program run after a newer one only records its own version, and just a lower stored version
// leads to the migration.
void lf_migrateAfterUpdate()
{
    const auto programText = programVersion.toString();
    // Copied before PROGRAM_VERSION is overwritten below, as the migration needs the old version.
    const auto storedText = PROGRAM_VERSION.get();
    // No stored version, as after the creation of a new file, means there is nothing to migrate
    // from; the current version is simply recorded.
    if (storedText.empty()) {
        PROGRAM_VERSION.set(programText);
        return;
    }
    const auto stored = Version::fromText(storedText);
    // Saved before the migration starts, so a migration that throws is not repeated at the next
    // start.
    if (stored != programVersion)
        PROGRAM_VERSION.set(programText);
    if (stored >= programVersion)
        return;
    lf_migrateFrom(stored);
}

} // namespace

// The lists refer to the global items, so loading through them changes the objects the rest of the
// program uses. A new stored item must be added to exactly one list: in none it is neither loaded
// nor given a default entry, and in two a new file would get its entry twice.
ParameterLists gf_buildParameterLists()
{
    return ParameterLists{
        {RANDOM},
        {AEROWINX, MSFS_2020, CALLSIGN_OBJECTIDS, COLLISION_USER_AIR, COLLISION_USER_GND,
         COLLISION_LIVE_PARKED_GND, SUPPRESS_STUB, LOG, ALWAYS_ON_TOP, SCAN_LIVERIES,
         LIG_AUTOMATIC, LIG_PRIORITIZE, SCAN_AIRPORTS, LIGHT_AIRCRAFT, HELICOPTERS,
         HIGH_PERF_AIRCRAFT, NAV_LIGHTS_WHILE_PARKED, AUTO_RANGE, LEARN_SOFT, STRAIGHT_PBS_ONLY,
         PARK_SOFT, PARK_FAKE, WEEK, INITIAL_LOAD_ONLY, GUID_CHANGES},
        {CUSTOM_PARKING_PERCENTAGE, MAIN_WINDOW_X, MAIN_WINDOW_Y, LAST_EPOCH_TIME,
         HOLDING_THRESHOLD_METERS, MAX_HOLDING_MINUTES},
        {MATCHING_DEPTH, LATERAL_RANGE, MAX_FIT, AUTO_RANGE_ABOVE_HEIGHT, MAX_LIVE, AIRPORT_RANGE,
         AIRPORT_HEIGHT, CUSTOM_MAX_PARK},
        {PROGRAM_VERSION, MSFS_INSTALL_PATH, PORT_NUMBER, lfolder0, lfolder1, lfolder2, lfolder3,
         lfolder4, lfolder5, lfolder6, lfolder7, lfolder8, lfolder9, PROGRAM_INSTALL_PATH,
         MYSIMADDON24_VERSION, MSFS_2024_INSTALL_PATH, DESTINATION},
        {BLOCK_CALLSIGN},
    };
}

void gf_loadParameters(const ParameterLists& lists)
{
    gf_log(gf_banner(70, 0, true, false, "parameters"));
    {
        // Held over reading, completing and writing, so that no other holder of the mutex can
        // change the file in between and have its change overwritten. The inner block ends it
        // before the closing log line.
        const std::lock_guard lock(settingsFileMutex);
        pugi::xml_document document;
        bool leftOut = false;
        const auto state = gf_readSettingsFile(document, &leftOut);
        if (state == SettingsFileState::Loaded)
            lf_loadFromDocument(lists, document, leftOut);
        else
            lf_createWithDefaults(lists, state);
    }
    gf_log(gf_banner(70, 10, false, true, ""));
}

// The order matters: the migration needs the loaded version and values, and the lateral range
// comes last so that its NM and metre values follow the number finally in the item.
void gf_registerAndLoadParameters()
{
    gf_loadParameters(gf_buildParameterLists());
    lf_migrateAfterUpdate();
    gf_setLateralRange(LATERAL_RANGE.current);
}

bool gf_isFolderParameter(std::string_view key)
{
    // Matches the text anywhere in the key and with exact case: "lfolder3" qualifies, the obsolete
    // "afolder3" does not.
    return key.find("lfolder") != std::string_view::npos;
}
