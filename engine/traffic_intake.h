#pragma once
// The intake of one parsed traffic record: it is applied to the live aircraft of its hex id,
// dropped as implausible or as another hex id of a known flight, or it makes a new live
// aircraft. A dropped record leaves no trace.
//
// Threads: the main-loop thread (the traffic tick), after the record has left g_trafficQueue.

#include "feed/traffic_record.h"
#include "refdata/aircraft_category.h"

// Takes the record in; its texts may be moved out of it.
void gf_takeTrafficRecord(TrafficRecord& record);
// Whether live aircraft of the category are wanted: light aircraft, helicopters and high
// performance aircraft each by their setting, the others always.
bool gf_categoryWanted(AircraftCategory category);
