/*
 * Loads and saves the two stored window coordinates, treating a value at either end of its range
 * as no usable position. After loading, such a coordinate falls back to its default; after saving,
 * it falls back to the value held before. X and Y are judged separately, so one can change while
 * the other is kept.
 */
#include "shell/window_position.h"

#include "settings/settings_keys.h"
#include "settings/settings_store.h"

#include <mutex>

namespace {

bool lf_atRangeLimit(const IntParameter& item)
{
    const int32_t value = item.current;
    return value == item.minValue || value == item.maxValue;
}

void lf_resetAtRangeLimit(IntParameter& item)
{
    if (lf_atRangeLimit(item))
        item.set(item.clamp(item.defaultValue));
}

void lf_restorePreviousPosition(int32_t previousX, int32_t previousY)
{
    if (lf_atRangeLimit(MAIN_WINDOW_X))
        MAIN_WINDOW_X.set(MAIN_WINDOW_X.clamp(previousX));
    if (lf_atRangeLimit(MAIN_WINDOW_Y))
        MAIN_WINDOW_Y.set(MAIN_WINDOW_Y.clamp(previousY));
}

} // namespace

void gf_loadWindowPosition()
{
    {
        const std::lock_guard lock(settingsFileMutex);
        pugi::xml_document document;
        if (gf_readSettingsFile(document) != SettingsFileState::Loaded)
            return;
        MAIN_WINDOW_X.load(document, false);
        MAIN_WINDOW_Y.load(document, false);
    }
    // Saving takes the file mutex itself.
    lf_resetAtRangeLimit(MAIN_WINDOW_X);
    lf_resetAtRangeLimit(MAIN_WINDOW_Y);
}

void gf_saveWindowPosition(const ui::Rect& outer)
{
    // Read before set replaces current. With a range of 0 to 4000, a left edge of -32000 clamps to
    // 0, counts as a limit and gives way to this earlier X.
    const int32_t previousX = MAIN_WINDOW_X.current;
    const int32_t previousY = MAIN_WINDOW_Y.current;
    MAIN_WINDOW_X.set(MAIN_WINDOW_X.clamp(outer.left));
    MAIN_WINDOW_Y.set(MAIN_WINDOW_Y.clamp(outer.top));
    lf_restorePreviousPosition(previousX, previousY);
}
