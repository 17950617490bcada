#pragma once
// The scene of the parking tests: a working folder with the airport folders and an open log, an
// airport directory of four airports, a small database, the loaded stands and the engine's lists
// empty, and builders of stands, entries and aircraft.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "airportdata/loaded_airport.h"
#include "airportdata/park_pos.h"
#include "engine/traffic_engine.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/window_state.h"
#include "parking/park_airport.h"
#include "parking/park_airport_list.h"
#include "parking/park_services.h"
#include "parking/parking_plan.h"
#include "parking/parking_statistics.h"
#include "parking/stand_lookup.h"
#include "refdata/airport_directory.h"
#include "refdata/dbase.h"
#include "settings/settings_keys.h"
#include "settings/settings_load.h"
#include "simlink/received_data.h"
#include "tests/airportdata/airport_fixture.h"
#include "tests/support/test_support.h"

namespace parking_test {

using airport_testing::halfHours;

// A learned REAL entry of a KLM B738.
inline ParkOption entry(int32_t sequence, int32_t day, HalfHourSet set, std::string callsign = "",
                        std::string callsign2 = "", std::string registration = "")
{
    ParkOption option;
    option.airline = "KLM";
    option.type = "B738";
    option.registration = std::move(registration);
    option.callsign = std::move(callsign);
    option.callsign2 = std::move(callsign2);
    option.halfHours = set;
    option.sequence = sequence;
    option.day = day;
    option.learned = true;
    return option;
}

// A stand at the position, its radius in metres.
inline ParkPos stand(std::string id, double latitude, double longitude, double radiusMetres = 20,
                     std::vector<ParkOption> entries = {})
{
    return ParkPos(std::move(id), std::move(entries), {latitude, longitude, 0.0}, radiusMetres,
                   false, false, false);
}

// The stands become the loaded park airport's, numbered 1..N in order.
inline void loadStands(std::vector<ParkPos> stands)
{
    g_parkStands = std::move(stands);
    int32_t number = 0;
    for (ParkPos& one : g_parkStands)
        one.number = ++number;
}

// A live KLM B738 on the ground (its half span 0.009 NM, 16.7 m).
inline LiveAircraft liveAircraft(uint32_t hexid, std::string callsign,
                                 std::string registration = "PH-BXA")
{
    FlightInfo identity;
    identity.airline = "KLM";
    identity.type = "B738";
    identity.callsign = std::move(callsign);
    identity.registration = std::move(registration);
    identity.hexid = hexid;
    identity.halfSpan = 0.009;
    LiveAircraft aircraft(PositionSample{}, std::move(identity), 0.0);
    aircraft.simState = SimObjectState::IN_SIM;
    aircraft.onGround = true;
    return aircraft;
}

inline StaticAircraft staticAircraft(std::string callsign, uint32_t hexid, int32_t standNumber,
                                     SimObjectState state = SimObjectState::IN_SIM)
{
    FlightInfo identity;
    identity.airline = "KLM";
    identity.type = "B738";
    identity.callsign = std::move(callsign);
    identity.hexid = hexid;
    StaticAircraft aircraft(std::move(identity), standNumber, {}, 0.0, false);
    aircraft.simState = state;
    aircraft.objectId = hexid + 100;
    return aircraft;
}

inline void setParkAirport(const std::string& icao)
{
    const std::lock_guard lock(parkAirportMutex);
    currentParkAirport.icao = icao;
}

// The settings of the plan tests: every stand wanted, real passes over the whole day only, live
// parked aircraft removable.
inline void fullParkingSettings()
{
    parking_percentage.current = 100;
    CUSTOM_PARKING_PERCENTAGE.current = -1;
    CUSTOM_MAX_PARK.current = -1;
    MAX_FIT.current = 47;
    PARK_SOFT.current = false;
    PARK_FAKE.current = false;
    INITIAL_LOAD_ONLY.current = false;
}

// A plan entry as the tests compare it.
struct Planned {
    std::string stand;
    int32_t fit = 0;
    std::string airline;
    std::string callsign;
    std::string callsign2;
    friend bool operator==(const Planned&, const Planned&) = default;
};

inline void PrintTo(const Planned& planned, std::ostream* out)
{
    *out << planned.stand << " fit " << planned.fit << " " << planned.airline << " "
         << planned.callsign << "/" << planned.callsign2;
}

// g_parkingPlan in its order.
inline std::vector<Planned> plannedEntries()
{
    std::vector<Planned> plan;
    for (const ParkingPlanEntry& planned : g_parkingPlan)
        plan.push_back({gf_standIdText(planned.standNumber), planned.fit, planned.airline,
                        planned.callsign, planned.callsign2});
    return plan;
}

class ParkingTest : public ::testing::Test {
protected:
    ParkingTest()
    {
        for (const auto& folder : {paths::myThirdparty, paths::mySimaddon})
            std::filesystem::create_directories(folder);
        // The settings as a start-up loads them from the fresh folder.
        gf_registerAndLoadParameters();
        gf_openLog();
        airportDirectory.airports = {{"EDDF", "FRA", 50.0333, 8.5706, 364},
                                     {"EGLL", "LHR", 51.4775, -0.4614, 83},
                                     {"EHAM", "AMS", 52.3086, 4.7639, -11},
                                     {"LFPG", "CDG", 49.0097, 2.5478, 392}};
        dbase = Dbase{};
        dbase.aircrafts = {"B738", "B744", "EC35"};
        dbase.large = {"B738"};
        dbase.heavy = {"B744"};
        dbase.rotorcraft = {"EC35"};
        dbase.wingspans = {{"B738", 0.009}};
        dbase.categoryHalfWingspans = {0.003, 0.006, 0.009, 0.017, 0.005, 0.0055};
        LOG.current = true;
        RANDOM.current = false;
        WEEK.current = false;
        HELICOPTERS.current = true;
        gf_leaveParkAirport();
        windowState.updatesCount = 0;
    }
    ~ParkingTest() override
    {
        gf_leaveParkAirport();
        g_liveAircraft.clear();
        g_staticAircraft.clear();
        g_liveStayers.clear();
        g_seenCallsigns.clear();
        userOnGround = false;
        groundInfoReceived = false;
        gf_closeLog();
        airportDirectory.airports.clear();
        dbase = Dbase{};
    }

    // A fresh log, so that a case of a table sees its own lines only.
    static void reopenLog()
    {
        gf_closeLog();
        gf_openLog();
    }
    static std::vector<std::string> logLines() { return testing_support::readLines("Log.txt"); }
    // The number of log lines that contain the text.
    static int64_t logCount(std::string_view text)
    {
        const std::vector<std::string> lines = logLines();
        return std::ranges::count_if(
            lines, [&](const std::string& line) { return line.find(text) != line.npos; });
    }

    testing_support::ProgramFolders folders;
};

} // namespace parking_test
