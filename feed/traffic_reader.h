#pragma once
// The traffic reader: the UDP reader of the traffic port and the parser that turns each traffic
// line into a TrafficRecord on g_trafficQueue.
//
// Threads: onDatagram and processLine run on the Traffic Reader thread, which alone uses fields.
// callsignsSeen is touched only under g_trafficMutex. The values other threads set for the
// parser (referencePosition, groundElevation, collectCallsigns) are each read as one whole value;
// lastTimestamp is read by other threads.

#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "feed/traffic_record.h"
#include "feed/udp_reader.h"
#include "foundation/geometry.h"
#include "foundation/log_throttle.h"

inline constexpr int trafficPort = 49005;

// True when AUTO_RANGE is on and the last automatic radius was 10 NM: airborne reports high above
// the park airport are then dropped. Written by the automatic radius on the main-loop thread and
// by the window, read by the traffic reader.
extern std::atomic<bool> autoRangeAt10Nm;

// A position that one thread replaces and another reads, always whole.
class SharedPosition {
public:
    void set(const GeoPosition& position);
    GeoPosition get() const;

private:
    mutable std::mutex mutex_;
    GeoPosition position_;
};

// An elevation in feet with its known flag, published and read as one atomic value.
class KnownElevation {
public:
    void set(double feet);
    void clear();
    std::optional<double> get() const;

private:
    std::atomic<double> feet_{std::numeric_limits<double>::quiet_NaN()}; // NaN: unknown
};

// A traffic line on its way through the parser: views into the datagram until it is queued.
struct TrafficLine {
    std::string_view type;
    std::string_view origin;
    std::string_view destination;
    std::string_view callsign;
    std::string_view registration;
    PositionSample sample;
    double timestamp = 0.0;
    uint32_t hexid = 0;
};

class TrafficReader : public UdpReader {
public:
    TrafficReader();

    // Ignores a datagram holding " VEH"; otherwise splits it into fields and calls processLine.
    void onDatagram() override;
    // Turns the Traffic lamp to stopped and logs "Traffic Reader has stopped".
    void onStopped() override;

    // Parses fields into a TrafficRecord, filters it and queues it with its due tick. A line that
    // is dropped leaves only lastTimestamp and a collected callsign behind. Never throws.
    void processLine();
    // Fills the line's registration; false means drop.
    bool checkRegistration(TrafficLine& line) const;
    // True when the emitter category and the line's type pass.
    bool checkCategory(const TrafficLine& line) const;
    // Fills the line's callsign; false means drop.
    bool checkCallsign(TrafficLine& line) const;

    // The callsigns heard while collectCallsigns is set; under g_trafficMutex.
    std::set<std::string, std::less<>> callsignsSeen;
    // The fields of the datagram being handled, views into it.
    std::vector<std::string_view> fields;
    // The user aircraft's position: the centre of the injection radius.
    SharedPosition referencePosition;
    // The park airport's elevation, known while a park airport is loaded.
    KnownElevation groundElevation;
    std::atomic<bool> collectCallsigns{false};
    // Timestamp of the last line whose field 14 could be read, seconds since 1970 UTC; 0 until
    // one arrives and after the feed reset.
    std::atomic<double> lastTimestamp{0.0};
    // "exception in processLine" lines, a few a minute at most.
    LogThrottle exceptionLines;

private:
    bool parseLine(TrafficLine& line);
    std::string_view field(std::size_t index) const;
    void collectCallsign();
    void queue(const TrafficLine& line) const;
};

extern TrafficReader trafficReader;

// The traffic reader's thread body: receives on the port until the reader is stopped.
void gf_trafficReaderThread(int port);
