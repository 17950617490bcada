// The start-up configuration in one process: a copy of the ready working folder (download
// server under server/, the airport directory under input/), temporary application-data folders
// with or without a fake simulator installation, and the headless window with the controls the
// configuration switches.

#include "startup/startup_config.h"

#include "foundation/errors.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/run_control.h"
#include "foundation/week_slots.h"
#include "foundation/window_state.h"
#include "platform/ui/headless_testing.h"
#include "refdata/airport_directory.h"
#include "refdata/dbase.h"
#include "settings/settings_keys.h"
#include "startup/downloads.h"
#include "tests/support/test_support.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::writeFile;
using ui::testing::gf_controlInfo;

// Compared in full with the exception's text, so a change to the number or the wording shows up
// here.
constexpr const char* noInstallPath =
    "150: No install path detected, type full path to your Community folder above, and press Enter";

// Every control whose state the configuration sets.
std::vector<const ParameterControl*> lf_switchedControls()
{
    // The window creates each of these controls, the fixture gives each a text and
    // ControlStatesFollowTheSettings checks the state of each, so a control that the configuration
    // starts to switch belongs in this list too.
    return {&CUSTOM_MAX_PARK,    &parking_percentage,
            &AUTO_RANGE,         &LATERAL_RANGE,
            &COLLISION_USER_AIR, &COLLISION_LIVE_PARKED_GND,
            &GUID_CHANGES,       &LEARN_SOFT,
            &BLOCK_CALLSIGN,     &AUTO_RANGE_ABOVE_HEIGHT,
            &MAX_LIVE,           &unblockButton,
            &CALLSIGN_2_OBJECTID, &ALL_INSTALL_PATH,
            &LIG_PRIORITIZE,     &MAX_FIT_FL,
            &SCAN_LIVERIES,      &LIG_AUTOMATIC,
            &MSFS_2020,          &CALLSIGN_OBJECTIDS,
            &SCAN_AIRPORTS,      &LIGHT_AIRCRAFT,
            &HELICOPTERS,        &HIGH_PERF_AIRCRAFT,
            &DESTINATION,        &AIRPORT_RANGE,
            &AIRPORT_HEIGHT,     &INITIAL_LOAD_ONLY,
            &PARK_SOFT,          &STRAIGHT_PBS_ONLY,
            &PARK_FAKE,          &WEEK,
            &flushStaticButton,  &NAV_LIGHTS_WHILE_PARKED,
            &MATCHING_DEPTH,     &COLLISION_USER_GND};
}

