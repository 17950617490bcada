// The real executable scanning the AI liveries of the fake installation's Community folder at
// its first start, and building its catalogue from the saved scan at the next.

#include "tests/support/child_process.h"
#include "tests/support/test_support.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::ChildProcess;
using testing_support::ProgramFolders;
using testing_support::readFile;
using testing_support::waitFor;

// Both starts of the test share one set of folders, so the settings and the saved scan of the
// first are what the second finds.
class LiveryScanStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("MORVANE_UI", "headless", 1);
        unsetenv("MORVANE_SIMULATOR");
        unsetenv("MORVANE_DOWNLOAD_BASE");
        testing_support::copyReadyWorkingFolder(folders.work());
        packages = testing_support::installFakeSimulator(folders);
    }

    std::string log() const { return readFile(folders.work() / "Log.txt"); }

    // Starts the program and closes it once the start-up waits for the (absent) simulator.
    void runUntilItWaitsForTheSimulator()
    {
        ChildProcess program(MORVANE_EXECUTABLE, folders.work());
        // A log left by an earlier run would already hold this text and end the wait at once, so
        // the caller must move it away first. A failure here leaves this helper but not the test
        // that called it.
        ASSERT_TRUE(waitFor([&] { return log().find("Waiting for MSFS 2020 ...") !=
                                         std::string::npos; },
                            30s))
            << log();
        program.signal(SIGTERM);
        EXPECT_EQ(program.waitForExit(20s), 0);
    }

    std::string storedValue(const char* key) const
    {
        // A missing file, entry or attribute gives an empty string, because pugixml's null nodes
        // can be queried. The key goes into the XPath unescaped and must hold no apostrophe.
        pugi::xml_document document;
        document.load_file((folders.roaming() / "Morvane" / "parameters.xml").c_str());
        return document
            .select_node(("/parameters/parameter[@name='" + std::string(key) + "']").c_str())
            .node()
            .attribute("value")
            .value();
    }

    ProgramFolders folders;
    fs::path packages;
};

TEST_F(LiveryScanStart, TheFirstStartScansAndTheNextReadsTheSavedScan)
{
    runUntilItWaitsForTheSimulator();
    const std::string first = log();
    const std::string package = (packages / "Community" / "fsltl-traffic-base").string();
    // The log ends its lines with CR LF; the breaks around some texts require them to be whole
    // lines.
    for (const std::string& line : std::vector<std::string>{
             "liveries scan automatic starts", "Automatic scan found: \"" + package + "\"",
          "8 liveries found in " + package, "\r\nNo errors\r\n",
          "8 liveries in output/LiveriesScanned.xml", "\r\nProcessing scanned liveries\r\n",
          "Category Rotorcraft: 1 pax liverie\r\n  EC35\r\n", "SCAN_LIVERIES=false"})
        EXPECT_NE(first.find(line), std::string::npos) << line << first;
    // The search is case-sensitive, so the expected "No errors" does not match.
    EXPECT_EQ(first.find("Error"), std::string::npos) << first;
    // The first start has switched its own scan off in the file, which is what sends the next
    // start to the saved scan.
    EXPECT_EQ(storedValue("SCAN_LIVERIES"), "false");
    EXPECT_EQ(storedValue("HELICOPTERS"), "true") << "every category has a livery";
    pugi::xml_document saved;
    ASSERT_TRUE(saved.load_file((folders.work() / "output" / "LiveriesScanned.xml").c_str()));
    // The entries in the file are counted as well, so the 8 does not rest on the log alone.
    EXPECT_EQ(saved.select_nodes("/liveries/liv").size(), 8u);

    // The next start writes a log of its own.
    fs::rename(folders.work() / "Log.txt", folders.work() / "first-start.txt");
    runUntilItWaitsForTheSimulator();
    const std::string next = log();
    EXPECT_NE(next.find("No scan done, 8 liveries read from output/LiveriesScanned.xml"),
              std::string::npos)
        << next;
    // The packages are still installed, so a repeated scan would find them again and log this
    // text.
    EXPECT_EQ(next.find("Automatic scan found"), std::string::npos);
}

} // namespace
