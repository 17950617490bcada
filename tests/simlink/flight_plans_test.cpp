/*
 * Writes small flight plan files into a folder below the program's data folder and reads them back
 * as lines, as raw text and as parsed XML. The fixture creates the folder before each test, and
 * the tests build their paths from the shared flightPlanFolder, so nothing here works before
 * gf_createFlightPlanFolder has succeeded. The checks cover the creation and removal of the
 * folder, the exact text of a plan, the choice between IFR and VFR by aircraft category, the
 * escaping of airport codes and a path that cannot be opened.
 */
#include "simlink/flight_plans.h"

#include "foundation/folders.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <string>
#include <vector>

namespace {

using testing_support::readFile;
using testing_support::readLines;

class FlightPlans : public ::testing::Test {
protected:
    // The folders member is constructed with the fixture, before SetUp runs, so the data folder is
    // arranged by the time the plan folder is created in it. A failed ASSERT here makes the
    // framework skip the test body.
    void SetUp() override { ASSERT_TRUE(gf_createFlightPlanFolder()); }
    testing_support::ProgramFolders folders;
};

TEST_F(FlightPlans, TheFolderAndTheDataFolderAreCreatedAndRemoved)
{
    EXPECT_EQ(flightPlanFolder, paths::appDataFolder() / "orig_dest");
    EXPECT_TRUE(std::filesystem::is_directory(flightPlanFolder));
    // With a file inside, the removal below has to delete the contents as well; removing just an
    // empty directory would not be enough.
    ASSERT_TRUE(gf_writeFlightPlanFile(flightPlanFolder / gf_flightPlanFileName(1),
                                       AircraftCategory::LIGHT, "EHAM", "EHRD"));
    EXPECT_TRUE(gf_removeFlightPlanFolder());
    EXPECT_FALSE(std::filesystem::exists(flightPlanFolder));
    EXPECT_TRUE(gf_removeFlightPlanFolder()) << "a missing folder is removed already";
    EXPECT_TRUE(gf_createFlightPlanFolder()) << "again, into the existing data folder";
}

TEST_F(FlightPlans, AnIfrAndAVfrPlan)
{
    const auto path = flightPlanFolder / gf_flightPlanFileName(123);
    EXPECT_EQ(path.filename(), "123.pln");
    ASSERT_TRUE(gf_writeFlightPlanFile(path, AircraftCategory::LARGE, "EGLL", "KJFK"));
    const std::vector<std::string> ifr{
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
        "<SimBase.Document Type=\"AceXML\" version=\"4,3\">",
        "<FlightPlan.FlightPlan>",
        "<FPType>IFR</FPType>",
        "<DepartureID>EGLL</DepartureID>",
        "<DestinationID>KJFK</DestinationID>",
        "</FlightPlan.FlightPlan>",
        "</SimBase.Document>",
    };
    EXPECT_EQ(readLines(path), ifr);
    EXPECT_NE(readFile(path).find("</FPType>\r\n"), std::string::npos) << "CR LF line ends";

    // Each pass writes to the same path again. BUZJETS and HEAVY join LARGE above as IFR, while
    // the other three categories give VFR.
    for (const auto category : {AircraftCategory::LIGHT, AircraftCategory::HIGH_PERF,
                                AircraftCategory::ROTORCRAFT, AircraftCategory::BUZJETS,
                                AircraftCategory::HEAVY}) {
        ASSERT_TRUE(gf_writeFlightPlanFile(path, category, "EGLL", "KJFK"));
        const bool ifrCategory = category == AircraftCategory::BUZJETS ||
                                 category == AircraftCategory::HEAVY;
        // Index 3 is the fourth line, the one with FPType.
        EXPECT_EQ(readLines(path).at(3), ifrCategory ? "<FPType>IFR</FPType>" : "<FPType>VFR</FPType>")
            << static_cast<int>(category);
        // A writer that appended would leave 16 lines or more here instead of 8.
        EXPECT_EQ(readLines(path).size(), 8U) << "the file is replaced";
    }
}

TEST_F(FlightPlans, ARouteFromTheFeedCannotChangeTheFilesStructure)
{
    const auto path = flightPlanFolder / gf_flightPlanFileName(7);
    // Written unescaped, the origin would close its own element and open a Waypoint element, and
    // the destination would start an XML comment that swallows the rest of the file.
    const std::string origin = "EG</DepartureID><Waypoint>&x";
    const std::string destination = "\"K'J<!--";
    ASSERT_TRUE(gf_writeFlightPlanFile(path, AircraftCategory::HEAVY, origin, destination));
    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(path.c_str()));
    const auto plan = document.child("SimBase.Document").child("FlightPlan.FlightPlan");
    // The three children are FPType, DepartureID and DestinationID. pugixml resolves the entities
    // on loading, so the texts equal the originals only if the writer escaped them.
    EXPECT_EQ(std::distance(plan.children().begin(), plan.children().end()), 3);
    EXPECT_EQ(std::string(plan.child_value("DepartureID")), origin);
    EXPECT_EQ(std::string(plan.child_value("DestinationID")), destination);
}

TEST_F(FlightPlans, AFileThatCannotBeOpenedIsFalse)
{
    // The parent folder "missing" was not created, so the file cannot be opened; the writer
    // reports that by its result and does not create the folder.
    EXPECT_FALSE(gf_writeFlightPlanFile(flightPlanFolder / "missing" / "1.pln",
                                        AircraftCategory::LARGE, "EGLL", "KJFK"));
}

} // namespace
