// The feed asks the window to repaint the status panel through the window layer. These tests run
// without a window; the weak definition lets the binary link while the library holds no window
// layer, and a window layer linked in replaces it.

#include "platform/ui/window.h"

namespace ui {

__attribute__((weak)) void gf_invalidate(const Rect&) {}

} // namespace ui
