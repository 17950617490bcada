#pragma once
// Driving the simulator stand-in that carries out the SimConnect calls (simconnect.h).
//
// The stand-in is one in-process simulator. Without MORVANE_SIMULATOR it is not running (every
// SimConnect_Open fails) until gf_simulatorStart; with MORVANE_SIMULATOR naming a scenario file
// (scenario.h) it starts from that file at its first use. Tests drive it in-process through the
// functions below, from any thread.
//
// Its clock counts simulator seconds from its start; one simulator second lasts secondMs
// milliseconds. While a flight runs it sends frames (frameRate a real second) and the
// SECOND-period data (once a simulator second).

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where an object is. Angles in degrees, altitude in feet above sea level, speeds in knots,
// vertical speed in feet per second.
struct AircraftPose {
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;
    double pitch = 0;
    double bank = 0;
    double heading = 0;
    bool onGround = true;
    double groundSpeed = 0;
    double verticalSpeed = 0;
    double airspeed = 0;
};

// A client event the object received, with the simulator event name it was mapped to.
struct ObjectEvent {
    std::string name;
    std::uint32_t data = 0;
    friend bool operator==(const ObjectEvent&, const ObjectEvent&) = default;
};

// One object of the simulated world, as it stands now.
struct SimulatedObject {
    std::uint32_t id = 0;
    std::uint32_t type = 2; // SIMCONNECT_SIMOBJECT_TYPE_AIRCRAFT
    std::string title;
    std::string model; // ATC MODEL
    std::string atcId; // ATC ID: the tail number of a created aircraft
    AircraftPose pose;
    // The AI controls, in percent.
    double spoilers = 0;
    double throttle1 = 0;
    double throttle2 = 0;
    double staticCgHeight = 7; // feet
    double staticPitch = 0;    // degrees
    std::int64_t lightStates = 0; // the LIGHT STATES mask (lightBits)
    bool gearDown = true;
    double flaps = 0; // percent of the handle
    bool enginesRunning = false;
    bool parkingBrake = false;
    std::vector<ObjectEvent> events; // the latest client events, oldest first
    std::string flightPlan;          // path of the last flight plan given
    bool released = false;           // AI control released
};

// The bits of the LIGHT STATES mask that the light events switch.
namespace lightBits {
inline constexpr std::int64_t nav = 0x1, beacon = 0x2, landing = 0x4, taxi = 0x8, strobe = 0x10,
                              logo = 0x100, cabin = 0x200;
} // namespace lightBits

// A change of the user aircraft; what is not given stays.
struct UserChange {
    std::optional<double> latitude, longitude, altitude, heading, groundSpeed;
    std::optional<bool> onGround;
    std::optional<std::string> title, model;
};

// What starts a step instead of the clock alone: a file that appears (a test's signal), or an AI
// object with that ATC id in the world. Both may be given: the first that holds starts it.
struct StepCondition {
    std::filesystem::path file;
    std::string tail;
};

// What happens at a simulator second of the run, or that many simulator seconds after its
// condition first held.
struct ScriptStep {
    double at = 0;
    std::optional<StepCondition> when;
    UserChange user;
    std::optional<bool> flightRunning;
    bool loadFlight = false;                // the "FlightLoaded" event
    std::optional<std::string> flightFile; // a flight file loaded (file-name record)
    bool stopSimulator = false;            // the simulator quits (as gf_simulatorStop)
    // What the simulator does by itself:
    std::optional<std::string> removeTail;  // removes the AI objects with this ATC id
    std::optional<SimulatedObject> place;   // places a foreign AI aircraft
    std::optional<int> refuseNext;          // refuses the next N creations
};

struct SimulatorSettings {
    std::string family = "2020"; // "2020" answers as "KittyHawk", "2024" as "SunRise"
    std::optional<std::string> applicationName; // replaces the family's name in the OPEN record
    std::array<std::uint32_t, 4> version{1, 37, 19, 0};
    int secondMs = 1000;
    double frameRate = 30;
    double groundAltitude = 0; // feet; the ground is flat
    AircraftPose user;
    std::string userTitle;
    std::string userModel;
    bool flightRunning = true;
    std::vector<std::string> refuseTitles;
    std::vector<ScriptStep> script;   // in the order of their times
    std::filesystem::path journal;    // JSON lines; empty: none
};

// A call the program made, with its arguments: the numbers in their order, the texts in theirs.
struct CallRecord {
    std::string name; // "SimConnect_AICreateNonATCAircraft" ...
    std::vector<double> numbers;
    std::vector<std::string> texts;
    std::int32_t result = 0;
    std::uint32_t packetId = 0; // 0 when the call was not sent
};

// Starts the simulator with a fresh world from the settings (a running one is stopped first): no
// calls recorded, no failures waiting.
void gf_simulatorStart(const SimulatorSettings& settings);
// Reads a scenario file (scenario.h) and starts from it; throws std::runtime_error on a bad file.
void gf_simulatorStartScenario(const std::filesystem::path& scenarioFile);
// Quits: the connection gets a QUIT record and fails every call after it; the world is gone.
void gf_simulatorStop();
bool gf_simulatorRunning();
// Simulator seconds since the start.
double gf_simulatorSeconds();

// The settings taken at the next SimConnect_Open.
void gf_simulatorSetFamily(std::string_view family);
void gf_simulatorSetApplicationName(std::string_view name);
void gf_simulatorSetVersion(const std::array<std::uint32_t, 4>& version);
// Takes effect at once; the simulator seconds already passed stay.
void gf_simulatorSetSecondMs(int secondMs);

// The world changes below need a running simulator (else std::logic_error).
// Starts or pauses the flight: the "Sim" event with data 1 or 0.
void gf_simulatorSetFlightRunning(bool running);
// A flight loaded: the "FlightLoaded" event.
void gf_simulatorLoadFlight();
// A flight file loaded: the file-name record under the "FlightLoaded" subscription.
void gf_simulatorLoadFlightFile(std::string_view fileName);
void gf_simulatorMoveUser(const AircraftPose& pose);
void gf_simulatorSetUserAircraft(std::string_view title, std::string_view model);
// Places another object (its id is ignored and assigned); "ObjectAdded" follows at once.
std::uint32_t gf_simulatorPlaceObject(const SimulatedObject& object);
// The simulator removes an object of its own accord; "ObjectRemoved" follows.
void gf_simulatorRemoveObject(std::uint32_t objectId);

// The next count calls of that name ("SimConnect_Open", "SimConnect_AIRemoveObject" ...) fail
// with E_FAIL and do nothing.
void gf_simulatorFailNext(std::string_view callName, int count);
// Creates of this container title are refused (EXCEPTION CREATE_OBJECT_FAILED).
void gf_simulatorRefuseTitle(std::string_view title);
// The next count creates are refused whatever their title.
void gf_simulatorRefuseNextCreates(int count);
// An EXCEPTION record for the connection.
void gf_simulatorDeliverException(std::uint32_t exception, std::uint32_t sendId = 0,
                                  std::uint32_t index = 0);

// Every object that has appeared, the user aircraft first; empty while not running.
std::vector<SimulatedObject> gf_simulatorObjects();
std::optional<SimulatedObject> gf_simulatorObject(std::uint32_t objectId);
// The calls made so far (except SimConnect_CallDispatch), oldest first; the latest 100000.
std::vector<CallRecord> gf_simulatorCalls();
