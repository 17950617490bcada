#pragma once
// The start-up configuration: the first work of the start-up worker at every start and restart,
// and the values it sets, before the readers, the simulator thread and the main loop start.

#include <atomic>
#include <cstdint>

// True when RealTraffic is installed on this PC: the UDP readers then bind 127.0.0.1 and handle
// every datagram, and the RealTraffic link opens its TCP server. Written by the start-up
// configuration (start-up worker) before the readers start; read by the readers and by the
// start-up worker as the main-loop thread.
extern std::atomic<bool> rtOnThisPc;
// MAX_LIVE as it stood at start; the parking's remove-all restores MAX_LIVE from it and a MAX_LIVE
// commit updates it (window thread).
extern std::atomic<int32_t> configuredMaxLive;
// LATERAL_RANGE as it stood at start; restored into LATERAL_RANGE when AUTO_RANGE is switched off.
// Also written later by the window thread and the main loop, hence atomic.
extern std::atomic<int32_t> manualLateralRange;
// Set once the database has been read: it is read once per process, never again at a restart. A
// failed read leaves it false, so the next start-up of the process reads again. Start-up worker
// only.
extern bool dbaseRead;

// The start-up worker's configuration, in this order: loads and migrates the settings, strips a
// trailing Community folder from the active install path, prepares the data folders, checks for a
// new program version and (MSFS 2024) a new add-on airport pack unless restarting, fixes the
// values and control states the window shows at start, stores the working folder as
// PROGRAM_INSTALL_PATH, sets currentSlot, reads the database once per process, establishes the
// simulator's install path (detected only when the stored one is empty), detects RealTraffic on
// this PC and reads the airport directory.
// An exit requested during the update checks ends it after them (a download ends within about a
// second of the request). A restart starts the next call only after the previous worker ended.
// Throws vtm::UserErrorException 150 when no install path can be established, and lets every
// exception of its steps pass (99 for a new program version, file system errors, the database's
// and the airport directory's errors).
void gf_startUpConfiguration();
