#pragma once
// The weather reader: the UDP reader of the weather port. It reads the pressure setting "QNH"
// from RealTraffic's weather text and publishes it as currentQnh in whole hectopascals.

#include <atomic>
#include <cstdint>

#include "feed/udp_reader.h"
#include "foundation/log_throttle.h"

inline constexpr int weatherPort = 49004;
inline constexpr int32_t standardQnh = 1013;

// The QNH in hPa: 1013 until the first valid weather value, then the last valid one. Read by the
// engine for the approach and landing descent.
extern std::atomic<int32_t> currentQnh;

// The weather reader's warnings, each of which a stream of bad weather texts repeats: every kind
// is written a few times a minute at most. The reader's thread alone uses them.
struct WeatherWarnings {
    LogThrottle noQnh;
    LogThrottle strange;
    LogThrottle invalidText;
    LogThrottle outOfRange;
    LogThrottle exception;

    void reset();
};

class QnhReader : public UdpReader {
public:
    QnhReader();

    // Reads "QNH" of the weather text: a whole number, a floating-point number or a text holding
    // a whole number, in hPa or (above 1080) in hundredths of an inch of mercury. Values outside
    // 930..1080 hPa and weather texts without a readable QNH are logged and change nothing.
    void onDatagram() override;
    // Logs "QNH Reader has stopped"; the Weather lamp keeps its state.
    void onStopped() override;

    // The last value stored; 1013 after the feed reset.
    std::atomic<int32_t> lastQnh{standardQnh};
    WeatherWarnings warnings;

private:
    void store(int32_t qnh);
};

extern QnhReader qnhReader;

// The weather reader's thread body: receives on the port until the reader is stopped.
void gf_qnhReaderThread(int port);
