#pragma once
// The engine's removal of its live aircraft, asked for when RealTraffic has gone away.

// Every live aircraft whose object is in the simulator is removed; one whose creation is still
// queued is withdrawn, and one whose creation has gone to the simulator is removed as soon as its
// object is reported. Main-loop thread.
void gf_removeAllLive();
