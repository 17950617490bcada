#include "platform/ui/window_core.h"

namespace ui::detail {

std::unique_ptr<WindowBackend> gf_makeFltkBackend() { return nullptr; }

} // namespace ui::detail
