#include "shell/settings_controls.h"

#include "foundation/errors.h"
#include "foundation/log.h"
#include "foundation/status_line.h"
#include "foundation/text_conversion.h"
#include "foundation/window_state.h"
#include "parking/park_airport.h"
#include "settings/settings_keys.h"
#include "shell/text_commits.h"
#include "shell/window_commands.h"
#include "shell/window_requests.h"
#include "startup/startup_config.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string_view>

#include <fmt/format.h>

namespace {

// Buffer sizes of the field reads in UTF-16 units, the terminating zero included.
constexpr std::size_t numberBufferUnits = 511;
constexpr std::size_t textBufferUnits = 2047;

// The fields whose Enter commits an integer.
const std::array<EditIntParameter*, 8> intFields{
    &LATERAL_RANGE,  &MATCHING_DEPTH, &parking_percentage,      &AIRPORT_RANGE,
    &AIRPORT_HEIGHT, &MAX_LIVE,       &AUTO_RANGE_ABOVE_HEIGHT, &CUSTOM_MAX_PARK};

// The field's text as the platform's fixed buffer holds it. Throws
// win32::Utf8ConversionException when it cannot be converted, also when the buffer's end
// splits a character.
std::string lf_fieldText(ui::ControlId id, std::size_t bufferUnits)
{
    std::u16string wide = gf_utf8ToWide(ui::gf_text(id));
    if (wide.size() > bufferUnits - 1)
        wide.resize(bufferUnits - 1);
    return gf_wideToUtf8(wide);
}

// The leading decimal integer of the text (white space, a sign, digits; the rest ignored).
// std::invalid_argument without a number, std::out_of_range outside 32 bits.
int32_t lf_leadingInt(const std::string& text) { return std::stoi(text); }

std::size_t lf_skipDigits(const std::string& text, std::size_t i)
{
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0)
        ++i;
    return i;
}

std::size_t lf_skipSign(const std::string& text, std::size_t i)
{
    return i < text.size() && (text[i] == '-' || text[i] == '+') ? i + 1 : i;
}

// The leading number of the text read as a float: white space, a sign, digits with an optional
// fraction and exponent; the rest ignored. Only decimal numbers count, so that no infinity or
// NaN can reach the clamping. std::invalid_argument without a number, std::out_of_range
// outside the float range.
float lf_leadingFloat(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])) != 0)
        ++i;
    const bool negative = i < text.size() && text[i] == '-';
    const std::size_t start = lf_skipSign(text, i);
    i = lf_skipDigits(text, start);
    std::size_t digits = i - start;
    if (i < text.size() && text[i] == '.') {
        const std::size_t fraction = i + 1;
        i = lf_skipDigits(text, fraction);
        digits += i - fraction;
    }
    if (digits == 0)
        throw std::invalid_argument("stof");
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        const std::size_t exponent = lf_skipSign(text, i + 1);
        const std::size_t exponentEnd = lf_skipDigits(text, exponent);
        if (exponentEnd > exponent)
            i = exponentEnd;
    }
    float value = 0.0F;
    const auto [end, error] = std::from_chars(text.data() + start, text.data() + i, value);
    if (error == std::errc::result_out_of_range)
        throw std::out_of_range("stof");
    if (error != std::errc() || end != text.data() + i)
        throw std::invalid_argument("stof");
    return negative ? -value : value;
}

// Stores an integer already inside its range; true when it differs from the current one.
// LATERAL_RANGE is compared and changed in one step with its derived values.
bool lf_storeInt(EditIntParameter& item, int32_t value)
{
    if (&item == &LATERAL_RANGE) {
        if (!gf_changeLateralRange(value))
            return false;
    } else if (item.current.exchange(value) == value) {
        return false;
    }
    if (&item != &parking_percentage)
        item.save();
    return true;
}

