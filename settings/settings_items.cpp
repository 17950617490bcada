/*
 * Keeps settings as typed values that can be loaded from an XML document, logged, saved and shown
 * in window controls. The text, whole-number and flag classes work alike: load takes the stored
 * entry or the default, addDefault writes the default into a document, and save passes the current
 * value to the settings store. The edit and checkbox classes join such a value with a
 * ParameterControl, which holds the control's id and row. Text values share one mutex, and a
 * checkbox click updates the value before saving it.
 */
#include "settings/settings_items.h"

#include "foundation/log.h"
#include "foundation/text_utils.h"
#include "foundation/window_state.h"
#include "settings/settings_store.h"

#include <algorithm>

#include <fmt/format.h>

// One lock for the text of all StringParameter objects. It is not recursive, so code holding it
// must not call get or assign.
std::mutex settingsTextMutex;

namespace {

// The settings area of the main window, repainted after a value display: the colours of some
// labels depend on the values.
constexpr ui::Rect settingsArea = window_bands::settingsArea;

const char* lf_flagText(bool value) { return value ? "true" : "false"; }

void lf_logItem(std::string_view key, std::string_view value)
{
    gf_log(fmt::format("{}={}", key, value));
}

void lf_logAppendFailure(std::string_view key, std::string_view value)
{
    gf_log(fmt::format("{}adding init xml parameter {} with {} failed!", "===> ", key, value));
}

} // namespace

Parameter::Parameter(std::string_view name) : name(name) {}

Parameter::~Parameter() = default;

StringParameter::StringParameter(std::string_view name, std::string_view defaultValue)
    : Parameter(name), defaultValue(defaultValue), current_(defaultValue)
{
}

// Returns a copy made under the lock, so a set in another thread cannot change the text while the
// caller uses it.
std::string StringParameter::get() const
{
    const std::lock_guard lock(settingsTextMutex);
    return current_;
}

void StringParameter::set(std::string_view text)
{
    assign(text);
    // assign has released the lock by now; save reads the value through get, which takes it again.
    save();
}

void StringParameter::assign(std::string_view text)
{
    const std::lock_guard lock(settingsTextMutex);
    current_ = text;
}

void StringParameter::save() const
{
    gf_saveParameter(name, [this] { return get(); });
}

void StringParameter::log() const { lf_logItem(name, get()); }

bool StringParameter::remove() const { return gf_removeParameter(name); }

// The default stands in only for an absent entry. The result tells the caller whether the document
// held one.
bool StringParameter::load(const pugi::xml_node& document)
{
    const auto entry = gf_findParameter(document, name);
    assign(entry ? gf_parameterText(entry) : defaultValue);
    log();
    return static_cast<bool>(entry);
}

bool StringParameter::loadFolder(const pugi::xml_node& document)
{
    const auto entry = gf_findParameter(document, name);
    assign(entry ? gf_parameterText(entry) : defaultValue);
    if (!get().empty())
        log();
    return static_cast<bool>(entry);
}

// The value becomes the default even when the element could not be appended, so the program runs
// on with a defined value.
void StringParameter::addDefault(pugi::xml_node parameters)
{
    if (!gf_appendParameterElement(parameters, name, defaultValue))
        lf_logAppendFailure(name, get());
    assign(defaultValue);
    log();
}

IntParameter::IntParameter(std::string_view name, int32_t defaultValue, int32_t minValue,
                           int32_t maxValue)
    : Parameter(name), defaultValue(defaultValue), minValue(minValue), maxValue(maxValue),
      current(defaultValue)
{
}

void IntParameter::set(int32_t n)
{
    current = clamp(n);
    save();
}

void IntParameter::save() const
{
    gf_saveParameter(name, [this] { return fmt::format("{}", current.load()); });
}

void IntParameter::log() const { lf_logItem(name, fmt::format("{}", current.load())); }

// Takes 64 bits so that a number too large for int32_t is limited rather than wrapped: 3000000000
// with a maximum of 100 gives 100. std::clamp requires that minValue does not exceed maxValue.
int32_t IntParameter::clamp(int64_t n) const
{
    return static_cast<int32_t>(std::clamp<int64_t>(n, minValue, maxValue));
}

bool IntParameter::load(const pugi::xml_node& document, bool logIt)
{
    const auto entry = gf_findParameter(document, name);
    // A stored number is forced into the range, while the default is taken as given, so it must
    // itself lie within the range.
    current = entry ? clamp(gf_parameterInt(entry)) : defaultValue;
    if (logIt)
        log();
    return static_cast<bool>(entry);
}

void IntParameter::addDefault(pugi::xml_node parameters)
{
    if (!gf_appendIntParameterElement(parameters, name, defaultValue))
        lf_logAppendFailure(name, fmt::format("{}", current.load()));
    current = defaultValue;
    log();
}

FloatParameter::FloatParameter(std::string_view name, float defaultValue, float minValue,
                               float maxValue, float current)
    : Parameter(name), defaultValue(defaultValue), minValue(minValue), maxValue(maxValue),
      current(current)
{
}

