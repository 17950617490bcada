/*
 * Holds the one inbox and appends to it under its guard.
 */
#include "simlink/sim_inbox.h"

SimInbox simInbox;

void gf_pushSimEvent(const InboxRecord& record)
{
    const std::lock_guard lock(simInbox.guard);
    simInbox.records.push_back(record);
}
