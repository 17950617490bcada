#pragma once
// The process entry of the window subsystem: single instance, log, main window, message loop.

// Returns the process exit code: -1 when another instance runs.
int gf_processStart();
