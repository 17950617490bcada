#include "shell/window_requests.h"

std::atomic<bool> rereadRequested{false};
std::atomic<bool> flushStaticRequested{false};
std::atomic<bool> objectIdChanged{false};
std::atomic<bool> blockChanged{false};
std::atomic<bool> clearUnmatchedRequested{false};
std::atomic<bool> staticRenewalRequested{false};
std::atomic<bool> navLightsRequested{false};
std::atomic<bool> autoRangeRequested{false};
std::atomic<bool> maxLiveTrimRequested{false};
std::atomic<bool> destinationRequested{false};
std::mutex destinationMutex;
std::string destinationCode;
GeoPosition destinationPosition;
std::atomic<bool> catalogueRebuildRequested{false};
