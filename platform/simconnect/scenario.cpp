/*
 * Turns a scenario's JSON text into a SimulatorSettings value and checks it on the way.
 * gf_readScenario opens and parses the file, lf_settings reads the top object, and the other
 * helpers read the nested user, script step, condition and aircraft objects. Each object is
 * checked against its list of allowed keys before it is read, so a misspelt key stops the reading
 * instead of being ignored. Faults travel up as exceptions, and gf_readScenario puts the file's
 * name in front of them. The scenario's folder is handed down so that condition files and the
 * journal resolve against it.
 */
#include "platform/simconnect/scenario.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

using nlohmann::json;

// The type is tested before the keys because the callers go on to use at and value, which throw a
// less telling error on anything but an object. A new key must be added to the caller's list as
// well as read there, or files that use it are rejected.
void lf_onlyKeys(const json& object, std::string_view where,
                 std::initializer_list<std::string_view> keys)
{
    if (!object.is_object())
        throw std::runtime_error(std::string(where) + " must be an object");
    for (const auto& [key, value] : object.items()) {
        bool known = false;
        for (const auto name : keys)
            known = known || key == name;
        if (!known)
            throw std::runtime_error("unknown key \"" + key + "\" in " + std::string(where));
    }
}

// A missing key leaves the target empty, which keeps "not given" apart from a given 0 or false. A
// key that is present but has the wrong type throws.
template <class Value>
void lf_take(const json& object, const char* key, std::optional<Value>& target)
{
    if (object.contains(key))
        target = object.at(key).get<Value>();
}

// Nothing gets a default here: {"lat": 52.31, "lon": 4.76} fills two fields, and
// gf_applyUserChange then keeps the other six as they were.
UserChange lf_userChange(const json& user)
{
    lf_onlyKeys(user, "user",
                {"lat", "lon", "altitude", "heading", "onGround", "groundSpeed", "title", "model"});
    UserChange change;
    lf_take(user, "lat", change.latitude);
    lf_take(user, "lon", change.longitude);
    lf_take(user, "altitude", change.altitude);
    lf_take(user, "heading", change.heading);
    lf_take(user, "groundSpeed", change.groundSpeed);
    lf_take(user, "onGround", change.onGround);
    lf_take(user, "title", change.title);
    lf_take(user, "model", change.model);
    return change;
}

SimulatedObject lf_placedAircraft(const json& aircraft)
{
    lf_onlyKeys(aircraft, "placeAircraft",
                {"title", "tail", "model", "lat", "lon", "altitude", "heading", "onGround"});
    SimulatedObject object;
    object.title = aircraft.value("title", "");
    object.atcId = aircraft.value("tail", "");
    object.model = aircraft.value("model", "");
    // The position has no sensible default, so at throws when lat or lon is missing, while the
    // keys read with value may be left out.
    object.pose.latitude = aircraft.at("lat").get<double>();
    object.pose.longitude = aircraft.at("lon").get<double>();
    object.pose.altitude = aircraft.value("altitude", 0.0);
    object.pose.heading = aircraft.value("heading", 0.0);
    object.pose.onGround = aircraft.value("onGround", true);
    // The gear follows the ground state, since the scenario has no key for it: down on the ground,
    // up in the air.
    object.gearDown = object.pose.onGround;
    return object;
}

StepCondition lf_condition(const json& when, const std::filesystem::path& folder)
{
    lf_onlyKeys(when, "when", {"file", "tail"});
    StepCondition condition;
    if (when.contains("file")) {
        const std::filesystem::path file = when.at("file").get<std::string>();
        condition.file = file.is_absolute() ? file : folder / file;
    }
    condition.tail = when.value("tail", "");
    if (condition.file.empty() && condition.tail.empty())
        throw std::runtime_error("when needs a file or a tail");
    return condition;
}

