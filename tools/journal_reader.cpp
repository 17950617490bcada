// journal_reader: prints what the simulator stand-in's journal recorded, per object: its title,
// tail number, creation and removal times and its track, for the tests, the demo and a plot.
//
//   journal_reader [--csv | --summary] JOURNAL
//
// Without an option each object gets a heading line and one line per snapshot. With --csv every
// snapshot of every object, the user aircraft included (id 0, tail "USER"), is one
// comma-separated row under a header row, ready for a spreadsheet or a plotting tool. With
// --summary each object the program created gets one line (tail number, title, creation and
// removal time of day in UTC) and a line of what it did: each time it began to stand, to move
// forwards or backwards on the ground, or to fly.

#include <algorithm>
#include <cmath>
#include <ctime>
#include <exception>
#include <numbers>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "foundation/clock.h"
#include "foundation/geometry.h"
#include "platform/simconnect/journal_reader.h"

namespace {

std::string lf_time(const std::optional<double>& t, const std::optional<double>& wall)
{
    return t ? fmt::format("{:.1f} s (wall {:.3f})", *t, wall.value_or(0)) : "-";
}

std::string lf_lights(const JournalPose& pose)
{
    std::string text;
    for (const auto& light : pose.lights)
        text += (text.empty() ? "" : "+") + light;
    return text.empty() ? "none" : text;
}

void lf_printTrack(const std::vector<JournalPose>& track)
{
    std::cout << "      t        lat         lon      alt    hdg  pitch   bank     gs      vs"
                 "  gnd gear flaps thr  spl eng lights\n";
    for (const auto& pose : track)
        std::cout << fmt::format("{:7.1f} {:10.6f} {:11.6f} {:8.1f} {:6.1f} {:6.1f} {:6.1f} {:6.1f}"
                                 " {:7.1f} {:>4} {:>4} {:5.0f} {:3.0f} {:4.0f} {:>3} {}\n",
                                 pose.t, pose.latitude, pose.longitude, pose.altitude,
                                 pose.heading, pose.pitch, pose.bank, pose.groundSpeed,
                                 pose.verticalSpeed, pose.onGround ? "yes" : "no",
                                 pose.gearDown ? "down" : "up", pose.flaps, pose.throttle1,
                                 pose.spoilers, pose.engines ? "on" : "off", lf_lights(pose));
}

void lf_printObjects(const Journal& journal)
{
    for (const auto& object : journal.objects) {
        std::cout << fmt::format("#{} \"{}\" tail {}{}: created {}, removed {}, {} calls\n",
                                 object.id, object.title, object.tail,
                                 object.placed ? " (placed by the simulator)" : "",
                                 lf_time(object.createdAt, object.createdWall),
                                 lf_time(object.removedAt, object.removedWall),
                                 object.calls.size());
        lf_printTrack(object.track);
    }
    std::cout << fmt::format("{} object{}, {} creation{} refused\n", journal.objects.size(),
                             journal.objects.size() == 1 ? "" : "s", journal.refused.size(),
                             journal.refused.size() == 1 ? "" : "s");
}

void lf_printRows(std::uint32_t id, std::string_view tail, const std::vector<JournalPose>& track)
{
    for (const auto& pose : track)
        std::cout << fmt::format("{},{},{},{:.3f},{:.6f},{:.6f},{},{},{},{},{},{},{},{},{},{},{}\n",
                                 id, tail, pose.t, pose.wall, pose.latitude, pose.longitude,
                                 pose.altitude, pose.heading, pose.pitch, pose.bank,
                                 pose.groundSpeed, pose.verticalSpeed, pose.onGround ? 1 : 0,
                                 pose.gearDown ? 1 : 0, pose.flaps, pose.throttle1, pose.spoilers);
}

void lf_printCsv(const Journal& journal)
{
    std::cout << "id,tail,t,wall,lat,lon,altitude,heading,pitch,bank,groundSpeed,verticalSpeed,"
                 "onGround,gearDown,flaps,throttle,spoilers\n";
    lf_printRows(0, "USER", journal.user);
    for (const auto& object : journal.objects)
        lf_printRows(object.id, object.tail, object.track);
}

// What an object does at a snapshot, judged from the snapshot before it.
enum class Doing { standing, forwards, backwards, flying };

constexpr std::string_view lf_doingText(Doing doing)
{
    switch (doing) {
    case Doing::standing: return "stands";
    case Doing::forwards: return "moves on the ground";
    case Doing::backwards: return "moves backwards";
    case Doing::flying: return "flies";
    }
    return "";
}

// A move of less than this between two snapshots is standing still.
constexpr double stillMetres = 0.5;
// A state counts once it has lasted this many snapshots, so that a single odd snapshot (the
// first ones before the simulator puts a new object on the ground) does not.
constexpr std::size_t steadySnapshots = 3;

Doing lf_doing(const JournalPose& before, const JournalPose& pose)
{
    if (!pose.onGround)
        return Doing::flying;
    const GeoPosition from{before.latitude, before.longitude}, to{pose.latitude, pose.longitude};
    if (gf_distanceNm(from, to) * metresPerNm < stillMetres)
        return Doing::standing;
    const double bearing = gf_initialBearing(from, to) * 180.0 / std::numbers::pi;
    return std::abs(std::remainder(bearing - pose.heading, 360.0)) > 90.0 ? Doing::backwards
                                                                          : Doing::forwards;
}

// "hh:mm:ss" of the wall time, in UTC.
std::string lf_clock(double wall)
{
    constexpr std::size_t clockStart = 11;
    constexpr std::size_t clockLength = 8;
    return gf_utcTimeText(static_cast<std::time_t>(wall)).substr(clockStart, clockLength);
}

// Each time the object began to do something else, once it kept doing it.
std::string lf_doings(const std::vector<JournalPose>& track)
{
    std::string text;
    Doing shown = Doing::standing;
    bool any = false;
    for (std::size_t i = 1; i + steadySnapshots <= track.size(); ++i) {
        const Doing doing = lf_doing(track[i - 1], track[i]);
        if (any && doing == shown)
            continue;
        bool steady = true;
        for (std::size_t k = i + 1; k < i + steadySnapshots; ++k)
            steady = steady && lf_doing(track[k - 1], track[k]) == doing;
        if (!steady)
            continue;
        text += fmt::format("{}{} {}", any ? ", " : "", lf_clock(track[i].wall),
                            lf_doingText(doing));
        shown = doing;
        any = true;
    }
    return text;
}

void lf_printSummary(const Journal& journal)
{
    std::size_t created = 0, standing = 0;
    for (const auto& object : journal.objects) {
        if (object.placed)
            continue;
        ++created;
        const std::string doings = lf_doings(object.track);
        if (std::ranges::all_of(object.track, [&](const JournalPose& pose) {
                return gf_distanceNm({pose.latitude, pose.longitude},
                                     {object.track.front().latitude,
                                      object.track.front().longitude}) * metresPerNm < stillMetres;
            }))
            ++standing;
        std::cout << fmt::format("{:8} \"{}\" created {}, removed {}\n         {}\n", object.tail,
                                 object.title,
                                 object.createdWall ? lf_clock(*object.createdWall) : "-",
                                 object.removedWall ? lf_clock(*object.removedWall) : "-",
                                 doings.empty() ? "no snapshot" : doings);
    }
    std::cout << fmt::format("{} object{} created, {} of them never moved; {} creation{} refused\n",
                             created, created == 1 ? "" : "s", standing, journal.refused.size(),
                             journal.refused.size() == 1 ? "" : "s");
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const std::string_view option =
        arguments.size() == 2 ? arguments.front() : std::string_view{};
    if (arguments.empty() || arguments.size() > 2 || arguments.back().starts_with("--") ||
        (arguments.size() == 2 && option != "--csv" && option != "--summary")) {
        std::cerr << "usage: journal_reader [--csv | --summary] JOURNAL\n";
        return 2;
    }
    try {
        const Journal journal = gf_readJournal(std::string(arguments.back()));
        if (option == "--csv")
            lf_printCsv(journal);
        else if (option == "--summary")
            lf_printSummary(journal);
        else
            lf_printObjects(journal);
    } catch (const std::exception& error) {
        std::cerr << "journal_reader: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
