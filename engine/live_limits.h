#pragma once
// The cap on the number of live aircraft in the simulator (MAX_LIVE, -1 for none): when it is
// reached the live aircraft farthest from the user aircraft makes room, unless a newcomer would
// be the farthest itself.
//
// Threads: the main-loop thread.

// Removes the live aircraft in the simulator that lies farthest from the user aircraft, when it
// lies more than 0.1 NM beyond the distance (NM; -1 for any) and beyond every one before it in
// list order; true when none does and nothing was removed.
bool gf_removeFarthestLive(double distanceNm);
// With a cap set, removes live aircraft in the simulator, farthest first, until no more than
// MAX_LIVE remain.
void gf_trimToMaxLive();
