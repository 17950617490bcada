/*
 * Defines the traffic reader object, its thread body and the small thread-safe values that other
 * threads set for it; the thread body lends its lamp function to UdpReader::run.
 */
#include "feed/traffic_reader.h"

#include <cmath>
#include <limits>

#include "feed/feed_lamps.h"
#include "foundation/log.h"

namespace {

constexpr std::size_t reservedFields = 64;

void lf_trafficLampsOn()
{
    // Runs only after the port is bound, so a failed bind leaves both lamps untouched.
    gf_setTrafficLamp(FeedLamp::Receiving);
    gf_setWeatherLamp(FeedLamp::Receiving);
}

} // namespace

std::atomic<bool> autoRangeAt10Nm{false};
TrafficReader trafficReader;

void SharedPosition::set(const GeoPosition& position)
{
    const std::lock_guard lock(mutex_);
    position_ = position;
}

GeoPosition SharedPosition::get() const
{
    const std::lock_guard lock(mutex_);
    return position_;
}

void KnownElevation::set(double feet) { feet_.store(feet); }

void KnownElevation::clear() { feet_.store(std::numeric_limits<double>::quiet_NaN()); }

std::optional<double> KnownElevation::get() const
{
    const double feet = feet_.load();
    // NaN compares unequal even to itself, so an == test would never find the unknown state; 0
    // feet stays a valid elevation.
    if (std::isnan(feet))
        return std::nullopt;
    return feet;
}

TrafficReader::TrafficReader() : UdpReader({"Traffic Reader", true})
{
    fields.reserve(reservedFields);
}

void TrafficReader::onStopped()
{
    gf_setTrafficLamp(FeedLamp::Stopped);
    gf_log("Traffic Reader has stopped");
}

void gf_trafficReaderThread(int port) { trafficReader.run(port, lf_trafficLampsOn); }