// A socket on 127.0.0.1 that never accepts: connections complete and nothing ever answers.
class SilentServer {
public:
    SilentServer() : socket_(socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        const auto* generic = reinterpret_cast<sockaddr*>(&address);
        // The order matters: the port is chosen by bind, connections complete from listen on, and
        // getsockname then overwrites address with the chosen port for the line below.
        if (bind(socket_, generic, length) != 0 || listen(socket_, 8) != 0 ||
            getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("the silent server cannot listen");
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() { close(socket_); }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    int socket_;
    int port_ = 0;
};

// Creates each switched control of its kind; the positions do not matter here.
class ConfigurationWindow : public ui::WindowHandler {
public:
    // A dynamic_cast to the wrong kind gives null, so the checks fall through to the last branch,
    // which makes an edit field of whatever is neither a checkbox nor a button.
    void onCreate() override
    {
        for (const ParameterControl* control : lf_switchedControls()) {
            if (const auto* checkbox = dynamic_cast<const CheckboxParameter*>(control))
                checkbox->createControl(10);
            else if (const auto* button = dynamic_cast<const CommandButton*>(control))
                button->createControl(10, 70);
            else
                control->createEdit(10, 50);
        }
    }
};

// The window lives on a thread of its own while the test thread runs gf_startUpConfiguration, so
// the configuration switches controls from outside the window's thread. Each test has its own
// folders, but settings, flags and database are globals that outlive it.
class StartUpConfiguration : public ::testing::Test {
protected:
    // Each test is the first start of a process: the database and the airport directory, read
    // once per process, are not read yet.
    StartUpConfiguration()
    {
        dbase = Dbase{};
        dbaseRead = false;
        airportDirectory = AirportDirectory{};
        // Set before the window thread starts, since that thread creates the window.
        setenv("MORVANE_UI", "headless", 1);
        testing_support::copyReadyWorkingFolder(folders_.work());
        fs::create_directories(paths::appDataFolder());
        gf_openLog();
        // Creates the window, runs its message loop and destroys it, all on the same thread.
        windowThread_ = std::thread([this] {
            if (!ui::gf_createMainWindow({"Morvane", 400, 20}, window_))
                return;
            ui::gf_runMessageLoop();
            ui::gf_destroyMainWindow();
        });
        // The texts below need controls that exist, and those are made on the other thread, so
        // this waits for the loop. It is an EXPECT because googletest's ASSERT macros cannot be
        // used in a constructor.
        EXPECT_TRUE(ui::testing::gf_waitUntilRunning());
        // Every field holds a text, so that emptying one shows.
        for (const ParameterControl* control : lf_switchedControls())
            ui::gf_setText(control->controlId, "7");
    }

    // The tests stand in for the exit worker when they make a start a restart.
    ~StartUpConfiguration() override
    {
        // A process-wide flag: left set, it would turn the first start of the next test into a
        // restart.
        restarting = false;
        // Ends the message loop so that the join can return. The join has to come before the
        // members are destroyed: the thread uses window_ until it ends, and destroying a
        // std::thread that is still joinable terminates the process.
        ui::gf_quit(0);
        windowThread_.join();
        gf_closeLog();
    }

    // A 2020 package folder found through the Store family's UserCfg.opt.
    fs::path installSimulator() const
    {
        // The name contains a space, which the quotes in UserCfg.opt hold together.
        const fs::path packages = folders_.root() / "MSFS Packages";
        fs::create_directories(packages / "Community");
        fs::create_directories(packages / "Official");
        const fs::path cfg = folders_.local() / "Packages" /
                             "Microsoft.FlightSimulator_8wekyb3d8bbwe" / "LocalCache" /
                             "UserCfg.opt";
        fs::create_directories(cfg.parent_path());
        writeFile(cfg, "[Graphics]\r\nInstalledPackagesPath \"" + packages.string() + "\"\r\n");
        return packages;
    }

    // The detection goes by the presence of the file, so any content will do.
    void installRealTraffic() const
    {
        fs::create_directories(folders_.roaming() / "InsideSystems");
        writeFile(folders_.roaming() / "InsideSystems" / "RealTraffic.jar", "jar");
    }

    // Writes a complete settings file, so entries from an earlier call in the same test do not
    // carry over. Values go in without escaping and must not contain characters that are special
    // in XML.
    static void writeSettings(const std::vector<std::pair<std::string, std::string>>& entries)
    {
        std::string xml = "<?xml version=\"1.0\"?>\n<parameters>\n"
                          "\t<parameter name=\"PROGRAM_VERSION\" value=\"10.8.2\" />\n";
        for (const auto& [name, value] : entries)
            xml += "\t<parameter name=\"" + name + "\" value=\"" + value + "\" />\n";
        writeFile(paths::settingsFile(), xml + "</parameters>\n");
    }

    // Gives an empty text for a missing file, a missing parameter and a parameter stored as empty
    // alike, because pugixml's null nodes and attributes read as empty. A comparison with ""
    // therefore does not tell these apart.
    static std::string storedValue(const std::string& key)
    {
        pugi::xml_document document;
        document.load_file(paths::settingsFile().c_str());
        const std::string query = "/parameters/parameter[@name='" + key + "']";
        return document.select_node(query.c_str()).node().attribute("value").value();
    }

    // Counts whole lines rather than asking whether one exists, so a test with several starts can
    // tell a step that ran once from one that ran again.
    static long logCount(const std::string& line)
    {
        const auto lines = testing_support::readLines("Log.txt");
        return std::count(lines.begin(), lines.end(), line);
    }

    static bool enabled(const ParameterControl& control)
    {
        return gf_controlInfo(control.controlId).value().enabled;
    }
    static std::string text(const ParameterControl& control)
    {
        return gf_controlInfo(control.controlId).value().text;
    }

    // Declared first and so destroyed last, after the window and its thread object.
    testing_support::ProgramFolders folders_;
    ConfigurationWindow window_;
    std::thread windowThread_;
};

TEST_F(StartUpConfiguration, FirstStartConfiguresTheRun)
{
    const fs::path packages = installSimulator();
    writeSettings({{"MAX_LIVE", "250"}, {"LATERAL_RANGE", "60"}, {"MAX_FIT", "47"}});
    // Differs from the 30 expected below, so the check proves that the configuration set it.
    parking_percentage.current = 77;
    ASSERT_NO_THROW(gf_startUpConfiguration());

    EXPECT_EQ(MSFS_INSTALL_PATH.get(), packages.string());
    EXPECT_EQ(storedValue("MSFS_INSTALL_PATH"), packages.string());
    EXPECT_EQ(ALL_INSTALL_PATH.get(), packages.string());
    EXPECT_EQ(text(ALL_INSTALL_PATH), packages.string());
    EXPECT_TRUE(enabled(ALL_INSTALL_PATH));
    // The common path mirrors the path of the active family in memory and in its field, but it is
    // not saved under its own name; the family's setting is what gets stored.
    EXPECT_EQ(storedValue("ALL_INSTALL_PATH"), "");
    EXPECT_EQ(PROGRAM_INSTALL_PATH.get(), folders_.work().string());
    EXPECT_EQ(logCount("PROGRAM_INSTALL_PATH=" + folders_.work().string()), 1);

    // The stored MAX_LIVE of 250 and LATERAL_RANGE of 60 are what these two variables must hold
    // after the start.
    EXPECT_EQ(configuredMaxLive, 250);
    EXPECT_EQ(manualLateralRange, 60);
    EXPECT_NE(currentSlot.load().weekday, 0);
    EXPECT_TRUE(dbaseRead);
    EXPECT_FALSE(dbase.ICAO_airlines.empty());
    // The unpacked database file is removed once it has been read into memory.
    EXPECT_FALSE(fs::exists(gf_dbaseFilePath()));
    EXPECT_TRUE(airportDirectory.loaded);
    EXPECT_FALSE(airportDirectory.airports.empty());

    EXPECT_EQ(parking_percentage.current, 30);
    EXPECT_FALSE(enabled(parking_percentage));
    EXPECT_EQ(text(parking_percentage), "");
    EXPECT_EQ(storedValue("parking_percentage"), "");
    // Matches the stored MAX_FIT of 47 if the number counts half-hour steps from 0.5: 0.5 + 47 x
    // 0.5 = 24.0. The 0 that gives 0.5 in ControlStatesFollowTheSettings fits the same rule.
    EXPECT_FLOAT_EQ(MAX_FIT_FL.current, 24.0F);
    EXPECT_FALSE(enabled(MAX_FIT_FL));
    EXPECT_EQ(text(MAX_FIT_FL), "");

    for (const fs::path& folder :
         {paths::outputErrors, paths::learnedThirdparty, paths::mySimaddon})
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
    EXPECT_FALSE(rtOnThisPc);
    EXPECT_EQ(logCount("RealTraffic not detected at this PC"), 1);
    EXPECT_EQ(logCount("===> Program Version file not found?"), 0);
}

// Shows where the start stops: the database has been read by then, while the airport directory and
// the RealTraffic detection have not had their turn.
TEST_F(StartUpConfiguration, WithoutAnInstallationTheStartUpStopsWithError150)
{
    try {
        // Caught by hand rather than with EXPECT_THROW because the text is checked as well.
        gf_startUpConfiguration();
        ADD_FAILURE() << "no exception";
    } catch (const vtm::UserErrorException& error) {
        EXPECT_STREQ(error.what(), noInstallPath);
    }
    EXPECT_TRUE(dbaseRead);
    EXPECT_EQ(MSFS_INSTALL_PATH.get(), "");
    EXPECT_EQ(storedValue("MSFS_INSTALL_PATH"), "");
    // The message asks the user to type a path into this field, so it has to be enabled although
    // the start failed.
    EXPECT_TRUE(enabled(ALL_INSTALL_PATH));
    EXPECT_EQ(text(ALL_INSTALL_PATH), "");
    EXPECT_EQ(logCount("No UserCfg.opt found?"), 1);
    // The steps after the install path did not run.
    EXPECT_EQ(logCount("RealTraffic not detected at this PC"), 0);
    EXPECT_FALSE(airportDirectory.loaded);
}

// A stored path is used as it stands, even when it no longer exists; a trailing Community
// folder is stripped and the stripped path saved.
TEST_F(StartUpConfiguration, StoredInstallPathIsUsedWithoutDetection)
{
    // An installation that could be found is present, so the stored path has to win over it, and
    // the last two checks make sure that the detection left no trace in the log.
    installSimulator();
    const std::string gone = (folders_.root() / "gone").string();
    writeSettings({{"MSFS_INSTALL_PATH", gone + "/Community"}});
    ASSERT_NO_THROW(gf_startUpConfiguration());
    EXPECT_EQ(MSFS_INSTALL_PATH.get(), gone);
    EXPECT_EQ(storedValue("MSFS_INSTALL_PATH"), gone);
    EXPECT_EQ(ALL_INSTALL_PATH.get(), gone);
    EXPECT_EQ(text(ALL_INSTALL_PATH), gone);
    EXPECT_EQ(logCount("No UserCfg.opt found?"), 0);
    EXPECT_EQ(logCount("UserCfg.opt: InstalledPackagesPath=" +
                       (folders_.root() / "MSFS Packages").string()),
              0);
}

TEST_F(StartUpConfiguration, RealTrafficOnThisPcIsDetectedAtEveryStart)
{
    installSimulator();
    ASSERT_NO_THROW(gf_startUpConfiguration());
    EXPECT_FALSE(rtOnThisPc);
    EXPECT_EQ(logCount("RealTraffic not detected at this PC"), 1);

    installRealTraffic();
    // Unlike the update checks, this detection is not skipped at a restart, so a RealTraffic
    // installed in the meantime is noticed.
    restarting = true;
    ASSERT_NO_THROW(gf_startUpConfiguration());
    EXPECT_TRUE(rtOnThisPc);
    EXPECT_EQ(logCount("RealTraffic detected at this PC"), 1);
    // The status text is shared with other threads and is read under its mutex.
    const std::lock_guard lock(windowState.statusMutex);
    EXPECT_EQ(windowState.message, "RealTraffic detected at this PC");
}

// The state the configuration leaves a control in.
bool lf_expectedEnabled(const ParameterControl* control, bool autoRange, bool msfs2020,
                        bool blocked)
{
    // This and the next case are opposites: the manual range can be edited while AUTO_RANGE is
    // off, and the height above which it applies while it is on.
    if (control == &LATERAL_RANGE)
        return !autoRange;
    if (control == &AUTO_RANGE_ABOVE_HEIGHT)
        return autoRange;
    if (control == &CALLSIGN_OBJECTIDS)
        return msfs2020;
    if (control == &unblockButton)
        return blocked;
    // Switched on later by the parts that use them.
    const std::set<const ParameterControl*> disabled{&LEARN_SOFT,         &CALLSIGN_2_OBJECTID,
                                                     &parking_percentage, &MAX_FIT_FL,
                                                     &DESTINATION,        &flushStaticButton};
    // Whatever is not named above has to be enabled, so a newly listed control is expected to be
    // enabled unless it gets a case of its own.
    return !disabled.contains(control);
}

// The states and values that follow from the settings, at a first start and at a restart.
TEST_F(StartUpConfiguration, ControlStatesFollowTheSettings)
{
    // The two rows flip the three settings that decide a state, so each control that depends on
    // one is seen both enabled and disabled.
    struct Case {
        bool autoRange;
        bool msfs2020;
        const char* blockCallsign;
        const char* maxFit;
        float maxFitHours;
    };
    // Both rows end with this folder by different ways: the 2020 row has no stored path and
    // detects it, the 2024 row takes it from MSFS_2024_INSTALL_PATH.
    const fs::path packages = installSimulator();
    for (const auto& [autoRange, msfs2020, blockCallsign, maxFit, maxFitHours] :
         {Case{true, true, "", "47", 24.0F}, Case{false, false, "N123AB", "0", 0.5F}}) {
        writeSettings({{"AUTO_RANGE", autoRange ? "true" : "false"},
                       {"MSFS_2020", msfs2020 ? "true" : "false"},
                       {"BLOCK_CALLSIGN", blockCallsign},
                       {"MAX_FIT", maxFit},
                       {"MSFS_2024_INSTALL_PATH", packages.string()}});
        const bool blocked = *blockCallsign != '\0';
        const auto expected = [&](const ParameterControl* control) {
            return lf_expectedEnabled(control, autoRange, msfs2020, blocked);
        };
        // Each control starts in the state opposite to the one the start must give it.
        for (const ParameterControl* control : lf_switchedControls())
            ui::gf_setEnabled(control->controlId, !expected(control));
        ASSERT_NO_THROW(gf_startUpConfiguration()) << autoRange;
        restarting = true; // the second start is a restart

        for (const ParameterControl* control : lf_switchedControls())
            EXPECT_EQ(enabled(*control), expected(control))
                << "control " << control->controlId << ", AUTO_RANGE " << autoRange;
        EXPECT_FLOAT_EQ(MAX_FIT_FL.current, maxFitHours) << maxFit;
        EXPECT_EQ(ALL_INSTALL_PATH.get(), packages.string());
        EXPECT_EQ(parking_percentage.current, 30);
    }
}

// A restart runs neither update check and does not read the database again; a start that is not
// a restart checks again.
TEST_F(StartUpConfiguration, RestartSkipsTheUpdateChecksAndTheDatabase)
{
    // The stored folder is never created; a stored path is taken as it stands, so the start does
    // not stop with error 150.
    writeSettings({{"MSFS_2020", "false"},
                   {"MSFS_2024_INSTALL_PATH", (folders_.root() / "msfs").string()}});
    ASSERT_NO_THROW(gf_startUpConfiguration());
    EXPECT_EQ(logCount("mysimaddon has been updated to version 1.0.0"), 1);
    EXPECT_EQ(storedValue("MYSIMADDON24_VERSION"), "1.0.0");
    ASSERT_FALSE(fs::is_empty(paths::mySimaddon));

    const fs::path downloads = folders_.work() / "server" / "downloads";
    // Takes away what the two checks and the database read would fetch, so that an attempt by one
    // of them would leave its warning in the log.
    fs::remove_all(downloads / "release");
    fs::remove_all(downloads / "mysimaddon24");
    fs::remove(downloads / "dbase.zip");
    // The restart has to make this folder again and leave it empty, which shows that the folders
    // are prepared at each start while the pack is not fetched.
    fs::remove_all(paths::mySimaddon);
    restarting = true;
    ASSERT_NO_THROW(gf_startUpConfiguration());
    EXPECT_EQ(logCount("===> Program Version file not found?"), 0);
    EXPECT_EQ(logCount("===> No mysimaddon version info found at the MRVN server?"), 0);
    EXPECT_EQ(logCount("===> downloading dbase failed?"), 0);
    EXPECT_TRUE(fs::is_directory(paths::mySimaddon));
    EXPECT_TRUE(fs::is_empty(paths::mySimaddon));

    // Now both checks run and report the missing files. The database warning stays away even so,
    // because dbaseRead is still set: that flag, and not the kind of start, is what spares the
    // second read.
    restarting = false;
    ASSERT_NO_THROW(gf_startUpConfiguration());
    EXPECT_EQ(logCount("===> Program Version file not found?"), 1);
    EXPECT_EQ(logCount("===> No mysimaddon version info found at the MRVN server?"), 1);
    EXPECT_EQ(logCount("===> downloading dbase failed?"), 0);
}

// The failure ends the start before the airport directory is loaded and leaves dbaseRead false.
// The next start therefore reads the database although it is a restart.
TEST_F(StartUpConfiguration, FailedDatabaseReadIsTriedAgainAtTheNextStart)
{
    installSimulator();
    const fs::path archive = folders_.work() / "server" / "downloads" / "dbase.zip";
    const fs::path kept = folders_.root() / "dbase.zip";
    // Moves the archive out of the served folder, so the download finds nothing; it is moved back
    // for the second start.
    fs::rename(archive, kept);
    EXPECT_THROW(gf_startUpConfiguration(), vtm::SysErrorException);
    EXPECT_FALSE(dbaseRead);
    EXPECT_FALSE(airportDirectory.loaded);

    fs::rename(kept, archive);
    restarting = true;
    ASSERT_NO_THROW(gf_startUpConfiguration());
    EXPECT_TRUE(dbaseRead);
    EXPECT_FALSE(dbase.ICAO_airlines.empty());
}

// EGLL.xml exists on both sides, and the file from the 2024 folder replaces the one already there.
// Files in subfolders keep their relative path, and the emptied 2024 tree is removed.
TEST_F(StartUpConfiguration, OlderLearnedFilesMoveIntoLearned)
{
    installSimulator();
    fs::create_directories(paths::learnedStock);
    writeFile(paths::learnedStock / "EGLL.xml", "learned");
    fs::create_directories(paths::learned2024Stock);
    writeFile(paths::learned2024Stock / "EGLL.xml", "learned 2024");
    fs::create_directories(paths::learned2024Thirdparty / "Publisher");
    writeFile(paths::learned2024Thirdparty / "Publisher" / "LFPG.xml", "thirdparty");
    ASSERT_NO_THROW(gf_startUpConfiguration());
    EXPECT_EQ(readFile(paths::learnedStock / "EGLL.xml"), "learned 2024");
    EXPECT_EQ(readFile(paths::learnedThirdparty / "Publisher" / "LFPG.xml"), "thirdparty");
    EXPECT_FALSE(fs::exists(paths::learned2024));
}

// A folder cannot be created where a plain file has its name. The filesystem error reaches the
// caller unchanged, and it comes before the database is read.
TEST_F(StartUpConfiguration, PlainFileInPlaceOfAPackFolderFails)
{
    installSimulator();
    fs::create_directories(paths::airports);
    writeFile(paths::mySimaddon, "not a folder");
    EXPECT_THROW(gf_startUpConfiguration(), fs::filesystem_error);
    EXPECT_FALSE(dbaseRead);
}

// An exit requested while the update check waits on a silent server ends the configuration
// after that check: the stalled download ends within about a second and nothing after it runs.
TEST_F(StartUpConfiguration, AnExitDuringTheUpdateCheckEndsItAfterTheCheck)
{
    using namespace std::chrono_literals;
    installSimulator();
    const SilentServer silent;
    // The variable takes precedence over the server/ folder in the working copy, so the update
    // check meets the silent server.
    const testing_support::ScopedEnvironment base("MORVANE_DOWNLOAD_BASE", silent.base());
    // On a thread of its own, because this one has to raise the exit request while the
    // configuration waits.
    std::thread configuration([] { EXPECT_NO_THROW(gf_startUpConfiguration()); });
    // This log line shows that the settings have been read. The pause after it gives the update
    // check time to connect and get stuck before the exit is requested.
    ASSERT_TRUE(testing_support::waitFor([] { return logCount("LATERAL_RANGE=40") == 1; }));
    std::this_thread::sleep_for(300ms);
    const auto requested = std::chrono::steady_clock::now();
    exitRequested = true;
    configuration.join();
    // Measured from the request, not from the start, so the time taken by the earlier steps does
    // not count.
    EXPECT_LT(std::chrono::steady_clock::now() - requested, 2500ms);
    // Process-wide, so it is cleared for the tests that follow, after the configuration thread has
    // ended.
    exitRequested = false;
    // The cut-off check is logged like a missing version file. The missing database warning
    // together with dbaseRead still false shows that the start returned before the database step,
    // and the thread expects no exception from it.
    EXPECT_EQ(logCount("===> Program Version file not found?"), 1);
    EXPECT_EQ(logCount("===> downloading dbase failed?"), 0);
    EXPECT_FALSE(dbaseRead);
}

} // namespace
