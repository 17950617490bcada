/*
 * Turns a nominal wait into the one actually used, rounded to whole milliseconds, with a
 * process-wide factor that is worked out on first use and can be replaced later.
 */
#include "foundation/wait_scale.h"

#include <atomic>
#include <cmath>
#include <cstdlib>

namespace {

// NaN fails both comparisons, so it gives 1 too, as does text that strtod reads as 0.
double lf_validScale(double scale) { return scale > 0 && scale <= 1 ? scale : 1; }

double lf_scaleFromEnvironment()
{
    const char* text = std::getenv("MORVANE_WAIT_SCALE");
    return text ? lf_validScale(std::strtod(text, nullptr)) : 1;
}

std::atomic<double>& lf_scale()
{
    static std::atomic<double> scale{lf_scaleFromEnvironment()};
    return scale;
}

} // namespace

std::chrono::milliseconds gf_fixedWait(std::chrono::milliseconds real)
{
    const double scaled = std::round(static_cast<double>(real.count()) * lf_scale().load());
    return std::chrono::milliseconds(static_cast<long long>(scaled));
}

void gf_setWaitScale(double scale) { lf_scale() = lf_validScale(scale); }
