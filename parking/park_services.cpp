#include "parking/park_services.h"

#include "airportdata/loaded_airport.h"
#include "feed/traffic_reader.h"
#include "parking/park_airport.h"
#include "simlink/received_data.h"

#include <algorithm>
#include <mutex>

bool gf_readParkAirports() { return true; }

void gf_parkAirportTick(bool) {}

bool gf_checkParkAirports(bool, std::string& message)
{
    message = "park airports and stands are okay";
    return true;
}

void gf_removeAllParked() { gf_leaveParkAirport(); }

void gf_leaveParkAirport()
{
    {
        const std::lock_guard lock(parkAirportMutex);
        currentParkAirport = ParkAirportInUse{};
        g_reservedStand.clear();
    }
    parkingActive = false;
    trafficReader.groundElevation.clear();
}

int32_t gf_liveParkedCount(bool) { return 0; }

int32_t gf_staticParkedCount(bool) { return 0; }

void gf_clearLiveOccupied(int32_t) {}

int32_t gf_reservedStandNumber() { return 0; }

void gf_createNextStaticAircraft() {}

const ParkPos* gf_findLoadedStand(int32_t standNumber)
{
    const auto found = std::ranges::find(g_parkStands, standNumber, &ParkPos::number);
    return found == g_parkStands.end() ? nullptr : &*found;
}

std::string gf_standIdText(int32_t standNumber)
{
    if (standNumber == 0)
        return "sid==0?";
    const ParkPos* stand = gf_findLoadedStand(standNumber);
    return stand == nullptr ? "unknown" : stand->id;
}

void gf_learnSoftOption(LiveAircraft&, bool) {}

// No park airport list exists yet to store the stand in.
void gf_serveUserStandRequest() { userStandRequested = false; }

double gf_firstParkAirportDistanceNm(const GeoPosition&) { return 10000.0; }

bool gf_parkStandsWithin(const GeoPosition&, double) { return false; }

ParkPos* gf_findArrivalStand(const GeoPosition&, const LiveAircraft&, double, bool)
{
    return nullptr;
}

std::string gf_nearestStand(const GeoPosition&) { return {}; }

void gf_markCargoStand(const LiveAircraft&) {}

bool gf_addRealOption(int32_t, const LiveAircraft&, bool, const WeekSlot&, bool) { return false; }

void gf_noteLearning(const WeekSlot&, uint32_t, bool) {}

void gf_checkMaxPark(bool) {}

void gf_dropPlannedAtStand(int32_t) {}

void gf_searchForCoupledCsAroundThisTime(const WeekSlot&, LiveAircraft&) {}
