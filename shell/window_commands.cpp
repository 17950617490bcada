/*
 * Turns a click on a button or checkbox into its effect. gf_onCommand tries the buttons first and
 * then the checkboxes; a checkbox is toggled by gf_onCheckboxClick, and lf_checkboxConsequences
 * then acts on its new state. The effects are hints on the status line, controls enabled or
 * disabled, flags raised for other threads, and a restart for a change of simulator or a scan
 * during start-up. Parking settings meet in gf_requestParkingUpdate, which announces the delay
 * until the static aircraft are renewed.
 */
#include "shell/window_commands.h"

#include "engine/auto_range.h"
#include "feed/traffic_reader.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/run_control.h"
#include "foundation/status_line.h"
#include "foundation/window_state.h"
#include "parking/park_airport.h"
#include "settings/settings_keys.h"
#include "shell/text_commits.h"
#include "shell/window_requests.h"
#include "startup/startup_config.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

namespace {

constexpr std::string_view product = "Morvane";

// A hint is shown, not logged; otherwise the message line is cleared.
void lf_hintOrClear(bool showHint, const std::string& hint)
{
    // The caller chooses which state deserves the hint: warnings about a lost protection pass !on,
    // explanations of an option pass on.
    if (showHint)
        gf_showStatus(hint, false);
    else
        gf_clearStatus();
}

// Sets the item on whatever it was before, unlike a click, which toggles it; value, saved setting
// and check mark are brought into line.
void lf_switchOn(CheckboxParameter& item)
{
    item.current = true;
    item.save();
    item.showCheckMark();
}

// The simulator family switched: the new family's liveries and add-on airports are scanned by
// the restarted start-up.
void lf_switchSimulator(bool msfs2020)
{
    // A saved scan that cannot be deleted is logged; the switch goes on, as the restart's scan
    // replaces the file anyway.
    std::error_code error;
    // With the error code argument remove does not throw, and a file that does not exist is not
    // reported as an error.
    std::filesystem::remove(paths::liveriesScanned, error);
    if (error)
        gf_logWarning(fmt::format("{} cannot be deleted: {}", paths::liveriesScanned.string(),
                                  error.message()));
    catalogueRebuildRequested.exchange(true);
    // Both scans are saved as on before the exit is requested, so the restarted run finds them
    // set.
    lf_switchOn(SCAN_AIRPORTS);
    lf_switchOn(SCAN_LIVERIES);
    gf_showStatus(fmt::format("Switching Simulator to {}", msfs2020 ? "MSFS 2020" : "MSFS 2024"),
                  true);
    // This field shows the path of one family at a time. It is emptied because its text belonged
    // to the family just left; the stored paths of both families are not touched here.
    ALL_INSTALL_PATH.assign("");
    gf_showStringValue(ALL_INSTALL_PATH);
    if (!msfs2020)
        MYSIMADDON24_VERSION.set("");
    gf_requestExit(ExitReason::RESTART_IPP, 3);
}

// Switching off merely clears the message. Switching on during start-up restarts at once so that
// the scan takes place now; later on, the saved setting waits for the next start and only the
// message appears.
void lf_scanLiveriesClicked(bool on)
{
    if (!on) {
        gf_clearStatus();
        return;
    }
    if (!startUpPhase) {
        gf_showStatus(fmt::format("Your liveries will be scanned at the next start of {}, "
                                  "recommended after you have add/removed AI aircraft "
                                  "models/liveries",
                                  product),
                      false);
        return;
    }
    catalogueRebuildRequested.exchange(true);
    gf_showStatus("Your liveries will be scanned", true);
    gf_requestExit(ExitReason::RESTART_IPP, 2);
}

// Follows the pattern of the liveries click, but does not request a catalogue rebuild.
void lf_scanAirportsClicked(bool on)
{
    if (!on) {
        gf_clearStatus();
        return;
    }
    if (!startUpPhase) {
        gf_showStatus(fmt::format("Your airports will be scanned at the next start of {}, "
                                  "recommended after you have add/removed airports",
                                  product),
                      false);
        return;
    }
    gf_showStatus("Your airports will be scanned", true);
    gf_requestExit(ExitReason::RESTART_IPP, 2);
}

// While the automatic radius is on, the typed radius waits in manualLateralRange.
void lf_autoRangeClicked(bool on)
{
    parkingParametersChanged = true;
    if (on) {
        // Remembered before the automatic radius takes over: with 40 typed, switching on stores 40
        // and switching off brings 40 back, whatever the radius was in between.
        manualLateralRange = LATERAL_RANGE.current.load();
        autoRangeRequested.exchange(true);
    } else {
        autoRangeAt10Nm = false;
        gf_setLateralRange(manualLateralRange);
        gf_showIntValue(LATERAL_RANGE);
        gf_clearStatus();
    }
    // The two fields are enabled in opposition: the typed radius while the automatic one is off,
    // the height limit while it is on.
    ui::gf_setEnabled(LATERAL_RANGE.controlId, !on);
    ui::gf_setEnabled(AUTO_RANGE_ABOVE_HEIGHT.controlId, on);
}

// Marks the parking settings as changed without asking for a renewal; without active parking
// nothing happens.
void lf_markParkingChanged()
{
    if (parkingActive)
        parkingParametersChanged = true;
}

void lf_alwaysOnTopClicked(bool on)
{
    lf_hintOrClear(on, fmt::format("{}'s window will remain visible", product));
    ui::gf_setTopmost(on);
}

void lf_initialLoadOnlyClicked(bool on)
{
    lf_hintOrClear(on, "Initial Load Only: static parked aircraft are generated once, no renewal "
                       "every 20 minutes");
    lf_markParkingChanged();
}

// What follows the toggle of each checkbox; LOG, LIGHT_AIRCRAFT, HELICOPTERS,
// HIGH_PERF_AIRCRAFT, CALLSIGN_OBJECTIDS and STRAIGHT_PBS_ONLY have nothing more.
void lf_checkboxConsequences(const CheckboxParameter& item, bool on)
{
    // Items are recognised by address, so the reference must be to the setting itself and not to a
    // copy. The state passed in is the one after the toggle.
    if (&item == &MSFS_2020)
        lf_switchSimulator(on);
    else if (&item == &SCAN_LIVERIES)
        lf_scanLiveriesClicked(on);
    else if (&item == &SCAN_AIRPORTS)
        lf_scanAirportsClicked(on);
    else if (&item == &LIG_AUTOMATIC)
        lf_hintOrClear(!on, "The liveries defined by your lfolder parameters will be scanned");
    else if (&item == &LIG_PRIORITIZE)
        lf_hintOrClear(on, "Liveries in lower lfolders that are already available will be skipped");
    else if (&item == &SUPPRESS_STUB)
        lf_hintOrClear(on, "Exclude FSLTL-liveries titles ending with _STUB from scan");
    else if (&item == &GUID_CHANGES)
        lf_hintOrClear(!on, "Be aware, no more livery updates: you miss correct data for Learn, "
                            "LittleNavMap, etc..");
    else if (&item == &AUTO_RANGE)
        lf_autoRangeClicked(on);
    else if (&item == &NAV_LIGHTS_WHILE_PARKED)
        navLightsRequested.exchange(true);
    else if (&item == &ALWAYS_ON_TOP)
        lf_alwaysOnTopClicked(on);
    else if (&item == &AEROWINX)
        lf_hintOrClear(on, fmt::format("Note: This mode is for Aerowinx PSX users only, please "
                                       "re-start {}",
                                       product));
    else if (&item == &INITIAL_LOAD_ONLY)
        lf_initialLoadOnlyClicked(on);
    else if (&item == &LEARN_SOFT)
        lf_markParkingChanged();
    else if (&item == &PARK_SOFT || &item == &PARK_FAKE || &item == &WEEK)
        gf_requestParkingUpdate();
    else if (&item == &COLLISION_USER_GND)
        lf_hintOrClear(!on, "Be aware, no collision avoidance with user aircraft on the ground");
    else if (&item == &COLLISION_USER_AIR)
        lf_hintOrClear(!on, "Be aware, no collision avoidance with user aircraft in the air");
    else if (&item == &COLLISION_LIVE_PARKED_GND)
        lf_hintOrClear(!on, "Be aware, no collision avoidance with live aircraft vs parked static "
                            "on the ground");
}

// A checkbox missing here would not react to clicks. The size must match the entries: a larger
// number would leave null pointers at the end, which lf_checkboxClicked dereferences.
const std::array<CheckboxParameter*, 25> checkboxes{
    &MSFS_2020,          &SCAN_LIVERIES,     &LIG_AUTOMATIC,      &LIG_PRIORITIZE,
    &SUPPRESS_STUB,      &LOG,               &ALWAYS_ON_TOP,      &SCAN_AIRPORTS,
    &NAV_LIGHTS_WHILE_PARKED, &LEARN_SOFT,   &LIGHT_AIRCRAFT,     &HELICOPTERS,
    &HIGH_PERF_AIRCRAFT, &AEROWINX,          &GUID_CHANGES,       &AUTO_RANGE,
    &CALLSIGN_OBJECTIDS, &COLLISION_USER_GND, &COLLISION_USER_AIR, &COLLISION_LIVE_PARKED_GND,
    &STRAIGHT_PBS_ONLY,  &PARK_FAKE,         &WEEK,               &PARK_SOFT,
    &INITIAL_LOAD_ONLY};

bool lf_checkboxClicked(ui::ControlId id)
{
    for (CheckboxParameter* item : checkboxes) {
        // The toggle has already happened when this returns true, so item->current below is the
        // new state.
        if (gf_onCheckboxClick(id, *item)) {
            lf_checkboxConsequences(*item, item->current);
            return true;
        }
    }
    return false;
}

// The button actions that concern the traffic are raised as flags, and the button is disabled
// together with its flag so that a second click cannot repeat the request.
bool lf_buttonClicked(ui::ControlId id)
{
    if (id == unblockButton.controlId) {
        if (BLOCK_CALLSIGN.get().empty())
            gf_showStatus("Nothing to block or unblock...", false);
        else
            gf_unblockCallsign();
    } else if (id == rereadButton.controlId) {
        rereadRequested.exchange(true);
        ui::gf_setEnabled(rereadButton.controlId, false);
        // The destination field is closed as well, so no new destination can be typed while the
        // re-read is waiting.
        ui::gf_setEnabled(DESTINATION.controlId, false);
    } else if (id == flushStaticButton.controlId) {
        gf_showStatus("All static parked aircraft will be removed ...", false);
        flushStaticRequested.exchange(true);
        ui::gf_setEnabled(flushStaticButton.controlId, false);
    } else {
        return false;
    }
    return true;
}

} // namespace

bool gf_onCommand(ui::ControlId id)
{
    // Checkboxes are looked at only when the id belongs to no button; an id of neither leaves the
    // window unpainted.
    if (!lf_buttonClicked(id) && !lf_checkboxClicked(id))
        return false;
    // The whole settings area is repainted because label colours there depend on checkbox values
    // and on controls being enabled.
    ui::gf_invalidate(window_bands::settingsArea);
    return true;
}

void gf_requestParkingUpdate()
{
    if (!parkingActive)
        return;
    parkingParametersChanged = true;
    // With INITIAL_LOAD_ONLY on, the change is marked but no renewal follows, so no waiting time
    // is announced either.
    if (INITIAL_LOAD_ONLY.current) {
        gf_clearStatus();
        return;
    }
    // Seconds left to the next multiple of 15, from 1 to 15: a counter of 37 gives 15 - 7 = 8, a
    // counter of 44 gives 1 and the singular "second", and a counter of 30 gives the full 15.
    const int32_t seconds = 15 - secondCounter.load() % 15;
    gf_showStatus(fmt::format("{} will respond in {} second{} ...", product, seconds,
                              seconds == 1 ? "" : "s"),
                  false);
    staticRenewalRequested.exchange(true);
}
