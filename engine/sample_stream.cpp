// The sample stream of a live aircraft. Only the intake's bounds are built: a sample is queued
// behind the last one, due after it; segments are not planned yet and the pose does not move.

#include "engine/aircraft_records.h"
#include "engine/aircraft_removal.h"

#include <cstddef>

namespace {

// A sample that finds more samples than this waiting removes the aircraft.
constexpr std::size_t longestStream = 200;

} // namespace

void LiveAircraft::addSample(PositionSample sample)
{
    if (stream.size() > longestStream) {
        gf_removeAircraft(*this);
        return;
    }
    if (!stream.empty() && stream.back().dueTick >= sample.dueTick)
        sample.dueTick = stream.back().dueTick + 1;
    stream.push_back(sample);
}

void LiveAircraft::advanceStream() {}

void LiveAircraft::stepPose() {}
