#pragma once
// The stand-in simulator's scenario file, named by MORVANE_SIMULATOR in a run of the program:
//
// {
//   "family": "2020",                 "2020" (OPEN as "KittyHawk") or "2024" ("SunRise")
//   "version": [1, 37, 19, 0],        the application version of the OPEN record
//   "secondMs": 1000,                 milliseconds of one simulator second
//   "frameRate": 30,                  frames a second, the frame rate of the Frame events
//   "groundAltitude": -11,            feet; the ground is flat
//   "user": {"lat": 52.3086, "lon": 4.7639, "altitude": -11, "heading": 240, "onGround": true,
//            "groundSpeed": 0, "title": "Airbus A320 Neo Asobo", "model": "A20N"},
//   "flightRunning": true,            whether a flight runs at the start
//   "refuseTitles": [],               container titles whose creation is refused
//   "script": [{"at": 600, "user": {"lat": 52.31, "lon": 4.76}},
//              {"at": 900, "flightRunning": false},
//              {"at": 950, "loadFlight": true}, {"at": 990, "flightFile": "flights/a.FLT"},
//              {"at": 960, "refuseNext": 2},
//              {"at": 970, "placeAircraft": {"title": "Foreign AI", "tail": "N123",
//                                            "lat": 52.30, "lon": 4.77, "onGround": true}},
//              {"when": {"tail": "KLM1234"}, "at": 20, "removeObject": "KLM1234"},
//              {"when": {"file": "pause.signal"}, "flightRunning": false}],
//   "journal": "simulator-journal.jsonl"   JSON lines, relative to the scenario's folder
// }
//
// A step runs at its simulator second "at", or, with "when", "at" seconds (default 0) after its
// condition first held: a file that appeared (relative to the scenario's folder; a test's
// signal) or an AI object with that tail number. Every key may be left out (the defaults of
// SimulatorSettings); an unknown key is a fault.

#include "platform/simconnect/simulator_control.h"

#include <filesystem>
#include <string>

// Throws std::runtime_error naming the file and what is wrong with it.
SimulatorSettings gf_readScenario(const std::filesystem::path& file);
// Applies what the change gives to the user aircraft's pose, title and model.
void gf_applyUserChange(const UserChange& change, AircraftPose& pose, std::string& title,
                        std::string& model);
