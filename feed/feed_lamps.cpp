/*
 * Keeps the feed lamps in step with the datagrams arriving. gf_updateFeedLamps compares a reader's
 * count with that of the previous check, and a memory flag per reader limits the switch back to
 * Receiving to the first check that sees new data. gf_resetFeedState restores the starting values.
 */
#include "feed/feed_lamps.h"

#include <atomic>
#include <mutex>

#include "feed/qnh_reader.h"
#include "feed/traffic_queue.h"
#include "feed/traffic_reader.h"
#include "foundation/window_state.h"
#include "platform/ui/window.h"

namespace {

// Per reader lamp: the last check showed it receiving.
std::atomic<bool> weatherMemory{true};
std::atomic<bool> trafficMemory{true};

void lf_repaint() { ui::gf_invalidate(window_bands::statusPanel); }

void lf_checkReader(UdpReader& reader, std::atomic<bool>& memory, void (*setLamp)(FeedLamp))
{
    const int32_t count = reader.receivedCount.load();
    const bool nothingNew = count == reader.countAtLastCheck;
    reader.countAtLastCheck = count;
    if (nothingNew) {
        setLamp(FeedLamp::Silent);
        memory.store(false);
        return;
    }
    // With counts of 5, 5 and 8 the lamp turns Silent at the second check and Receiving at the
    // third.
    if (!memory.exchange(true))
        setLamp(FeedLamp::Receiving);
}

} // namespace

void gf_setTrafficLamp(FeedLamp state)
{
    windowState.trafficLamp.store(state);
    lf_repaint();
}

void gf_setWeatherLamp(FeedLamp state)
{
    windowState.weatherLamp.store(state);
    lf_repaint();
}

void gf_updateFeedLamps()
{
    if (!windowState.rtLampOn.load())
        return;
    lf_checkReader(qnhReader, weatherMemory, gf_setWeatherLamp);
    lf_checkReader(trafficReader, trafficMemory, gf_setTrafficLamp);
}

void gf_resetFeedState()
{
    trafficReader.lastTimestamp.store(0.0);
    {
        const std::lock_guard lock(g_trafficMutex);
        trafficReader.callsignsSeen.clear();
    }
    trafficReader.clearStopRequest();
    qnhReader.clearStopRequest();
    qnhReader.receivedCount.store(0);
    qnhReader.countAtLastCheck = 0;
    weatherMemory.store(true);
    trafficMemory.store(true);
    // QnhReader::store skips a non-standard value equal to lastQnh, so without this an unchanged
    // 1020 would not reach currentQnh after gf_resetTraffic.
    qnhReader.lastQnh.store(standardQnh);
}
