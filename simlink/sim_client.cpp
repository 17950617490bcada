/*
 * Runs the simulator connection on a thread of its own: opens it, declares the program's data and
 * events on it, pumps the dispatch callback until a stop is requested, then closes it. simHandle
 * holds the connection for the other threads, and closing takes it out by an exchange, so the
 * thread's own end and a start or stop from outside cannot close the same one twice. Starting,
 * stopping and requesting a stop share simThreadMutex, which is held through the join. A user
 * error ends the thread but leaves the connection open for the next start or stop to close.
 */
#include "simlink/sim_client.h"

#include "foundation/clock.h"
#include "foundation/errors.h"
#include "foundation/log.h"
#include "foundation/run_control.h"
#include "foundation/status_line.h"
#include "foundation/window_state.h"
#include "platform/ui/window.h"
#include "settings/settings_keys.h"
#include "simlink/received_data.h"
#include "simlink/sim_definitions.h"

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include <fmt/format.h>

std::atomic<SimConnectHandle> simHandle{0};
std::atomic<bool> flightRunning{false};

namespace {

constexpr auto openRetryWait = std::chrono::seconds(1);
// The pause after a dispatch call, not a fixed rate: a call that takes 3 ms makes the passes about
// 4 ms apart.
constexpr auto dispatchPeriod = std::chrono::milliseconds(1);

// Guards simThread itself: the start-up worker replaces it while the exit worker may stop it.
std::mutex simThreadMutex;
std::jthread simThread;

std::string lf_applicationName(const SIMCONNECT_RECV_OPEN& record)
{
    // The name may fill its field without a terminator; strnlen stops at the field's size, so
    // nothing behind it is read.
    return {record.applicationName, strnlen(record.applicationName, sizeof record.applicationName)};
}

// Letters, digits and white space, in their order.
std::string lf_cleanName(std::string_view name)
{
    std::string cleaned;
    for (const char c : name) {
        // The character functions are undefined for negative values, which a plain char above 127
        // can be, hence the cast.
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || std::isspace(byte))
            cleaned += c;
    }
    return cleaned;
}

// Compares the cleaned name exactly, case included. The error text names the simulator that is
// running, not the one the setting selects. Any other name, also one left empty by the cleaning,
// ends in error 77.
void lf_checkFamily(const std::string& cleaned)
{
    const bool msfs2020 = MSFS_2020.current.load();
    const auto wrongFamily = [](std::string_view family) {
        return vtm::UserErrorException(
            71, fmt::format("MSFS {} is running ..., switch Sim or toggle the Install path "
                            "checkbox of {}",
                            family, "Morvane"));
    };
    if (cleaned == "KittyHawk") {
        if (!msfs2020)
            throw wrongFamily("2020");
        return;
    }
    if (cleaned == "SunRise") {
        if (msfs2020)
            throw wrongFamily("2024");
        return;
    }
    throw vtm::UserErrorException(
        77, fmt::format("\"{}\" not being MSFS 2020 or MSFS 2024 connects ... ? ", cleaned));
}

// Takes the connection out of simHandle and closes it; nothing when there is none.
void lf_closeConnection()
{
    windowState.simConnected = false;
    ui::gf_invalidate(window_bands::statusPanel);
    // The exchange gives the handle to one caller only; a second close finds 0 and returns.
    const SimConnectHandle handle = simHandle.exchange(0);
    if (handle == 0)
        return;
    // Needs the connection still open, so it comes before SimConnect_Close.
    gf_teardownSimConnect(handle);
    if (SimConnect_Close(handle) != S_OK)
        gf_logWarning("SimConnect close failed!");
}

// After a failure of the thread: the connection goes, and so does the program unless an exit is
// already under way.
void lf_closeSimConnect()
{
    lf_closeConnection();
    if (exitRequested.load())
        return;
    gf_log(fmt::format("{} Flight Simulator no longer connected, {} will stop ...",
                       gf_utcClockText(), "Morvane"));
    gf_requestExit(ExitReason::SIM_WAS_CLOSED, 0);
}

// One second, or less when the stop is requested meanwhile.
void lf_waitBeforeRetry(const std::stop_token& stop)
{
    // Nothing notifies wakeUp and the predicate stays false, so only the timeout or the stop token
    // ends the wait. The mutex is local because wait_for needs a lock, not because data is shared.
    std::mutex waitMutex;
    std::condition_variable_any wakeUp;
    std::unique_lock lock(waitMutex);
    wakeUp.wait_for(lock, stop, openRetryWait, [] { return false; });
}

