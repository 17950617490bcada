#include "engine/object_id_display.h"

#include "foundation/window_state.h"

#include <mutex>

uint32_t g_shownObjectId = 0;

bool gf_forgetShownObjectId(uint32_t objectId)
{
    if (g_shownObjectId == 0 || g_shownObjectId != objectId)
        return false;
    g_shownObjectId = 0;
    {
        const std::lock_guard lock(windowState.statusMutex);
        windowState.objectIdAnswer.clear();
    }
    ui::gf_invalidate(window_bands::settingsArea);
    return true;
}
