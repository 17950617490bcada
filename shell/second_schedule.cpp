/*
 * Picks the tasks of a second tick by divisibility, with multiples of 15 taking a branch of their
 * own.
 */
#include "shell/second_schedule.h"

namespace {

bool lf_every(int32_t count, int32_t period) { return count % period == 0; }

} // namespace

SecondTasks gf_secondTasks(int32_t n, bool renewalInProgress)
{
    SecondTasks tasks;
    if (lf_every(n, 15)) {
        tasks.quarterMinute = true;
        tasks.halfMinute = lf_every(n, 30);
        // Each period from here on is a multiple of the one before, so the chained conditions lose
        // no tick.
        tasks.renewalCountdown = tasks.halfMinute && lf_every(n, 60);
        tasks.renewalDue = tasks.renewalCountdown && lf_every(n, 1200);
        tasks.daily = tasks.renewalDue && lf_every(n, 86400);
        return tasks;
    }
    tasks.parkAirportTick = lf_every(n, 16) && !renewalInProgress;
    tasks.feedLamps = lf_every(n, 59);
    tasks.staticCopies = lf_every(n, 61);
    tasks.callsignFile = lf_every(n, 62);
    return tasks;
}

// 60 gives 19, 1140 gives 1 and 1200 gives 20 again.
int32_t gf_minutesToRenewal(int32_t n) { return 20 - ((n / 60) % 20); }
