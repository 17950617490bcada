#include "parking/static_creation.h"

void gf_removeLongestParkedLive(int64_t) {}
