#pragma once
// A park airport in use (EGLL unless a test sets another) and the read of its file into the
// loaded park airport, as the park airport's load calls it.

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "airportdata/airport_reader.h"
#include "airportdata/loaded_airport.h"
#include "parking/park_airport.h"
#include "tests/airportdata/airport_fixture.h"

namespace airport_testing {

using Parameters = std::vector<std::pair<std::string, std::string>>;

inline const Parameters heathrow{
    {"airport_name", "Heathrow"}, {"publisher", "stock"}, {"altitude", "83"}};

class ReadingFixture : public ServedArchive {
protected:
    ReadingFixture() { setParkAirport("EGLL"); }

    static void setParkAirport(const std::string& icao)
    {
        const std::lock_guard lock(parkAirportMutex);
        currentParkAirport.icao = icao;
    }
    static ParkAirportInUse lockedParkAirport()
    {
        const std::lock_guard lock(parkAirportMutex);
        return currentParkAirport;
    }

    // The airport file in my_thirdparty, which read() takes by default.
    static std::string localFile() { return (paths::myThirdparty / "EGLL.xml").string(); }
    static void placeAirport(const Parameters& parameters, const std::string& parkpositions)
    {
        testing_support::writeFile(localFile(), airportXml(parameters, parkpositions));
    }
    static void placeAirport(const std::string& parkpositions)
    {
        placeAirport(heathrow, parkpositions);
    }

    // The loaded park airport emptied, then the file of the reference read into it.
    static std::string read(const std::string& reference = localFile())
    {
        g_parkAirportInfo = {};
        g_parkStands.clear();
        g_qualityPair = -1;
        parkingActive = false;
        return gf_readApf(reference, g_parkAirportInfo, g_qualityPair, g_parkStands);
    }

    // The lines are in the log in this order (not necessarily next to each other).
    static bool loggedInOrder(const std::vector<std::string>& wanted)
    {
        const std::vector<std::string> lines = logLines();
        auto at = lines.begin();
        for (const std::string& line : wanted) {
            at = std::find(at, lines.end(), line);
            if (at == lines.end())
                return false;
        }
        return true;
    }
};

} // namespace airport_testing
