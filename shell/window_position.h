#pragma once
// The main window's stored screen position (MAIN_WINDOW_X, MAIN_WINDOW_Y).

#include "platform/ui/window.h"

// Reads the stored position from parameters.xml; a coordinate at either end of its range is
// reset to its default and saved. Without a readable file both keep their defaults.
void gf_loadWindowPosition();

// Stores the window's outer top-left corner at the final exit. A coordinate that lands at either
// end of its range (a minimised window or one far off the screen) keeps its previous value.
void gf_saveWindowPosition(const ui::Rect& outer);
