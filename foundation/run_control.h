#pragma once
// The run control every subsystem shares: why the run ends, whether an exit was asked for, the
// count of the workers that the exit waits for, and the central reporter of exceptions. The exit
// worker that acts on a request lives in the shell; lower layers only ask through these.
//
// Threads: any thread reads these and may request an exit; the values are atomics. A thread's
// stop request (gf_bindStopRequest) is its own.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <stop_token>
#include <string_view>

enum class ExitReason : int32_t {
    NOT_YET_SET = 0,
    SIM_WAS_CLOSED = 1,
    RESTART = 2,
    RESTART_IPP = 3,
    USER_CLOSED_SIM = 4,
    SYSTEM_ERROR = 5
};

extern std::atomic<bool> exitRequested;
extern std::atomic<ExitReason> exitReason;
extern std::atomic<bool> userClosed;
extern std::atomic<bool> restarting;
// True from process start and from every restart until RealTraffic has connected.
extern std::atomic<bool> startUpPhase;
// The worker threads that count themselves (start-up worker, simulator thread, readers, exit
// worker); the exit worker waits for it to fall to itself.
extern std::atomic<int32_t> workerCount;

// Every wait of a worker ends on this: an exit is requested, the window was closed, or the
// calling thread was asked to stop (a start-up worker that a restart replaces, or the process end).
bool gf_exitPending();
// Makes the thread's own stop request end its waits (the start-up worker, at its start).
void gf_bindStopRequest(std::stop_token stop);
// Sleeps for the time in short steps; true as soon as gf_exitPending holds (at once when it
// already does).
bool gf_sleepUnlessExit(std::chrono::milliseconds time);

// The text logged in "Exiting: {}"; std::out_of_range for a value outside the table.
std::string_view gf_exitReasonText(ExitReason reason);

// Only the first request counts, except that a close (USER_CLOSED_SIM) while a restart is being
// prepared gives the restart up and ends the program; delay is the restart countdown in seconds.
// Any thread.
void gf_requestExit(ExitReason reason, int32_t delaySeconds);

// Reports the exception being handled (call inside catch (...)): a user error is shown, a
// standard exception is shown as "{routine}: {text}" and ends the program.
void gf_reportException(std::string_view routine);