// An empty field: the default, or 0 for parking_percentage; counts as a change.
void lf_commitDefault(EditIntParameter& item)
{
    const int32_t value = &item == &parking_percentage ? 0 : item.clamp(item.defaultValue);
    if (&item == &LATERAL_RANGE)
        gf_setLateralRange(value);
    else
        item.current = value;
    if (&item != &parking_percentage)
        item.save();
}

// A typed number is clamped before it is compared, so a value beyond the range of a field that
// is already at its limit is the same value and changes nothing.
bool lf_commitTyped(EditIntParameter& item, const std::string& text)
{
    const int32_t value = item.clamp(lf_leadingInt(text));
    if (lf_storeInt(item, value))
        return true;
    gf_showStatus(fmt::format("Same {} value {}, no changes made", item.name, value), true);
    return false;
}

bool procesTbInt(EditIntParameter& item)
{
    bool changed = false;
    std::string text;
    try {
        text = lf_fieldText(item.controlId, numberBufferUnits);
        if (text.empty()) {
            lf_commitDefault(item);
            changed = true;
        } else {
            changed = lf_commitTyped(item, text);
        }
    } catch (const win32::Utf8ConversionException& error) {
        gf_log(error.what());
    } catch (const std::invalid_argument&) {
        gf_showStatus(fmt::format("invalid input: {}", text), true);
    } catch (const std::exception& error) {
        gf_logWarning(fmt::format("procesTbInt exception {}, h={} ", error.what(), text));
    }
    if (changed)
        gf_showStatus(fmt::format("The new {} is {}", item.name, item.current.load()), false);
    gf_showIntValue(item);
    return changed;
}

float lf_clampFit(float hours)
{
    return std::clamp(hours, MAX_FIT_FL.minValue, MAX_FIT_FL.maxValue);
}

// MAX_FIT in half-hours and MAX_FIT_FL in hours follow each other; only MAX_FIT is stored.
void lf_storeFit(int32_t maxFit)
{
    MAX_FIT.current = MAX_FIT.clamp(maxFit);
    MAX_FIT.save();
    MAX_FIT_FL.current = lf_clampFit(static_cast<float>(MAX_FIT.current.load()) * 0.5F + 0.5F);
}

// The typed hours are clamped and brought to the half-hour step before they are compared, so a
// value that leaves the setting as it is changes nothing.
bool lf_commitTypedFit(const std::string& text)
{
    const float hours = lf_clampFit(lf_leadingFloat(text));
    const int32_t maxFit = MAX_FIT.clamp(std::lround(2.0F * hours) - 1);
    const float shown = lf_clampFit(static_cast<float>(maxFit) * 0.5F + 0.5F);
    if (maxFit == MAX_FIT.current && shown == MAX_FIT_FL.current) {
        gf_showStatus(fmt::format("Same {} value {}, no changes made", MAX_FIT_FL.name, shown),
                      true);
        return false;
    }
    lf_storeFit(maxFit);
    return true;
}

bool procesTbFloat()
{
    bool changed = false;
    std::string text;
    try {
        text = lf_fieldText(MAX_FIT_FL.controlId, numberBufferUnits);
        if (text.empty()) {
            lf_storeFit(MAX_FIT.defaultValue);
            MAX_FIT_FL.current = lf_clampFit(MAX_FIT_FL.defaultValue);
            changed = true;
        } else {
            changed = lf_commitTypedFit(text);
        }
    } catch (const win32::Utf8ConversionException& error) {
        gf_log(error.what());
    } catch (const std::exception& error) {
        gf_log(fmt::format("procesTbFloat exception {}, h={} ", error.what(), text));
    }
    if (changed)
        gf_showStatus(
            fmt::format("The new {} is {:.1f}", MAX_FIT_FL.name, MAX_FIT_FL.current.load()), false);
    gf_showFloatValue(MAX_FIT_FL);
    return changed;
}

void lf_maxLiveChanged()
{
    if (parkingActive)
        parkingParametersChanged = true;
    else
        configuredMaxLive = MAX_LIVE.current.load();
    maxLiveTrimRequested.exchange(true);
}

