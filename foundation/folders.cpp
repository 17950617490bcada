#include "foundation/folders.h"

#include "platform/system/shell_folders.h"

namespace paths {

const path airports{"airports"};
const path mySimaddon = airports / "my_simaddon";
const path myThirdparty = airports / "my_thirdparty";
const path learned = airports / "learned";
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

const path input{"input"};
const path myRegcodes = input / "my_regcodes";
const path airportsMsfsName{"airports_msfs.xml"};

const path output{"output"};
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
    static const path folder = gf_shellFolder(CSIDL_APPDATA) / "Morvane";
    return folder;
}

const path& settingsFile()
{
    static const path file = appDataFolder() / "parameters.xml";
    return file;
}

} // namespace paths

std::filesystem::path gf_shellFolder(int csidl) { return gf_platformShellFolder(csidl); }

//                                                      LIGHT BUZJETS LARGE HEAVY HIGH_PERF ROTOR
const std::array<int32_t, categoryCount> categoryFlareTicks{250, 300, 400, 450, 150, 100};
const std::array<int32_t, categoryCount> categoryTouchdownTicks{250, 300, 350, 450, 150, 100};
const std::array<int32_t, categoryCount> categoryRotationTicks{100, 200, 200, 250, 100, 100};
const std::array<int32_t, categoryCount> categoryClimbPitchTicks{200, 250, 300, 400, 200, 100};
const std::array<double, categoryCount> categoryRotationPitch{-9, -8, -6, -5, -6, -20};
const std::array<double, categoryCount> categoryClimbPitch{-15, -18, -16.5, -12.5, -20, -30};

const std::unordered_map<std::string, std::string> defaultAircraftTypes{
    {"Asobo_FlightDesignCT", "FDCT"},
    {"Asobo_Longitude", "C700"},
    {"Asobo_VL3", "VL3"},
    {"Asobo_Savage_Cub", "SAVG"},
    {"Asobo_Savage_ShockUltra", "SAVG"},
    {"Asobo_XCub", "CC19"},
    {"Asobo_Pitts", "PTS2"},
    {"Asobo_SR22", "SR22"},
    {"Asobo_Icon", "A5"},
    {"Asobo_TBM930", "TBM9"},
    {"Asobo_KingAir350", "B350"},
    {"Asobo_E330", "E300"},
    {"Asobo_DV20", "DV20"},
    {"Asobo_DR400", "DR40"},
    {"Asobo_DA62", "DA62"},
    {"Asobo_DA40_TDI", "DA40"},
    {"Asobo_DA40_NG", "DA40"},
    {"Asobo_Cap10C", "CP10"},
    {"Asobo_CJ4", "C25C"},
    {"Asobo_C152", "C152"},
    {"Asobo_C152_Aerobat", "C152"},
    {"Asobo_C172sp_AS1000", "C172"},
    {"Asobo_C172sp_classic", "C172"},
    {"Asobo_Bonanza_G36", "BE36"},
    {"Asobo_Baron_G58", "B58T"},
    {"Asobo_B747_8i", "B748"},
    {"Asobo_B787_10", "B78X"},
    {"Asobo_208B_GRAND_CARAVAN_EX", "C208"},
    {"Asobo_A320_NEO", "A20N"},
    {"FlyByWire_A320_NEO", "A20N"},
};
