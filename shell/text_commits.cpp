/*
 * Turns the text typed in a field of the main window into a stored setting and the action that
 * follows from it. gf_onTextFieldEnter picks the commit by control id; a commit clears the old
 * status message and then either refuses the text with a new message or takes it over. Work on the
 * traffic is not done here: blockChanged, objectIdChanged and the destination request leave it to
 * the main loop, while an accepted install path asks for a restart. A refused callsign to block or
 * airport code puts the stored value back into the field.
 */
#include "shell/text_commits.h"

#include "foundation/log.h"
#include "foundation/run_control.h"
#include "foundation/status_line.h"
#include "refdata/airport_directory.h"
#include "settings/settings_keys.h"
#include "shell/settings_controls.h"
#include "shell/window_requests.h"

#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string_view>

#include <fmt/format.h>

namespace {

namespace fs = std::filesystem;

// Each byte from a to z as its capital letter; every other byte unchanged.
std::string lf_upper(std::string text)
{
    // Tested by byte range, not by locale, so the bytes of a multi-byte UTF-8 character pass
    // through unchanged.
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// An empty field ends the blocking. Otherwise 4 to 8 bytes are required, and the capital form is
// what is compared, stored and shown: "dlh4ab" becomes "DLH4AB".
void lf_setBlockedCallsign()
{
    gf_clearStatus();
    const std::string text = gf_editText(BLOCK_CALLSIGN.controlId);
    if (text.empty()) {
        gf_unblockCallsign();
        return;
    }
    if (text.size() < 4 || text.size() > 8) {
        gf_showStatus(fmt::format("callsign \"{}\" is not valid", text), true);
        gf_showStringValue(BLOCK_CALLSIGN);
        return;
    }
    const std::string callsign = lf_upper(text);
    // Compared after the conversion to capitals, so retyping the same callsign in small letters
    // neither saves again nor raises blockChanged.
    if (callsign == BLOCK_CALLSIGN.get()) {
        gf_showStatus(fmt::format("callsign \"{}\" was already set ...", callsign), true);
        gf_showStringValue(BLOCK_CALLSIGN);
        return;
    }
    BLOCK_CALLSIGN.set(callsign);
    gf_showStringValue(BLOCK_CALLSIGN);
    ui::gf_setEnabled(unblockButton.controlId, true);
    gf_showStatus(fmt::format("live aircraft with callsign \"{}\" will be blocked", callsign),
                  true);
    // Raised after the new callsign is in place, so whoever sees the flag reads the new value.
    blockChanged.exchange(true);
}

void lf_setDestination()
{
    gf_clearStatus();
    const std::string text = gf_editText(DESTINATION.controlId);
    if (text.empty()) {
        // Kept in memory only: the final exit stores it empty.
        DESTINATION.assign("");
        ui::gf_setEnabled(rereadButton.controlId, true);
        gf_showStatus("destination set to empty", true);
        return;
    }
    if (text.size() != 4) {
        gf_showStatus(fmt::format("destination \"{}\" is not valid", text), true);
        gf_showStringValue(DESTINATION);
        return;
    }
    const std::string code = lf_upper(text);
    if (code == DESTINATION.get()) {
        gf_showStatus(fmt::format("destination \"{}\" was already set ...", code), true);
        gf_showStringValue(DESTINATION);
        return;
    }
    // The directory also supplies the coordinates that the request carries, so a code it does not
    // hold cannot become the destination.
    const auto airport = gf_findAirport(code);
    if (!airport) {
        gf_showStatus(fmt::format("destination \"{}\" is unknown ...", code), true);
        gf_showStringValue(DESTINATION);
        return;
    }
    gf_newDestination(code, airport->latitude, airport->longitude);
}

// Takes any text that is not empty, without a length check or an "already set" test: entering the
// same callsign again raises objectIdChanged again.
void lf_setObjectIdQuery()
{
    gf_clearStatus();
    const std::string text = gf_editText(CALLSIGN_2_OBJECTID.controlId);
    if (!text.empty()) {
        CALLSIGN_2_OBJECTID.assign(lf_upper(text));
        gf_showStringValue(CALLSIGN_2_OBJECTID);
        objectIdChanged.exchange(true);
        return;
    }
    // The answer beside the field is painted only while the query is not empty.
    if (!CALLSIGN_2_OBJECTID.get().empty()) {
        CALLSIGN_2_OBJECTID.assign("");
        gf_showStringValue(CALLSIGN_2_OBJECTID);
    }
}

void lf_installPathFound()
{
    gf_showStatus(fmt::format("Community path found, {} will restart ...", "Morvane"), true);
    gf_requestExit(ExitReason::RESTART_IPP, 3);
}

bool lf_holdsCommunity(const fs::path& folder) { return fs::exists(folder / "Community"); }

// The stored install path is always the folder that holds the Community folder. File system
// failures (other than a missing path) are thrown.
void lf_checkSimPath(StringParameter& item, const std::string& text)
{
    const fs::path path(text);
    if (!fs::exists(path)) {
        gf_showStatus(fmt::format("This install path does not exist: {}", text), true);
        return;
    }
    // Both forms lead to the same stored folder: "D:\Sim" is stored as typed when it holds
    // Community, and "D:\Sim\Community" is stored as "D:\Sim".
    if (path.stem() != "Community") {
        if (!lf_holdsCommunity(path)) {
            gf_showStatus("This path exists but is not a path to Community ...", true);
            return;
        }
        item.set(text);
        lf_installPathFound();
        return;
    }
    const fs::path parent = path.parent_path();
    // The stem leaves out an extension, so a name such as "Community.old" gets this far too;
    // without a real Community beside it the throw ends in the status message of lf_newSimPath.
    if (!lf_holdsCommunity(parent))
        throw std::runtime_error("lf_newSimPath");
    item.set(parent.string());
    lf_installPathFound();
}

// A failure leaves the item as it was and is reported on the status line; it never leaves the
// window's event.
void lf_newSimPath(StringParameter& item, const std::string& text)
{
    gf_clearError();
    gf_clearStatus();
    if (text.empty()) {
        // An empty field erases the stored path without a restart; the test spares a save when it
        // is empty already.
        if (!item.get().empty())
            item.set("");
        return;
    }
    try {
        lf_checkSimPath(item, text);
    } catch (const std::exception& error) {
        gf_logWarning(fmt::format("lf_newSimPath exception {}, h={} ", error.what(), text));
        gf_showStatus(fmt::format("This install path cannot be used: {}", text), false);
    }
}

} // namespace

// The install path field serves both simulator families: its text goes to the path item of the
// family that MSFS_2020 selects at that moment. True says that the id was a text field, even when
// its text was refused.
bool gf_onTextFieldEnter(ui::ControlId id)
{
    if (id == BLOCK_CALLSIGN.controlId)
        lf_setBlockedCallsign();
    else if (id == DESTINATION.controlId)
        lf_setDestination();
    else if (id == CALLSIGN_2_OBJECTID.controlId)
        lf_setObjectIdQuery();
    else if (id == ALL_INSTALL_PATH.controlId)
        lf_newSimPath(MSFS_2020.current ? MSFS_INSTALL_PATH : MSFS_2024_INSTALL_PATH,
                      gf_editText(ALL_INSTALL_PATH.controlId));
    else
        return false;
    return true;
}

void gf_unblockCallsign()
{
    // Copied first, because the message below names the callsign after the item has been emptied.
    const std::string old = BLOCK_CALLSIGN.get();
    if (old.empty())
        return;
    BLOCK_CALLSIGN.set("");
    gf_showStringValue(BLOCK_CALLSIGN);
    ui::gf_setEnabled(unblockButton.controlId, false);
    gf_showStatus(fmt::format("no more blocking of live aircraft \"{}\"", old), true);
    blockChanged.exchange(true);
}

// Expects a code and position that the caller has already looked up; nothing is checked here.
void gf_newDestination(const std::string& code, double latitude, double longitude)
{
    DESTINATION.set(code);
    gf_showStringValue(DESTINATION);
    gf_showStatus(fmt::format("New destination: {}", code), true);
    // The park airport list belongs to the main-loop thread.
    gf_requestDestination({code, latitude, longitude});
    ui::gf_setEnabled(rereadButton.controlId, false);
}
