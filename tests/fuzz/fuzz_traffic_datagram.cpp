// A traffic datagram through the traffic reader's handler and parser, as the receive loop hands
// it on: at most 16383 bytes, cut at its first NUL. The first byte chooses the scene the line is
// judged in (park airport, parking, automatic radius, callsign collection, intake).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

#include "engine/auto_range.h"
#include "feed/traffic_queue.h"
#include "feed/traffic_reader.h"
#include "parking/park_airport.h"
#include "settings/settings_keys.h"

namespace {

void lf_setScene(uint8_t flags)
{
    trafficReader.referencePosition.set({50.0333, 8.5706});
    lateralRangeNm = (flags & 0x20) != 0 ? 20000.0 : 40.0;
    {
        const std::lock_guard lock(parkAirportMutex);
        currentParkAirport = {};
        if ((flags & 0x01) != 0)
            currentParkAirport = {"EDDF", 50.0333, 8.5706, 364.0};
    }
    if ((flags & 0x01) != 0)
        trafficReader.groundElevation.set(364.0);
    else
        trafficReader.groundElevation.clear();
    parkingActive = (flags & 0x02) != 0;
    autoRangeAt10Nm = (flags & 0x04) != 0;
    trafficReader.collectCallsigns = (flags & 0x08) != 0;
    gf_setTrafficIntake((flags & 0x10) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    lf_setScene(data[0]);
    const std::size_t length = std::min(size - 1, UdpReader::bufferSize - 1);
    const std::string datagram(reinterpret_cast<const char*>(data + 1), length);
    trafficReader.currentDatagram = std::string_view(datagram.c_str(), std::strlen(datagram.c_str()));
    trafficReader.onDatagram();
    const std::lock_guard lock(g_trafficMutex);
    for (const TrafficRecord& record : g_trafficQueue)
        if (record.hexid <= 10000 || !std::isfinite(record.sample.altitude) ||
            !std::isfinite(record.sample.heading) || !std::isfinite(record.sample.trueAirspeed))
            __builtin_trap();
    g_trafficQueue.clear();
    trafficReader.callsignsSeen.clear();
    return 0;
}
