#pragma once
// The settings controls of the main window: 25 checkboxes, 13 edit fields and 3 push buttons,
// each bound to its settings item, and the commits of the typed numbers. Window thread only,
// except gf_clearEditControl, which any thread may call.

#include <string>

#include "platform/ui/window.h"

// Creates the 41 controls in their order and places (at the window's creation): the checkboxes
// enabled and showing their values, the edit fields and buttons disabled and empty.
void gf_createControls();

// Enter pressed in an edit field: commits the field's text as its item requires. False for an id
// that belongs to no edit field.
bool gf_onEditEnter(ui::ControlId id);

// Empties the field with that id.
void gf_clearEditControl(ui::ControlId id);

// The field's text as UTF-8, as much of it as 2046 UTF-16 units hold; a text that cannot be
// converted is logged and read as empty.
std::string gf_editText(ui::ControlId id);
