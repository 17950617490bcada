#include "engine/auto_range.h"

std::atomic<bool> autoRangeAt10Nm{false};
