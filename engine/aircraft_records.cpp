#include "engine/aircraft_records.h"

#include <utility>

void FlightInfo::moveTexts(FlightTexts& source)
{
    airline = std::exchange(source.airline, {});
    type = std::exchange(source.type, {});
    origin = std::exchange(source.origin, {});
    destination = std::exchange(source.destination, {});
    callsign = std::exchange(source.callsign, {});
    coupledCallsign1 = std::exchange(source.coupledCallsign1, {});
    coupledCallsign2 = std::exchange(source.coupledCallsign2, {});
    registration = std::exchange(source.registration, {});
    couplingSearched = source.couplingSearched;
}