void lf_intEditProc(EditIntParameter& item)
{
    gf_clearStatus();
    const int32_t old = item.current;
    if (!procesTbInt(item))
        return;
    if (&item == &CUSTOM_MAX_PARK || &item == &parking_percentage)
        gf_requestParkingUpdate();
    else if (&item == &LATERAL_RANGE)
        parkingParametersChanged = true;
    else if (&item == &MAX_LIVE)
        lf_maxLiveChanged();
    else if (&item == &MATCHING_DEPTH && item.current > old)
        clearUnmatchedRequested.exchange(true);
}

// The fit is a setting of the park airport: it is committed only while parking is active, and
// otherwise the typed text waits in the field.
void lf_floatEditProc()
{
    gf_clearStatus();
    if (parkingActive && procesTbFloat())
        gf_requestParkingUpdate();
}

} // namespace

void gf_createControls()
{
    MSFS_2020.createControl(5);
    ALL_INSTALL_PATH.createEdit(111, 1200);
    SCAN_LIVERIES.createControl(5);
    LIG_AUTOMATIC.createControl(217);
    LIG_PRIORITIZE.createControl(323);
    SUPPRESS_STUB.createControl(430);
    LOG.createControl(652);
    ALWAYS_ON_TOP.createControl(748);
    SCAN_AIRPORTS.createControl(5);
    NAV_LIGHTS_WHILE_PARKED.createControl(652);
    LEARN_SOFT.createControl(748);
    MATCHING_DEPTH.createEdit(217, 24);
    LIGHT_AIRCRAFT.createControl(323);
    HELICOPTERS.createControl(430);
    HIGH_PERF_AIRCRAFT.createControl(536);
    AEROWINX.createControl(652);
    GUID_CHANGES.createControl(748);
    LATERAL_RANGE.createEdit(217, 34);
    AUTO_RANGE.createControl(323);
    AUTO_RANGE_ABOVE_HEIGHT.createEdit(455, 50);
    CALLSIGN_OBJECTIDS.createControl(748);
    COLLISION_USER_GND.createControl(217);
    COLLISION_USER_AIR.createControl(323);
    COLLISION_LIVE_PARKED_GND.createControl(430);
    BLOCK_CALLSIGN.createEdit(217, 100);
    unblockButton.createControl(323, 70);
    CALLSIGN_2_OBJECTID.createEdit(460, 95);
    CUSTOM_MAX_PARK.createEdit(353, 34);
    MAX_LIVE.createEdit(601, 34);
    DESTINATION.createEdit(217, 50);
    AIRPORT_RANGE.createEdit(353, 34);
    AIRPORT_HEIGHT.createEdit(566, 50);
    STRAIGHT_PBS_ONLY.createControl(652);
    PARK_FAKE.createControl(5);
    WEEK.createControl(71);
    PARK_SOFT.createControl(151);
    parking_percentage.createEdit(323, 34);
    INITIAL_LOAD_ONLY.createControl(430);
    MAX_FIT_FL.createEdit(566, 24);
    rereadButton.createControl(758, 90);
    flushStaticButton.createControl(758, 90);
    ui::gf_invalidate(window_bands::settingsArea);
}

bool gf_onEditEnter(ui::ControlId id)
{
    const auto intField =
        std::find_if(intFields.begin(), intFields.end(),
                     [id](const EditIntParameter* item) { return item->controlId == id; });
    if (intField != intFields.end()) {
        lf_intEditProc(**intField);
        return true;
    }
    if (id == MAX_FIT_FL.controlId) {
        lf_floatEditProc();
        return true;
    }
    return gf_onTextFieldEnter(id);
}

void gf_clearEditControl(ui::ControlId id) { ui::gf_setText(id, ""); }

std::string gf_editText(ui::ControlId id)
{
    try {
        return lf_fieldText(id, textBufferUnits);
    } catch (const win32::Utf8ConversionException& error) {
        gf_log(error.what());
        return {};
    }
}
