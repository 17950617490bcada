#pragma once
// The simulator thread: it owns the program's one SimConnect connection. It tries once a second
// to open it, sets it up, then dispatches every received record once a millisecond until it is
// asked to stop; then it closes the connection.

#include <atomic>
#include <stop_token>

#include "platform/simconnect/simconnect.h"

// The open connection; 0 while there is none.
extern std::atomic<SimConnectHandle> simHandle;
// Whether the simulation runs ("Sim" event); cleared by a QUIT record and a failure.
extern std::atomic<bool> flightRunning;

// The thread body.
void SimClient(std::stop_token stop);

// Starts the simulator thread; an earlier one is stopped and waited for first, and a connection
// it left open is closed.
void gf_startSimThread();
// Asks the simulator thread to stop without waiting for it (the exit worker).
void gf_requestSimThreadStop();
// Asks the simulator thread to stop, waits for its end and closes a connection still open.
void gf_stopSimThread();

// Identifies the simulator from the OPEN record (on the simulator thread, inside the dispatch).
// Throws vtm::UserErrorException 71 when the simulator family is not the one MSFS_2020 selects
// and 77 for a simulator that is neither.
void gf_onOpen(const SIMCONNECT_RECV_OPEN& record);