BoolParameter::BoolParameter(std::string_view name, bool value)
    : Parameter(name), defaultValue(value), current(value)
{
}

void BoolParameter::save() const
{
    gf_saveParameter(name, [this] { return std::string(lf_flagText(current)); });
}

void BoolParameter::log() const { lf_logItem(name, lf_flagText(current)); }

bool BoolParameter::load(const pugi::xml_node& document)
{
    const auto entry = gf_findParameter(document, name);
    current = entry ? gf_parameterFlag(entry) : defaultValue;
    log();
    return static_cast<bool>(entry);
}

void BoolParameter::addDefault(pugi::xml_node parameters)
{
    if (!gf_appendBoolParameterElement(parameters, name, defaultValue))
        lf_logAppendFailure(name, lf_flagText(current));
    current = defaultValue;
    log();
}

ParameterControl::ParameterControl(ui::ControlId controlId, int32_t rowY)
    : controlId(controlId), rowY(rowY)
{
}

ParameterControl::~ParameterControl() = default;

// The rectangle is left, top, right, bottom: x 100, width 50 and rowY 40 give {100, 40, 150, 56}.
// The field starts disabled.
void ParameterControl::createEdit(int32_t x, int32_t width) const
{
    ui::gf_createEdit(controlId, {x, rowY, x + width, rowY + 16});
    ui::gf_setEnabled(controlId, false);
}

CheckboxParameter::CheckboxParameter(std::string_view name, bool value, ui::ControlId controlId,
                                     int32_t rowY)
    : BoolParameter(name, value), ParameterControl(controlId, rowY)
{
}

void CheckboxParameter::createControl(int32_t x) const
{
    // A box of 12 by 12, set 2 below the row's top: x 10 and rowY 40 give {10, 42, 22, 54}.
    ui::gf_createCheckbox(controlId, {x, rowY + 2, x + 12, rowY + 2 + 12});
    ui::gf_setChecked(controlId, current);
    ui::gf_setEnabled(controlId, true);
}

// Does nothing while the control does not exist, so a value may change before the window is built.
void CheckboxParameter::showCheckMark() const
{
    if (ui::gf_controlExists(controlId))
        ui::gf_setChecked(controlId, current);
}

EditIntParameter::EditIntParameter(std::string_view name, int32_t defaultValue, int32_t minValue,
                                   int32_t maxValue, ui::ControlId controlId, int32_t rowY)
    : IntParameter(name, defaultValue, minValue, maxValue), ParameterControl(controlId, rowY)
{
}

EditFloatParameter::EditFloatParameter(std::string_view name, float defaultValue,
                                       float minValue, float maxValue, float current,
                                       ui::ControlId controlId, int32_t rowY)
    : FloatParameter(name, defaultValue, minValue, maxValue, current),
      ParameterControl(controlId, rowY)
{
}

EditStringParameter::EditStringParameter(std::string_view name, std::string_view defaultValue,
                                         ui::ControlId controlId, int32_t rowY)
    : StringParameter(name, defaultValue), ParameterControl(controlId, rowY)
{
}

// A button carries no value; the caption takes the place of the parameter name and is what
// createControl shows.
CommandButton::CommandButton(std::string_view caption, ui::ControlId controlId, int32_t rowY)
    : Parameter(caption), ParameterControl(controlId, rowY)
{
}

void CommandButton::createControl(int32_t x, int32_t width) const
{
    ui::gf_createButton(controlId, {x, rowY, x + width, rowY + 20}, name);
    ui::gf_setEnabled(controlId, false);
}

// Returns false for another item's control, which lets a caller offer the click to one item after
// another.
bool gf_onCheckboxClick(ui::ControlId id, CheckboxParameter& item)
{
    if (id != item.controlId)
        return false;
    // The box is flipped here: an unchecked one becomes checked and the value true. current has to
    // change before save, which writes current.
    const bool wasUnchecked = !ui::gf_isChecked(id);
    ui::gf_setChecked(id, wasUnchecked);
    item.current = wasUnchecked;
    item.save();
    return true;
}

void gf_showIntValue(const EditIntParameter& item)
{
    if (!ui::gf_controlExists(item.controlId))
        return;
    ui::gf_setText(item.controlId, fmt::format("{}", item.current.load()));
    ui::gf_invalidate(settingsArea);
}

void gf_showFloatValue(const EditFloatParameter& item)
{
    if (!ui::gf_controlExists(item.controlId))
        return;
    ui::gf_setText(item.controlId, gf_numberText(item.current));
    ui::gf_invalidate(settingsArea);
}

void gf_showStringValue(const EditStringParameter& item)
{
    if (!ui::gf_controlExists(item.controlId))
        return;
    // get releases the lock before the window call starts, so the lock is not held during
    // user-interface work.
    ui::gf_setText(item.controlId, item.get());
    ui::gf_invalidate(settingsArea);
}
