#pragma once
// The program's folders and files.
// Paths are relative to the working folder unless they say otherwise.

#include <filesystem>
#include <string>

namespace paths {

using std::filesystem::path;

extern const path airports;
extern const path mySimaddon;
extern const path myThirdparty;
extern const path learned;
extern const path learnedStock;
extern const path learnedSimaddon;
extern const path learnedThirdparty;
extern const path learned2024;
extern const path learned2024Stock;
extern const path learned2024Simaddon;
extern const path learned2024Thirdparty;
extern const path mySimaddon2024;
extern const path myThirdparty2024;
extern const path myParkAirports;
// The files the add-on airport scan wrote into myThirdparty, with their digests.
extern const path scanWrittenFiles;

extern const path input;
extern const path myRegcodes;
extern const path airportsMsfsName; // a file name inside input

extern const path output;
extern const path outputInfo;
extern const path outputErrors;
extern const path liveriesScanned;
extern const path airportsScanLog;
extern const path aircraftCfgWithNoFltsimSection;
extern const path airlineModelConversions;
extern const path liveriesSkippedOnPriority;
extern const path inlineRegcodes;
extern const path invalidAirlineCodes;
extern const path invalidAircraftCodes;
extern const path fixes;
extern const path invalidAircraftCfgFiles;
extern const path incompleteFltsimSections;

extern const path callsign2ObjectId;
extern const path tblo;
extern const path fsBase;
extern const path docs;
extern const path versionJson;
extern const path installNewVersion;

// Single names, joined by their users to the simulator's package folder or the roaming folder.
extern const path community;
extern const path official;
extern const path official2024;
extern const path insideSystems;

// Absolute: the folder "Morvane" in the roaming application-data folder and the settings file.
// Looked up once, at the first call: a later change of the user's folders is not noticed.
const path& appDataFolder();
const path& settingsFile();

} // namespace paths

// The current path of a shell folder (CSIDL_APPDATA, CSIDL_LOCAL_APPDATA), empty on failure.
std::filesystem::path gf_shellFolder(int csidl);
