#include "liveries/livery_scan.h"

#include "foundation/window_state.h"
#include "liveries/catalogue_build.h"
#include "liveries/livery.h"
#include "liveries/saved_scan.h"
#include "platform/ui/window.h"

namespace {

// The folder walk is not built: nothing is found.
void lf_scanLiveryFolders()
{
    scannedLiveries.clear();
    windowState.liveriesCount = 0;
    ui::gf_invalidate(window_bands::statusPanel);
}

} // namespace

bool gf_scanLiveries(bool scan, bool, bool, const std::vector<std::string>&)
{
    if (scan) {
        lf_scanLiveryFolders();
        return true;
    }
    gf_readLiveriesScanned();
    gf_processScannedLiveries();
    scannedLiveries.clear();
    return true;
}
