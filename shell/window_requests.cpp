/*
 * Holds the flags and the one destination through which the window thread hands work to the main
 * loop. Most requests are a bare flag; a destination also carries data, so it is stored under
 * destinationMutex before its flag goes up.
 */
#include "shell/window_requests.h"

std::atomic<bool> flushStaticRequested{false};
std::atomic<bool> rereadRequested{false};
std::atomic<bool> staticRenewalRequested{false};
std::atomic<bool> clearUnmatchedRequested{false};
std::atomic<bool> blockChanged{false};
std::atomic<bool> objectIdChanged{false};
std::atomic<bool> navLightsRequested{false};
std::atomic<bool> autoRangeRequested{false};
std::atomic<bool> maxLiveTrimRequested{false};
std::atomic<bool> destinationRequested{false};
std::atomic<bool> catalogueRebuildRequested{false};

std::atomic<int32_t> secondCounter{0};

std::mutex destinationMutex;

namespace {

// Written and read under destinationMutex only.
DestinationRequest pendingDestination;

} // namespace

void gf_requestDestination(const DestinationRequest& destination)
{
    {
        const std::lock_guard lock(destinationMutex);
        pendingDestination = destination;
    }
    destinationRequested.exchange(true);
}

std::optional<DestinationRequest> gf_takeDestinationRequest()
{
    // The flag is cleared before the copy: a destination stored in between raises it again and is
    // at worst taken twice, never lost.
    if (!destinationRequested.exchange(false))
        return std::nullopt;
    const std::lock_guard lock(destinationMutex);
    return pendingDestination;
}
