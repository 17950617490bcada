/*
 * Gives the feed's clock values their start: no timestamp, not professional.
 */
#include "feed/feed_clock_values.h"

std::atomic<double> lastTimestamp{0.0};
std::atomic<bool> rtProfessional{false};
