// The real executable started with SCAN_AIRPORTS on, over a simulator installation whose
// Community folder holds the demo's fake add-on airport: the scan writes the airport's file and
// the scan log, keeps the user's own airport file, and switches the setting off.

#include "airportdata/bgl_maker.h"
#include "tests/support/child_process.h"
#include "tests/support/test_support.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::ChildProcess;
using testing_support::readFile;
using testing_support::waitFor;
using testing_support::writeFile;

class AirportScanRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("MORVANE_UI", "headless", 1);
        unsetenv("MORVANE_DOWNLOAD_BASE");
        testing_support::copyReadyWorkingFolder(folders.work());
        const fs::path package = testing_support::installFakeSimulator(folders) / "Community" /
                                 "demo-airport-ehle-lelystad";
        const fs::path demo = fs::path(MORVANE_SOURCE_DIR) / "tools" / "demo";
        gf_makeBglFile(demo / "addon_airport.txt", package / "scenery" / "EHLE.bgl");
        fs::copy_file(demo / "addon_airport_manifest.json", package / "manifest.json");
        fs::create_directories(thirdparty());
        writeFile(thirdparty() / "EGLL.xml", "my own Heathrow");
    }

    fs::path thirdparty() const { return folders.work() / "airports" / "my_thirdparty"; }

    bool logHas(std::string_view text) const
    {
        return readFile(folders.work() / "Log.txt").find(text) != std::string::npos;
    }

    std::string storedValue(const std::string& key) const
    {
        pugi::xml_document document;
        document.load_file((folders.roaming() / "Morvane" / "parameters.xml").c_str());
        const std::string query = "/parameters/parameter[@name='" + key + "']";
        return document.select_node(query.c_str()).node().attribute("value").value();
    }

    testing_support::ProgramFolders folders;
};

TEST_F(AirportScanRun, ScansTheDemosAddonAirportAndSwitchesTheScanOff)
{
    ChildProcess program(MORVANE_EXECUTABLE, folders.work());
    ASSERT_TRUE(waitFor([&] { return logHas("airports scan ends"); }, 60s));
    EXPECT_TRUE(logHas("Airports scan successful"));
    EXPECT_FALSE(logHas("Scan has not found any add-on airports"));

    pugi::xml_document airport;
    ASSERT_TRUE(airport.load_file((thirdparty() / "EHLE.xml").c_str()));
    std::string ids;
    for (const pugi::xml_node stand : airport.child("parkpositions").children("parkpos"))
        ids += std::string(ids.empty() ? "" : ",") + stand.attribute("id").value();
    EXPECT_EQ(ids, "A1,A2,A3,A4,A4a,C1,g1,g2,g3,helipad1");
    EXPECT_EQ(readFile(thirdparty() / "EGLL.xml"), "my own Heathrow");

    const std::string scanLog = readFile(folders.work() / "output" / "info" /
                                         "AirportsScanLog.txt");
    EXPECT_NE(scanLog.find("Generated EHLE.xml: 10 positions, of which 1 helipad"),
              std::string::npos);
    EXPECT_NE(scanLog.find("manufacturer:\"Morvane demo sceneries\""), std::string::npos);
    EXPECT_NE(scanLog.find("skipped position with radius 1.0 meters"), std::string::npos);
    EXPECT_EQ(storedValue("SCAN_AIRPORTS"), "false");

    program.signal(SIGTERM);
    EXPECT_EQ(program.waitForExit(20s), 0);
}

} // namespace
