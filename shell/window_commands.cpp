#include "shell/window_commands.h"

#include "foundation/settings_keys.h"
#include "parking/park_airport.h"
#include "shell/status_line.h"
#include "shell/window_requests.h"

#include <cstdint>

#include <fmt/format.h>

void gf_requestParkingUpdate()
{
    if (!parkingActive)
        return;
    parkingParametersChanged = true;
    if (INITIAL_LOAD_ONLY.current) {
        gf_clearStatus();
        return;
    }
    const int32_t seconds = 15 - secondCounter.load() % 15;
    gf_showStatus(fmt::format("{} will respond in {} second{} ...", "Morvane", seconds,
                              seconds == 1 ? "" : "s"),
                  false);
    staticRenewalRequested.exchange(true);
}
