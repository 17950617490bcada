#include "engine/aircraft_records.h"

#include <utility>

#include <fmt/format.h>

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

std::string FlightInfo::airlineTypeText() const { return fmt::format("{:3} {:4}", airline, type); }

std::string FlightInfo::callsignText() const { return fmt::format("{:8}", callsign); }

std::string FlightInfo::shortText() const
{
    return fmt::format("{} {} {}", callsignText(), registration, airlineTypeText());
}

std::string FlightInfo::routeText() const
{
    if (origin.empty() && destination.empty())
        return std::string(8, ' ');
    return fmt::format("{:3}->{:3}", origin, destination);
}

std::string FlightInfo::logText() const
{
    return fmt::format("{} {:8} {} {}", callsignText(), registration, routeText(),
                       airlineTypeText());
}
