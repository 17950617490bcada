#pragma once
// A working folder with the airport folders and an open log, and small builders of stands and
// entries, for the airport file tests.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <numbers>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "airportdata/park_pos.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "refdata/dbase.h"
#include "tests/support/test_support.h"

namespace airport_testing {

inline HalfHourSet halfHours(std::initializer_list<int32_t> values)
{
    HalfHourSet set;
    for (const int32_t value : values)
        set.insert(value);
    return set;
}

inline ParkOption entry(std::string registration, std::string airline, std::string type,
                        int32_t day, HalfHourSet set, int32_t sequence = 1)
{
    ParkOption option;
    option.airline = std::move(airline);
    option.type = std::move(type);
    option.registration = std::move(registration);
    option.halfHours = set;
    option.sequence = sequence;
    option.day = day;
    return option;
}

// A stand at the position with a heading in degrees and a radius in metres.
inline ParkPos stand(std::string id, double latitude, double longitude, double headingDegrees = 0,
                     double radiusMetres = 20, std::vector<ParkOption> entries = {})
{
    return ParkPos(std::move(id), std::move(entries),
                   {latitude, longitude, headingDegrees * std::numbers::pi / 180.0},
                   radiusMetres, false, false, false);
}

class AirportFolders : public ::testing::Test {
protected:
    AirportFolders()
    {
        for (const auto& folder : {paths::mySimaddon, paths::myThirdparty, paths::learnedStock,
                                   paths::learnedSimaddon, paths::learnedThirdparty})
            std::filesystem::create_directories(folder);
        gf_openLog();
    }
    ~AirportFolders() override
    {
        gf_closeLog();
        dbase.dbase.clear();
    }

    static std::vector<std::string> logLines()
    {
        return testing_support::readLines("Log.txt");
    }
    // The number of log lines that contain the text.
    static int64_t logCount(std::string_view text)
    {
        const auto lines = logLines();
        return std::ranges::count_if(
            lines, [&](const std::string& line) { return line.find(text) != line.npos; });
    }
    static bool logged(std::string_view text) { return logCount(text) > 0; }

    testing_support::ProgramFolders folders;
};

} // namespace airport_testing
