#pragma once
// The settings items: one global object per key of parameters.xml (the keys are in
// settings_keys.h). An item holds its default, its range and its current value, and writes a
// changed value to parameters.xml at once itself. An item shown in the main window also carries
// the id and row of its control; the control is known to the window layer by that id.
//
// Threads: flags and numbers are atomics, read and written whole by any thread. A text item's
// current text is assigned and copied under settingsTextMutex, held only for the assignment or
// the copy; saving happens outside it (the file has its own mutex, see settings_store.h).

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "platform/ui/window.h"

// Guards the current text of every text item.
extern std::mutex settingsTextMutex;

class Parameter {
public:
    explicit Parameter(std::string_view name);
    virtual ~Parameter();
    Parameter(const Parameter&) = delete;
    Parameter& operator=(const Parameter&) = delete;

    // The key as stored, or the caption of a command button.
    const std::string name;
};

class StringParameter : public Parameter {
public:
    StringParameter(std::string_view name, std::string_view defaultValue);

    std::string get() const;
    // current = text, then saved.
    void set(std::string_view text);
    // current = text, not saved: for the texts that are never stored and for the load.
    void assign(std::string_view text);
    void save() const;
    void log() const;
    // The key's first entry removed from parameters.xml; true when there was one.
    bool remove() const;

    // Reading from a loaded document: current = the entry's value, or the default when the key
    // is missing; true when found. load logs the item; loadFolder only when the value is not empty.
    bool load(const pugi::xml_node& document);
    bool loadFolder(const pugi::xml_node& document);
    // Appends an entry with the default to a new file's parameters element; current = default.
    void addDefault(pugi::xml_node parameters);

    const std::string defaultValue;

private:
    std::string current_;
};

class IntParameter : public Parameter {
public:
    IntParameter(std::string_view name, int32_t defaultValue, int32_t minValue, int32_t maxValue);

    // current = n clamped into [min, max], then saved.
    void set(int32_t n);
    void save() const;
    void log() const;
    int32_t clamp(int64_t n) const;

    bool load(const pugi::xml_node& document, bool logIt);
    void addDefault(pugi::xml_node parameters);

    const int32_t defaultValue;
    const int32_t minValue;
    const int32_t maxValue;
    std::atomic<int32_t> current;
};

// The float item is never stored: it has neither set nor save.
class FloatParameter : public Parameter {
public:
    FloatParameter(std::string_view name, float defaultValue, float minValue, float maxValue,
                   float current);

    const float defaultValue;
    const float minValue;
    const float maxValue;
    std::atomic<float> current;
};

// Flags have no set: callers assign current and then call save.
class BoolParameter : public Parameter {
public:
    BoolParameter(std::string_view name, bool value);

    void save() const;
    void log() const;

    bool load(const pugi::xml_node& document);
    void addDefault(pugi::xml_node parameters);

    const bool defaultValue;
    std::atomic<bool> current;
};

// The window control of a bound item: its child-window id and the top of its row in the main
// window's client area.
class ParameterControl {
public:
    ParameterControl(ui::ControlId controlId, int32_t rowY);
    virtual ~ParameterControl();

    // An edit field at (x, rowY), width x 16, created disabled; Enter in it reaches the window's
    // handler as ui::Command::EnterPressed.
    void createEdit(int32_t x, int32_t width) const;

    const ui::ControlId controlId;
    const int32_t rowY;
};

class CheckboxParameter : public BoolParameter, public ParameterControl {
public:
    CheckboxParameter(std::string_view name, bool value, ui::ControlId controlId, int32_t rowY);

    // A plain checkbox (it never toggles by itself) at (x, rowY + 2), 12 x 12, enabled and
    // showing current.
    void createControl(int32_t x) const;
    // The check mark set from current, when the control exists.
    void showCheckMark() const;
};

class EditIntParameter : public IntParameter, public ParameterControl {
public:
    EditIntParameter(std::string_view name, int32_t defaultValue, int32_t minValue,
                     int32_t maxValue, ui::ControlId controlId, int32_t rowY);
};

class EditFloatParameter : public FloatParameter, public ParameterControl {
public:
    EditFloatParameter(std::string_view name, float defaultValue, float minValue, float maxValue,
                       float current, ui::ControlId controlId, int32_t rowY);
};

class EditStringParameter : public StringParameter, public ParameterControl {
public:
    EditStringParameter(std::string_view name, std::string_view defaultValue,
                        ui::ControlId controlId, int32_t rowY);
};

// Not a setting: a push button bound the same way; name is its caption.
class CommandButton : public Parameter, public ParameterControl {
public:
    CommandButton(std::string_view caption, ui::ControlId controlId, int32_t rowY);

    // A push button at (x, rowY), width x 20, created disabled.
    void createControl(int32_t x, int32_t width) const;
};

// A click on a checkbox control (window thread): when the id is the item's, toggles the check
// mark and current and saves the item; true when toggled.
bool gf_onCheckboxClick(ui::ControlId id, CheckboxParameter& item);

// The value display: writes the item's current value into its field (an integer in decimal, the
// float without decimals when whole, else with one, a text as it is) and has the settings area
// repainted. Any thread: the window layer never waits.
void gf_showIntValue(const EditIntParameter& item);
void gf_showFloatValue(const EditFloatParameter& item);
void gf_showStringValue(const EditStringParameter& item);
