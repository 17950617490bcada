/*
 * Defines the program's fixed paths as constants and looks up the two per-user paths on demand.
 * Many constants are joined from others, and within one source file they are built from top to
 * bottom, so a parent has to stand above its children. Between source files that order is not
 * fixed, so static initialisers elsewhere cannot rely on these constants. Nothing here creates a
 * folder or a file.
 */
#include "foundation/folders.h"

#include "platform/system/shell_folders.h"

namespace paths {

const path airports{"airports"};
const path mySimaddon = airports / "my_simaddon";
const path myThirdparty = airports / "my_thirdparty";
const path learned = airports / "learned";
// Needs learned to be built already; the result is airports/learned/stock.
const path learnedStock = learned / "stock";
const path learnedSimaddon = learned / "simaddon";
const path learnedThirdparty = learned / "thirdparty";
const path learned2024 = airports / "learned2024";
const path learned2024Stock = learned2024 / "stock";
const path learned2024Simaddon = learned2024 / "simaddon";
const path learned2024Thirdparty = learned2024 / "thirdparty";
const path mySimaddon2024 = airports / "my_simaddon2024";
const path myThirdparty2024 = airports / "my_thirdparty2024";
const path myParkAirports = airports / "my_park_airports.txt";
const path scanWrittenFiles = airports / "my_thirdparty_scanned.txt";

const path input{"input"};
const path myRegcodes = input / "my_regcodes";
const path airportsMsfsName{"airports_msfs.xml"};

const path output{"output"};
// Parents of the reports below: moving one of these two moves each report joined to it, for
// example Fixes.txt in output/errors.
const path outputInfo = output / "info";
const path outputErrors = output / "errors";
const path liveriesScanned = output / "LiveriesScanned.xml";
const path airportsScanLog = outputInfo / "AirportsScanLog.txt";
const path aircraftCfgWithNoFltsimSection = outputInfo / "AircraftCfgWithNoFltsimSection.txt";
const path airlineModelConversions = outputInfo / "AirlineModelConversions.txt";
const path liveriesSkippedOnPriority = outputInfo / "LiveriesSkippedOnPriority.txt";
const path inlineRegcodes = outputErrors / "InlineRegcodes.txt";
const path invalidAirlineCodes = outputErrors / "InvalidAirlineCodes.txt";
const path invalidAircraftCodes = outputErrors / "InvalidAircraftCodes.txt";
const path fixes = outputErrors / "Fixes.txt";
const path invalidAircraftCfgFiles = outputErrors / "InvalidAircraftCfgFiles.txt";
const path incompleteFltsimSections = outputErrors / "IncompleFltsimSections.txt";

const path callsign2ObjectId{"Callsign2ObjectId.txt"};
const path tblo{"TBLO"};
const path fsBase{"fs-base"};
const path docs{"docs"};
const path versionJson{"version.json"};
const path installNewVersion{"install_new_version.exe"};

const path community{"Community"};
const path official{"Official"};
const path official2024{"Official2024"};
const path insideSystems{"InsideSystems"};

const path& appDataFolder()
{
    // The first call does the lookup, and threads that arrive meanwhile wait for it, so the
    // returned reference can be shared without a lock.
    static const path folder = gf_shellFolder(CSIDL_APPDATA) / "Morvane";
    return folder;
}

const path& settingsFile()
{
    // Calling appDataFolder here makes sure that the folder is known first, whichever function a
    // caller uses first.
    static const path file = appDataFolder() / "parameters.xml";
    return file;
}

} // namespace paths

// Keeps no result here, unlike appDataFolder, which holds on to its first answer.
std::filesystem::path gf_shellFolder(int csidl) { return gf_platformShellFolder(csidl); }