void lf_dispatchUntilStopped(const std::stop_token& stop)
{
    while (!stop.stop_requested()) {
        SimConnect_CallDispatch(simHandle.load(), gf_dispatch, nullptr);
        std::this_thread::sleep_until(std::chrono::steady_clock::now() + dispatchPeriod);
    }
}

// Until the connection opens, an exit request, the user's closing or a stop ends the loop; once it
// is open, only a stop does.
void lf_connectAndDispatch(const std::stop_token& stop)
{
    bool firstPass = true;
    while (!exitRequested.load() && !userClosed.load() && !stop.stop_requested()) {
        if (firstPass) {
            gf_showStatus(fmt::format("Waiting for MSFS {} ...",
                                      MSFS_2020.current.load() ? "2020" : "2024"),
                          true);
            firstPass = false;
        }
        SimConnectHandle handle = 0;
        if (SimConnect_Open(&handle, "Morvane", nullptr, 0, nullptr, 0) != S_OK) {
            lf_waitBeforeRetry(stop);
            continue;
        }
        // Stored before the dispatch loop, which reads the handle from here; an exception from now
        // on also finds it here to close.
        simHandle = handle;
        gf_setupSimConnect(handle);
        lf_dispatchUntilStopped(stop);
        // A stopped thread closes its connection: a restart opens a new one.
        lf_closeConnection();
        return;
    }
}

// The end for every failure but a user error.
void lf_failed(std::string_view text)
{
    gf_showError(text);
    flightRunning = false;
    lf_closeSimConnect();
}

} // namespace

// An exception leaving a thread function would terminate the program, so everything is caught
// here. Each path then reaches the decrement, which keeps workerCount balanced.
void SimClient(std::stop_token stop)
{
    ++workerCount;
    try {
        lf_connectAndDispatch(stop);
    } catch (const vtm::UserErrorException& error) {
        // The error stays shown until the user acts on it; the connection is left as it is.
        gf_showError(error.what());
    } catch (const std::exception& error) {
        lf_failed(error.what());
    } catch (...) {
        lf_failed(fmt::format("Exception in {}", "SimClient"));
    }
    userStandRequested = true;
    --workerCount;
}

void gf_onOpen(const SIMCONNECT_RECV_OPEN& record)
{
    const std::string name = lf_applicationName(record);
    if (name.empty()) {
        gf_log("! Simulator name empty?");
        return;
    }
    // Set before the family check, which may throw; simText and the status line then stay as they
    // were.
    windowState.simConnected = true;
    ui::gf_invalidate(window_bands::statusPanel);
    lf_checkFamily(lf_cleanName(name));
    const std::string shown =
        MSFS_2020.current.load()
            ? fmt::format("{} ({}.{}.{}.{})", "MSFS 2020", record.applicationVersionMajor,
                          record.applicationVersionMinor, record.applicationBuildMajor,
                          record.applicationBuildMinor)
            : std::string("MSFS 2024");
    gf_log(fmt::format("{} connected ", shown));
    {
        const std::lock_guard lock(windowState.statusMutex);
        windowState.simText = shown;
    }
    ui::gf_invalidate(window_bands::statusPanel);
    gf_clearStatus();
}

void gf_startSimThread()
{
    const std::lock_guard lock(simThreadMutex);
    // False only before the first start or after a join; a thread that has run to its end still
    // has to be joined.
    if (simThread.joinable()) {
        simThread.request_stop();
        simThread.join();
    }
    // A thread ended by a user error left its connection open.
    lf_closeConnection();
    simThread = std::jthread(SimClient);
}

// Also cuts short the wait between two attempts to open. Before the first start there is no thread
// and the request does nothing.
void gf_requestSimThreadStop()
{
    const std::lock_guard lock(simThreadMutex);
    simThread.request_stop();
}

// Must not be called on the simulator thread, which cannot join itself.
void gf_stopSimThread()
{
    const std::lock_guard lock(simThreadMutex);
    if (simThread.joinable()) {
        simThread.request_stop();
        simThread.join();
    }
    lf_closeConnection();
}
