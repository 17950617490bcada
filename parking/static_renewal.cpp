#include "parking/static_renewal.h"

void gf_clearRenewalRemovals() {}
