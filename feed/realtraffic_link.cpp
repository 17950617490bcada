#include "feed/realtraffic_link.h"

std::atomic<bool> rtProfessional{false};