ScriptStep lf_scriptStep(const json& entry, const std::filesystem::path& folder)
{
    lf_onlyKeys(entry, "a script step",
                {"at", "when", "user", "flightRunning", "loadFlight", "flightFile",
                 "stopSimulator", "removeObject", "placeAircraft", "refuseNext"});
    ScriptStep step;
    // The condition is read before "at" because it decides whether "at" may be missing: with a
    // condition it defaults to 0, without one its absence throws.
    if (entry.contains("when"))
        step.when = lf_condition(entry.at("when"), folder);
    // A step with a condition counts its seconds from when the condition held.
    step.at = step.when ? entry.value("at", 0.0) : entry.at("at").get<double>();
    if (entry.contains("user"))
        step.user = lf_userChange(entry.at("user"));
    lf_take(entry, "flightRunning", step.flightRunning);
    step.loadFlight = entry.value("loadFlight", false);
    lf_take(entry, "flightFile", step.flightFile);
    step.stopSimulator = entry.value("stopSimulator", false);
    lf_take(entry, "removeObject", step.removeTail);
    if (entry.contains("placeAircraft"))
        step.place = lf_placedAircraft(entry.at("placeAircraft"));
    lf_take(entry, "refuseNext", step.refuseNext);
    return step;
}

SimulatorSettings lf_settings(const json& scenario, const std::filesystem::path& folder)
{
    lf_onlyKeys(scenario, "the scenario",
                {"family", "version", "secondMs", "frameRate", "groundAltitude", "user",
                 "flightRunning", "refuseTitles", "script", "journal"});
    SimulatorSettings settings;
    if (scenario.contains("family")) {
        const json& family = scenario.at("family");
        // Both 2020 and "2020" are accepted and end up as the same text, so the check below
        // compares strings alone.
        settings.family = family.is_number() ? std::to_string(family.get<int>())
                                             : family.get<std::string>();
    }
    if (settings.family != "2020" && settings.family != "2024")
        throw std::runtime_error("family must be \"2020\" or \"2024\"");
    settings.version = scenario.value("version", settings.version);
    settings.secondMs = scenario.value("secondMs", settings.secondMs);
    settings.frameRate = scenario.value("frameRate", settings.frameRate);
    if (settings.secondMs <= 0 || !(settings.frameRate > 0))
        throw std::runtime_error("secondMs and frameRate must be above 0");
    settings.groundAltitude = scenario.value("groundAltitude", settings.groundAltitude);
    if (scenario.contains("user")) {
        // The change is laid over the defaults already in settings, so a partial user object keeps
        // the default for each key it leaves out.
        gf_applyUserChange(lf_userChange(scenario.at("user")), settings.user, settings.userTitle,
                           settings.userModel);
    }
    settings.flightRunning = scenario.value("flightRunning", settings.flightRunning);
    settings.refuseTitles = scenario.value("refuseTitles", settings.refuseTitles);
    const json script = scenario.value("script", json::array());
    if (!script.is_array())
        throw std::runtime_error("script must be a list");
    // Steps keep the order of the file; they are not sorted by their seconds here.
    for (const auto& entry : script)
        settings.script.push_back(lf_scriptStep(entry, folder));
    if (scenario.contains("journal")) {
        const std::filesystem::path journal = scenario.at("journal").get<std::string>();
        settings.journal = journal.is_absolute() ? journal : folder / journal;
    }
    return settings;
}

} // namespace

// Each absent field is assigned its own current value and so stays the same. Pitch, bank and
// airspeed are not part of a change, so a new ground speed leaves pose.airspeed alone.
void gf_applyUserChange(const UserChange& change, AircraftPose& pose, std::string& title,
                        std::string& model)
{
    pose.latitude = change.latitude.value_or(pose.latitude);
    pose.longitude = change.longitude.value_or(pose.longitude);
    pose.altitude = change.altitude.value_or(pose.altitude);
    pose.heading = change.heading.value_or(pose.heading);
    pose.groundSpeed = change.groundSpeed.value_or(pose.groundSpeed);
    pose.onGround = change.onGround.value_or(pose.onGround);
    title = change.title.value_or(title);
    model = change.model.value_or(model);
}

SimulatorSettings gf_readScenario(const std::filesystem::path& file)
{
    std::ifstream input(file);
    // Tested outside the try block, so that this message, which already names the file, is not
    // wrapped a second time.
    if (!input)
        throw std::runtime_error("cannot read the scenario " + file.string());
    try {
        // Parse errors and wrong value types from the JSON library derive from std::exception, so
        // they get the same prefix as the faults found by the helpers.
        return lf_settings(json::parse(input), file.parent_path());
    } catch (const std::exception& error) {
        throw std::runtime_error("scenario " + file.string() + ": " + error.what());
    }
}
