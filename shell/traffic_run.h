#pragma once
// The start of a traffic run: everything a run needs, brought up in a fixed order, then the
// main loop on this same thread (the start-up worker).

// Returns when the run did not start or when its main loop has ended.
void gf_startTrafficRun();

// The stop step of both readers: weather first, then traffic (the exit worker).
void gf_stopReaders();
// Waits for the reader threads of the last run to end.
void gf_joinReaders();
