#include "startup/startup_config.h"

#include <filesystem>
#include <initializer_list>
#include <string>

#include <fmt/format.h>

#include "foundation/errors.h"
#include "foundation/folders.h"
#include "foundation/run_control.h"
#include "foundation/status_line.h"
#include "foundation/week_slots.h"
#include "foundation/window_state.h"
#include "platform/system/shell_folders.h"
#include "platform/ui/window.h"
#include "refdata/airport_directory.h"
#include "refdata/dbase.h"
#include "settings/settings_items.h"
#include "settings/settings_keys.h"
#include "settings/settings_load.h"
#include "startup/addon_pack.h"
#include "startup/data_folders.h"
#include "startup/downloads.h"
#include "startup/install_detection.h"
#include "startup/version_check.h"

std::atomic<bool> rtOnThisPc{false};
std::atomic<int32_t> configuredMaxLive{0};
std::atomic<int32_t> manualLateralRange{0};
bool dbaseRead = false;

namespace {

namespace fs = std::filesystem;

void lf_enable(const ParameterControl& control, bool enabled)
{
    ui::gf_setEnabled(control.controlId, enabled);
}

void lf_enableAll(std::initializer_list<const ParameterControl*> controls)
{
    for (const ParameterControl* control : controls)
        lf_enable(*control, true);
}

// A field that only later parts fill: disabled and empty until then.
void lf_disableAndClear(const ParameterControl& control)
{
    lf_enable(control, false);
    ui::gf_setText(control.controlId, "");
    ui::gf_invalidate(window_bands::settingsArea);
}

// The install path of the family chosen by MSFS_2020.
StringParameter& lf_activeInstallPath()
{
    return MSFS_2020.current ? MSFS_INSTALL_PATH : MSFS_2024_INSTALL_PATH;
}

// Once per process start: a restart checks neither the program nor the pack again.
void lf_checkForUpdates()
{
    if (restarting)
        return;
    gf_checkProgramVersion();
    if (!MSFS_2020.current)
        gf_updateSimaddonPack();
}

void lf_firstControlStates()
{
    lf_enable(CUSTOM_MAX_PARK, true);
    parking_percentage.current = 30;
    gf_showIntValue(parking_percentage);
    lf_enable(AUTO_RANGE, true);
    lf_enable(LATERAL_RANGE, !AUTO_RANGE.current);
    lf_enableAll({&COLLISION_USER_AIR, &COLLISION_LIVE_PARKED_GND, &GUID_CHANGES});
    lf_enable(LEARN_SOFT, false);
    lf_enable(BLOCK_CALLSIGN, true);
    lf_enable(AUTO_RANGE_ABOVE_HEIGHT, AUTO_RANGE.current);
    lf_enable(MAX_LIVE, true);
    lf_enable(unblockButton, !BLOCK_CALLSIGN.get().empty());
    lf_enable(CALLSIGN_2_OBJECTID, false);
}

// A failed read leaves dbaseRead false, so the next start-up of the process reads again.
void lf_readDbaseOnce()
{
    if (dbaseRead)
        return;
    gf_readDbase(gf_downloadDbase);
    dbaseRead = true;
}

// The stored install path of the active family, or the detected one when none is stored.
void lf_establishInstallPath()
{
    StringParameter& installPath = lf_activeInstallPath();
    ALL_INSTALL_PATH.assign(installPath.get());
    lf_enable(ALL_INSTALL_PATH, true);
    gf_showStringValue(ALL_INSTALL_PATH);
    if (!ALL_INSTALL_PATH.get().empty())
        return;
    const fs::path found = gf_findSimPackagesFolder();
    if (found.empty())
        throw vtm::UserErrorException(150, "No install path detected, type full path to your "
                                           "Community folder above, and press Enter");
    installPath.set(found.string());
    ALL_INSTALL_PATH.assign(found.string());
    gf_showStringValue(ALL_INSTALL_PATH);
}

// RealTraffic's program file in the roaming application-data folder. Without that folder there is
// nothing to look in: a relative path would wrongly search the working folder.
bool lf_realTrafficInstalled()
{
    const fs::path roaming = gf_shellFolder(CSIDL_APPDATA);
    return !roaming.empty() && fs::exists(roaming / paths::insideSystems / "RealTraffic.jar");
}

void lf_detectRealTraffic()
{
    rtOnThisPc = lf_realTrafficInstalled();
    gf_showStatus(fmt::format("RealTraffic {}detected at this PC", rtOnThisPc ? "" : "not "), true);
}

void lf_secondControlStates()
{
    lf_enable(LIG_PRIORITIZE, true);
    lf_disableAndClear(parking_percentage);
    MAX_FIT_FL.current = static_cast<float>(MAX_FIT.current) * 0.5F + 0.5F;
    lf_disableAndClear(MAX_FIT_FL);
    lf_enableAll({&SCAN_LIVERIES, &LIG_AUTOMATIC, &MSFS_2020});
    lf_enable(CALLSIGN_OBJECTIDS, MSFS_2020.current);
    lf_enableAll({&SCAN_AIRPORTS, &LIGHT_AIRCRAFT, &HELICOPTERS, &HIGH_PERF_AIRCRAFT});
    lf_enable(DESTINATION, false);
    lf_enableAll({&AIRPORT_RANGE, &AIRPORT_HEIGHT});
    manualLateralRange = LATERAL_RANGE.current.load();
    lf_enableAll({&INITIAL_LOAD_ONLY, &PARK_SOFT, &STRAIGHT_PBS_ONLY, &PARK_FAKE, &WEEK});
    lf_enable(flushStaticButton, false);
    lf_enableAll({&NAV_LIGHTS_WHILE_PARKED, &MATCHING_DEPTH, &COLLISION_USER_GND});
}

} // namespace

void gf_startUpConfiguration()
{
    gf_registerAndLoadParameters();
    ui::gf_invalidate(window_bands::statusPanel);
    gf_stripCommunityFolder(lf_activeInstallPath());
    gf_createDataFolders();
    configuredMaxLive = MAX_LIVE.current.load();
    lf_checkForUpdates();
    // An exit during the downloads ends the run here: the next start-up configures anew.
    if (gf_exitPending())
        return;
    lf_firstControlStates();
    PROGRAM_INSTALL_PATH.set(fs::current_path().string());
    currentSlot = gf_nowSlot();
    lf_readDbaseOnce();
    lf_establishInstallPath();
    ui::gf_invalidate(window_bands::settingsArea);
    lf_detectRealTraffic();
    lf_secondControlStates();
    gf_readAirports();
}
