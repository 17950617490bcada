#pragma once
// A working folder with the airport folders and an open log, and small builders of stands and
// entries, for the airport file tests.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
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

// An airport file as text: the meta block, the parameters (name, value) and the text of the
// <parkpositions> children.
inline std::string airportXml(const std::vector<std::pair<std::string, std::string>>& parameters,
                              const std::string& parkpositions)
{
    std::string text = "<?xml version=\"1.0\"?>\n<meta>\n"
                       "\t<info name=\"author\" value=\"Morvane\" />\n"
                       "\t<info name=\"version\" value=\"10.8.2\" />\n"
                       "\t<info name=\"date\" value=\"Jan 5 2025\" />\n</meta>\n<parameters>\n";
    for (const auto& [name, value] : parameters)
        text += "\t<parameter name=\"" + name + "\" value=\"" + value + "\" />\n";
    return text + "</parameters>\n<parkpositions>\n" + parkpositions + "</parkpositions>\n";
}

// The download server as a file:// folder (served/downloads/ of the test's root folder), and the
// system's temporary folder in the root folder too, so that a test sees what is left in it.
class ServedArchive : public AirportFolders {
protected:
    ServedArchive()
    {
        std::filesystem::create_directories(downloads());
        std::filesystem::create_directories(temporaryFolder());
        setenv("MORVANE_DOWNLOAD_BASE", ("file://" + (folders.root() / "served").string()).c_str(),
               1);
        setenv("TMPDIR", temporaryFolder().c_str(), 1);
    }
    ~ServedArchive() override
    {
        unsetenv("MORVANE_DOWNLOAD_BASE");
        unsetenv("TMPDIR");
    }

    std::filesystem::path downloads() const { return folders.root() / "served" / "downloads"; }
    std::filesystem::path temporaryFolder() const { return folders.root() / "tmp"; }
    // Puts a file under downloads/ (for example "MSFS/archive/stock/EGLL.xml").
    void serve(const std::string& relativePath, const std::string& content) const
    {
        const std::filesystem::path file = downloads() / relativePath;
        std::filesystem::create_directories(file.parent_path());
        testing_support::writeFile(file, content);
    }
    // The names of the entries directly in the folder, sorted.
    static std::vector<std::string> entries(const std::filesystem::path& folder)
    {
        std::vector<std::string> names;
        for (const auto& item : std::filesystem::directory_iterator(folder))
            names.push_back(item.path().filename().string());
        std::ranges::sort(names);
        return names;
    }
};

} // namespace airport_testing
