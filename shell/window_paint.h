#pragma once
// The main window's paint: the header, the status panel with its lamps, the labels of the
// settings area, the statistics panel of the static parking and the status band, all drawn from
// windowState (foundation/window_state.h) and the settings. Window thread only.

#include "platform/ui/window.h"

// Paints the whole window. A text that is not valid UTF-8 is logged and left out; the paint goes
// on with the next element.
void gf_paintWindow(ui::Painter& painter);
