/*
 * Runs the life of a UDP reader thread: run opens and binds the socket, then receiveLoop passes
 * datagrams through handleReceived to the derived class until a stop is requested. Receive
 * failures are waited out in backOff, while a failed open or bind ends the thread with a reader
 * error. The stop flag, the socket and the running state tie the worker to the threads that stop
 * or reset it.
 */
#include "feed/udp_reader.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>

#include <fmt/format.h>

#include "feed/winsock_error_text.h"
#include "foundation/errors.h"
#include "foundation/log.h"
#include "foundation/reader_error.h"
#include "foundation/run_control.h"
#include "startup/startup_config.h"

namespace {

// A receive that keeps failing is reported at its first failure and then every so many.
constexpr int32_t failuresPerReport = 1000;
constexpr int32_t longestBackOffMs = 1000;

void lf_logConnected(std::string_view name) { gf_logIndented(fmt::format("{} connected", name)); }

void lf_logDisconnected(std::string_view name)
{
    gf_logIndented(fmt::format("{} disconnected", name));
}

} // namespace

void UdpReader::open()
{
    const std::lock_guard lock(socketMutex_);
    if (const int error = socket_.open(); error != 0)
        throw vtm::SysErrorException(
            31, fmt::format("failed to create the socket with error: {}", gf_winsockErrorText(error)));
}

void UdpReader::bindPort(uint16_t port)
{
    const uint32_t address = rtOnThisPc ? net::loopbackAddress : net::anyAddress;
    if (const int error = socket_.bind(address, port); error != 0)
        throw vtm::SysErrorException(
            32, fmt::format("bind to stream socket failed with error: {}", gf_winsockErrorText(error)));
}

void UdpReader::receiveLoop()
{
    const bool everyDatagram = rtOnThisPc;
    int32_t failures = 0;
    while (!stopRequested.load()) {
        const net::Received received = socket_.receive(buffer);
        if (received.woken)
            break;
        if (received.error != 0) {
            backOff(++failures, received.error);
            continue;
        }
        failures = 0;
        if (received.length == 0)
            continue;
        // A length equal to bufferSize is refused too, because the terminator needs one free byte:
        // 16383 is the longest datagram accepted.
        if (received.length >= bufferSize) {
            gf_logThrottled(overrunLines, gf_logString, [&] {
                return fmt::format("buffer overrun: {} bytes", received.length);
            });
            continue;
        }
        handleReceived(received.length, everyDatagram);
    }
    closeSocket();
    onStopped();
}

void UdpReader::handleReceived(std::size_t length, bool everyDatagram)
{
    buffer[length] = '\0';
    currentDatagram = std::string_view(buffer.data(), std::strlen(buffer.data()));
    receivedCount.fetch_add(1);
    // With RealTraffic on another PC the same datagram may reach us twice in a row.
    if (!everyDatagram) {
        if (currentDatagram == lastDatagram)
            return;
        // Has to be a copy, since currentDatagram points into the buffer that the next receive
        // overwrites.
        lastDatagram.assign(currentDatagram);
    }
    onDatagram();
}

void UdpReader::backOff(int32_t failures, int error)
{
    // Failures count from 1, so the warnings come at 1, 1001, 2001 and so on.
    if (failures % failuresPerReport == 1)
        gf_logWarning(fmt::format("{}: receive failed {} time{} in a row: {}", names.log, failures,
                                  failures > 1 ? "s" : "", gf_winsockErrorText(error)));
    // Doubles from 1 ms: the tenth failure waits 512 ms, and from the eleventh on 1024 is cut to
    // 1000. The inner limit keeps the shift within the range of an int.
    const int32_t delayMs = std::min(1 << std::min(failures - 1, 10), longestBackOffMs);
    std::unique_lock lock(socketMutex_);
    stopSignal_.wait_for(lock, std::chrono::milliseconds(delayMs),
                         [this] { return stopRequested.load(); });
}

void UdpReader::run(int port, void (*setLamps)())
{
    ++workerCount;
    setRunning(true);
    try {
        open();
        bindPort(static_cast<uint16_t>(port));
        setLamps();
        lf_logConnected(names.log);
        receiveLoop();
    } catch (const std::exception& error) {
        closeSocket();
        lf_logDisconnected(names.log);
        gf_reportReaderError(names.traffic, error.what());
    }
    setRunning(false);
    --workerCount;
}

void UdpReader::requestStop()
{
    // Set before the mutex is taken: a back-off that tested the flag too early is already waiting
    // once the lock is granted here, so the notify cannot fall between its test and its sleep.
    stopRequested.store(true);
    {
        const std::lock_guard lock(socketMutex_);
        socket_.wake();
    }
    stopSignal_.notify_all();
}

void UdpReader::clearStopRequest()
{
    const std::lock_guard lock(socketMutex_);
    if (running_)
        clearStopWhenEnded_ = true;
    else
        stopRequested.store(false);
}

bool UdpReader::isRunning() const
{
    const std::lock_guard lock(socketMutex_);
    return running_;
}

void UdpReader::closeSocket()
{
    const std::lock_guard lock(socketMutex_);
    socket_.close();
}

void UdpReader::setRunning(bool running)
{
    const std::lock_guard lock(socketMutex_);
    running_ = running;
    // Carries out a clear that arrived while the thread ran, under the same lock that changes
    // running_, so a request falls either before the end or after it.
    if (!running && clearStopWhenEnded_) {
        stopRequested.store(false);
        clearStopWhenEnded_ = false;
    }
}
