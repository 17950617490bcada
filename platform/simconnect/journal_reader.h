#pragma once
// Reading the stand-in simulator's journal back (scenario.h names it): per object its title, tail
// number, when it was created and removed, its track from the snapshots, and the calls that
// concern it. For tests, the demo and the journal_reader tool; the program never reads it.
//
// Threads: none of its own; a journal is read whole by the caller.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One object as a snapshot saw it. Angles in degrees, altitude in feet, speeds in knots and
// vertical speed in feet per second, flaps, throttle and spoilers in percent.
struct JournalPose {
    double t = 0;    // simulator seconds
    double wall = 0; // seconds since 1970
    double latitude = 0, longitude = 0, altitude = 0;
    double heading = 0, pitch = 0, bank = 0;
    double groundSpeed = 0, verticalSpeed = 0;
    bool onGround = false;
    bool gearDown = false;
    double flaps = 0;
    // The lights on: "nav", "beacon", "landing", "taxi", "strobe", "logo", "cabin".
    std::vector<std::string> lights;
    double throttle1 = 0, throttle2 = 0, spoilers = 0;
    bool brakes = false;
    bool engines = false;
};

// One simulator object from its appearance to its removal.
struct JournalObject {
    std::uint32_t id = 0;
    std::string title;
    std::string tail;
    bool placed = false; // put there by the simulator's script, not created by the program
    std::optional<double> createdAt, createdWall;
    std::optional<double> removedAt, removedWall; // also when the simulator stopped
    std::vector<JournalPose> track;
    // The journal lines of the program's calls on it: "event", "plan", "release", "controls",
    // "remove".
    std::vector<nlohmann::json> calls;
};

struct Journal {
    std::vector<JournalObject> objects; // in the order they appeared
    std::vector<JournalPose> user;      // the user aircraft at every snapshot
    std::vector<nlohmann::json> creates; // the program's "create" calls, refused ones included
    std::vector<nlohmann::json> refused; // the refused creations

    // The first object with that tail number, or null.
    const JournalObject* byTail(std::string_view tail) const;
};

// Throws std::runtime_error naming the file and the line when a line is no JSON object; lines of
// kinds it does not know are passed over. A last line without its line end is one the simulator
// is still writing: it is left for the next reading.
Journal gf_readJournal(const std::filesystem::path& file);
