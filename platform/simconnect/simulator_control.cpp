/*
 * Gives tests a thread-safe way to steer and inspect the simulated world. Nearly every function
 * here builds a Control, which locks the one shared state and brings it up to the present, then
 * changes or copies that state through the gf_ functions of simulator.h. Changes to the world go
 * through running(), which throws when no simulator runs. The mutex isn't recursive, so a function
 * holding a Control must not call another one that makes its own.
 */
#include "platform/simconnect/simulator_control.h"

#include "platform/simconnect/scenario.h"
#include "platform/simconnect/simulator.h"

#include <mutex>
#include <stdexcept>

namespace {

// The simulator locked and brought up to now, for one control.
class Control {
public:
    Control() : state_(gf_simulatorState()), lock_(state_.mutex) { gf_advanceSimulator(state_); }
    SimulatorState& state() { return state_; }
    // The state of a running simulator; std::logic_error when it is not running.
    SimulatorState& running()
    {
        // Checked after the constructor has advanced the world, so a script step that has just
        // quit the simulator counts too.
        if (!state_.running)
            throw std::logic_error("the simulator is not running");
        return state_;
    }

private:
    // Declared before lock_ because members are initialised in this order and the lock takes its
    // mutex from state_.
    SimulatorState& state_;
    std::lock_guard<std::mutex> lock_;
};

} // namespace

void gf_simulatorStart(const SimulatorSettings& settings)
{
    Control control;
    gf_startWorld(control.state(), settings);
}

void gf_simulatorStartScenario(const std::filesystem::path& scenarioFile)
{
    // The scenario is read before any lock is taken, so a bad file throws while the current world
    // is still untouched.
    gf_simulatorStart(gf_readScenario(scenarioFile));
}

void gf_simulatorStop()
{
    Control control;
    gf_stopWorld(control.state());
}

bool gf_simulatorRunning()
{
    return Control().state().running;
}

double gf_simulatorSeconds()
{
    return gf_simulatorNow(Control().state());
}

void gf_simulatorSetFamily(std::string_view family)
{
    if (family != "2020" && family != "2024")
        throw std::invalid_argument("the family is \"2020\" or \"2024\"");
    // The temporary Control lives to the end of the full statement, so the assignment happens
    // under the lock.
    Control().running().settings.family = family;
}

void gf_simulatorSetApplicationName(std::string_view name)
{
    Control().running().settings.applicationName = std::string(name);
}

void gf_simulatorSetVersion(const std::array<std::uint32_t, 4>& version)
{
    Control().running().settings.version = version;
}

void gf_simulatorSetSecondMs(int secondMs)
{
    if (secondMs <= 0)
        throw std::invalid_argument("secondMs must be above 0");
    Control control;
    SimulatorState& state = control.running();
    // The old rate must price the time already passed, so this comes before secondMs changes. At
    // 10 s with secondMs 1000, switching to 500 keeps 10 and counts on twice as fast; without a
    // new anchor the clock would jump to 20.
    state.secondsAtAnchor = gf_simulatorNow(state);
    state.anchor = std::chrono::steady_clock::now();
    state.settings.secondMs = secondMs;
}

void gf_simulatorSetFlightRunning(bool running)
{
    Control control;
    gf_setFlightRunning(control.running(), running);
}

void gf_simulatorLoadFlight()
{
    Control control;
    gf_loadFlight(control.running(), std::nullopt);
}

void gf_simulatorLoadFlightFile(std::string_view fileName)
{
    Control control;
    gf_loadFlight(control.running(), fileName);
}

void gf_simulatorMoveUser(const AircraftPose& pose)
{
    Control control;
    gf_findObject(control.running(), SIMCONNECT_OBJECT_ID_USER)->pose = pose;
}

void gf_simulatorSetUserAircraft(std::string_view title, std::string_view model)
{
    Control control;
    SimulatedObject& user = *gf_findObject(control.running(), SIMCONNECT_OBJECT_ID_USER);
    user.title = title;
    user.model = model;
}

std::uint32_t gf_simulatorPlaceObject(const SimulatedObject& object)
{
    Control control;
    return gf_placeObject(control.running(), object);
}

void gf_simulatorRemoveObject(std::uint32_t objectId)
{
    Control control;
    gf_removeObject(control.running(), objectId);
}

void gf_simulatorFailNext(std::string_view callName, int count)
{
    Control control;
    // A new count replaces the one still waiting, it doesn't add to it; zero or less cancels it.
    if (count > 0)
        control.state().failures[std::string(callName)] = count;
    else
        control.state().failures.erase(std::string(callName));
}

void gf_simulatorRefuseTitle(std::string_view title)
{
    Control().running().settings.refuseTitles.emplace_back(title);
}

void gf_simulatorRefuseNextCreates(int count)
{
    Control().state().refuseNextCreates = count;
}

void gf_simulatorDeliverException(std::uint32_t exception, std::uint32_t sendId,
                                  std::uint32_t index)
{
    Control control;
    const auto& connection = control.state().connection;
    // gf_queueException would drop the record silently without a live connection, so the caller is
    // told here.
    if (!connection || !connection->alive)
        throw std::logic_error("the simulator has no connection");
    gf_queueException(control.state(), exception, sendId, index);
}

std::vector<SimulatedObject> gf_simulatorObjects()
{
    return Control().state().objects;
}

std::optional<SimulatedObject> gf_simulatorObject(std::uint32_t objectId)
{
    Control control;
    const SimulatedObject* object = gf_findObject(control.state(), objectId);
    // A copy, since the pointer is only good while the lock is held.
    return object ? std::optional(*object) : std::nullopt;
}

std::vector<CallRecord> gf_simulatorCalls()
{
    Control control;
    const auto& calls = control.state().calls;
    return {calls.begin(), calls.end()};
}
