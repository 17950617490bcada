// journal_reader: prints what the simulator stand-in's journal recorded, per object: its title,
// tail number, creation and removal times and its track, for the tests, the demo and a plot.
//
//   journal_reader [--csv] JOURNAL
//
// Without --csv each object gets a heading line and one line per snapshot. With --csv every
// snapshot of every object, the user aircraft included (id 0, tail "USER"), is one
// comma-separated row under a header row, ready for a spreadsheet or a plotting tool.

#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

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

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const bool csv = !arguments.empty() && arguments.front() == "--csv";
    if (arguments.size() != (csv ? 2u : 1u) || arguments.back().starts_with("--")) {
        std::cerr << "usage: journal_reader [--csv] JOURNAL\n";
        return 2;
    }
    try {
        const Journal journal = gf_readJournal(std::string(arguments.back()));
        if (csv)
            lf_printCsv(journal);
        else
            lf_printObjects(journal);
    } catch (const std::exception& error) {
        std::cerr << "journal_reader: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
