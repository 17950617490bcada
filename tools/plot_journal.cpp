// plot_journal: draws where the simulator stand-in's aircraft went as an SVG map, for the demo
// and its tests: the airport's stands, the aircraft that never moved, each moving aircraft's
// path with its tail number, start and end, the user aircraft, a scale bar and a legend.
//
//   plot_journal [--journal FILE] [--recording FILE] [--airport FILE] [--view airport|tracks]
//                [--margin METRES] [--width PX] [--title TEXT] OUT.svg
//
// --recording also draws a recorded traffic stream's tracks, thin and grey, so the replay can
// be seen following them. The view shows the airport's stands with the margin around them
// (1,500 m by default) or, with "tracks", every track. At least one of the journal and the
// recording is needed; the airport file defaults to runtime/sources/archive/stock/EHAM.xml.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <pugixml.hpp>

#include "airportdata/airport_reader.h"
#include "feed/traffic_fields.h"
#include "platform/simconnect/journal_reader.h"
#include "tools/plot_journal/svg_canvas.h"

namespace {

// Nautical miles to metres, applied to the results of gf_distanceNm and to the stand radius, which
// the code takes as nautical miles too.
constexpr double metresPerNm = 1852.0;
// An object whose poses all lie this close to its first one never moved.
constexpr double standingMetres = 5.0;
// Colours go by position in Scene::moving, modulo ten, so the eleventh aircraft gets the first
// colour again. The paths and the legend index it the same way and must keep doing so to match.
constexpr std::array<std::string_view, 10> palette{"#1f77b4", "#d62728", "#2ca02c", "#9467bd",
                                                   "#ff7f0e", "#17becf", "#8c564b", "#e377c2",
                                                   "#bcbd22", "#393b79"};
constexpr std::string_view recordingColour = "#a0a0a0";
constexpr std::string_view standColour = "#8c8c84";
// The title line is written into this margin, above the map, with its baseline at y = 26.
constexpr double marginPx = 44.0;

struct Options {
    std::string journal, recording, title;
    std::string airport = "runtime/sources/archive/stock/EHAM.xml";
    bool fitTracks = false;
    double marginMetres = 1500.0;
    double widthPx = 1400.0;
    std::string output;
};

// Accepts a number only when it takes up the whole text: "1500" is read, while "1500m", "+1500"
// and an empty text give nothing.
std::optional<double> lf_number(std::string_view text)
{
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Returns nothing for any argument it cannot use, which main answers with the usage text and exit
// code 2.
std::optional<Options> lf_options(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // An option in last place has no value, matches none of the valued branches and ends in
        // the refusal below. Otherwise the next argument is taken as the value, whatever it looks
        // like.
        const bool valued = i + 1 < argc;
        if (argument == "--journal" && valued) {
            options.journal = argv[++i];
        } else if (argument == "--recording" && valued) {
            options.recording = argv[++i];
        } else if (argument == "--airport" && valued) {
            options.airport = argv[++i];
        } else if (argument == "--title" && valued) {
            options.title = argv[++i];
        } else if (argument == "--view" && valued) {
            const std::string_view view = argv[++i];
            if (view != "airport" && view != "tracks")
                return std::nullopt;
            options.fitTracks = view == "tracks";
        } else if ((argument == "--margin" || argument == "--width") && valued) {
            const auto value = lf_number(argv[++i]);
            if (!value || *value <= 0.0)
                return std::nullopt;
            (argument == "--margin" ? options.marginMetres : options.widthPx) = *value;
        } else if (options.output.empty() && !argument.starts_with("--")) {
            // The first argument without a leading "--" names the output. A second one finds the
            // name already set and is refused.
            options.output = argument;
        } else {
            return std::nullopt;
        }
    }
    // The canvas takes both margins off the width before it works out the scale, so the smallest
    // page of 300 px still leaves 300 - 88 = 212 px of map.
    if (options.output.empty() || (options.journal.empty() && options.recording.empty())
        || options.widthPx < 300.0)
        return std::nullopt;
    return options;
}

// Throws when the file cannot be loaded or parsed, which ends the run with exit code 1. A file
// that loads but has no stands gives an empty list, and lf_view then falls back to the tracks.
std::vector<ParkPos> lf_readStands(const std::string& file)
{
    pugi::xml_document document;
    if (const pugi::xml_parse_result loaded = document.load_file(file.c_str()); !loaded)
        throw std::runtime_error(
            fmt::format("cannot read the airport {}: {}", file, loaded.description()));
    std::vector<ParkPos> stands;
    gf_readParkPositions(document, stands);
    return stands;
}

// One aircraft of the recording. The callsign is the one on its first usable line; later lines add
// positions only.
struct RecordedTrack {
    std::string callsign;
    std::vector<GeoPosition> positions;
};

// The recording's tracks by hex id, in the order the aircraft first appear.
std::vector<RecordedTrack> lf_readRecording(const std::string& file)
{
    std::ifstream input(file, std::ios::binary);
    if (!input)
        throw std::runtime_error("cannot read the recording " + file);
    std::vector<RecordedTrack> tracks;
    // Holds indexes into tracks rather than pointers, since the vector may move its elements as it
    // grows.
    std::map<std::string, std::size_t> byHexid;
    std::vector<std::string_view> fields;
    for (std::string line; std::getline(input, line);) {
        gf_splitTrafficFields(line, fields);
        // The highest index read below is 9, so this check also keeps the field accesses in range.
        // Shorter lines are skipped.
        if (fields.size() <= 14)
            continue;
        const auto lat = gf_readNumberField(fields[2]);
        const auto lon = gf_readNumberField(fields[3]);
        // A line without a readable position is dropped before a track is made for it, so each
        // track returned has at least one position.
        if (!lat || !lon)
            continue;
        // tracks.size() is the index the new track is about to get: with two tracks known, a third
        // id is stored with 2. For a known id try_emplace changes nothing and returns the existing
        // entry.
        const auto [entry, added] = byHexid.try_emplace(std::string(fields[1]), tracks.size());
        if (added)
            tracks.push_back({std::string(fields[9]), {}});
        tracks[entry->second].positions.push_back({*lat, *lon});
    }
    return tracks;
}

std::vector<GeoPosition> lf_positions(const std::vector<JournalPose>& poses)
{
    std::vector<GeoPosition> positions;
    for (const auto& pose : poses)
        positions.push_back({pose.latitude, pose.longitude});
    return positions;
}

// The track must not be empty, which main sees to. Poses are compared with the first one, not with
// their predecessor, so a slow creep counts as movement once it adds up to more than 5 m: 0.002 nm
// is 3.7 m and still standing, 0.003 nm is 5.6 m and moving. A track of one pose is standing.
bool lf_neverMoved(const JournalObject& object)
{
    const GeoPosition first{object.track.front().latitude, object.track.front().longitude};
    return std::ranges::all_of(object.track, [&](const JournalPose& pose) {
        return gf_distanceNm(first, {pose.latitude, pose.longitude}) * metresPerNm
            <= standingMetres;
    });
}

// Everything to be drawn. The moving and standing lists point into the journal's objects, so that
// journal must stay alive and unchanged while the scene is used.
struct Scene {
    std::vector<ParkPos> stands;
    std::vector<const JournalObject*> moving, standing;
    std::vector<JournalPose> user;
    std::vector<RecordedTrack> recorded;
};

// Chooses the box from the stands, the tracks or both. Aircraft that never moved do not widen it,
// so they may fall outside the map and are then left out.
plot::GeoBox lf_view(const Scene& scene, const Options& options)
{
    plot::GeoBox box;
    for (const auto& stand : scene.stands)
        box.add({stand.latitude, stand.longitude});
    // The stands stay in the box in the tracks view as well. An airport without stands leaves it
    // empty, and then the tracks set the view even when the airport was asked for.
    if (options.fitTracks || box.empty()) {
        for (const auto* object : scene.moving)
            for (const auto& position : lf_positions(object->track))
                box.add(position);
        for (const auto& track : scene.recorded)
            for (const auto& position : track.positions)
                box.add(position);
        for (const auto& position : lf_positions(scene.user))
            box.add(position);
    }
    // With nothing to show, a single point replaces the reversed corners of an empty box, so that
    // growing it gives a proper area.
    if (box.empty())
        box.add({0.0, 0.0});
    // The tracks view has a fixed border of 500 m. The margin option counts for the airport view,
    // also when that fell back to the tracks.
    return box.grown(options.fitTracks ? 500.0 : options.marginMetres);
}

void lf_drawStands(plot::SvgCanvas& canvas, const std::vector<ParkPos>& stands)
{
    for (const auto& stand : stands) {
        const plot::Pixel centre = canvas.project({stand.latitude, stand.longitude});
        // Only the centre is tested, so a circle close to the edge may reach past the map's frame.
        if (!canvas.onMap(centre))
            continue;
        // Nautical miles to metres to pixels: a radius of 0.02 nm is 37 m, which at 0.2 px per
        // metre gives 7.4 px. The lower limit of 2 px keeps stands visible on a wide view.
        const double radius = std::max(2.0, stand.radius * metresPerNm * canvas.pixelsPerMetre());
        canvas.circle(centre, radius, standColour, "#e6e4da", 0.8);
        // Stands drawn smaller than 3 px get no id, which keeps a wide view from filling up with
        // labels larger than the stands.
        if (radius >= 3.0)
            canvas.text({centre.x + radius + 1.0, centre.y + 3.0}, stand.id, 8.0, "#77776f");
    }
}

void lf_drawRecorded(plot::SvgCanvas& canvas, const std::vector<RecordedTrack>& tracks)
{
    for (const auto& track : tracks) {
        canvas.polyline(track.positions, recordingColour, 1.0, 0.9);
        // The label goes to the first recorded position on the map, not to where the line crosses
        // its edge. A track that only crosses the map between two outside positions is drawn
        // without a label.
        const auto first = std::ranges::find_if(track.positions, [&](const GeoPosition& position) {
            return canvas.onMap(canvas.project(position));
        });
        if (first != track.positions.end()) {
            const plot::Pixel at = canvas.project(*first);
            canvas.text({at.x + 4.0, at.y + 12.0}, track.callsign, 8.0, "#8a8a8a");
        }
    }
}

// Each track must hold at least one pose, because front() and back() are read without a check;
// main leaves empty tracks out.
void lf_drawMoving(plot::SvgCanvas& canvas, const std::vector<const JournalObject*>& objects)
{
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const std::string_view colour = palette[i % palette.size()];
        const std::vector<GeoPosition> path = lf_positions(objects[i]->track);
        canvas.polyline(path, colour, 2.2, 0.9);
        // The first arrow comes 45 px along the path, half the spacing, and the others every 90 px
        // after it.
        canvas.arrowsAlong(path, colour, 90.0);
        const plot::Pixel start = canvas.project(path.front());
        if (canvas.onMap(start))
            canvas.circle(start, 4.0, colour, "white", 1.8);
        // The label where the path comes into view: its start when that is on the map.
        const auto shown = std::ranges::find_if(path, [&](const GeoPosition& position) {
            return canvas.onMap(canvas.project(position));
        });
        if (shown != path.end()) {
            // Toward the middle of the map, so that a label at its edge stays on it.
            const plot::Pixel at = canvas.project(*shown);
            // On a 1400 px page the map runs from 44 to 1356 and its middle is 700. A label for x
            // = 1300 is therefore anchored by its end at 1294 and runs to the left.
            const bool rightHalf = at.x > (canvas.mapLeft() + canvas.mapRight()) / 2.0;
            const bool bottomHalf = at.y > (canvas.mapTop() + canvas.mapBottom()) / 2.0;
            canvas.text({at.x + (rightHalf ? -6.0 : 6.0), at.y + (bottomHalf ? -6.0 : 14.0)},
                        objects[i]->tail, 11.0, colour, rightHalf ? "end" : "start", true);
        }
        const plot::Pixel end = canvas.project(path.back());
        if (canvas.onMap(end)) {
            // This uses the heading of the last pose, not the direction of the path as arrowsAlong
            // does, so an aircraft that ended while rolling backwards still shows where its nose
            // pointed. The dot marks the exact end.
            canvas.arrowhead(end, objects[i]->track.back().heading, 11.0, colour);
            canvas.circle(end, 2.0, colour, colour);
        }
    }
}

void lf_drawStanding(plot::SvgCanvas& canvas, const std::vector<const JournalObject*>& objects)
{
    for (const auto* object : objects) {
        // The first pose can stand for the whole track, as the others lie within standingMetres of
        // it.
        const plot::Pixel at
            = canvas.project({object->track.front().latitude, object->track.front().longitude});
        if (!canvas.onMap(at))
            continue;
        canvas.diamond(at, 5.0, "#202020", "#505050");
        canvas.text({at.x + 7.0, at.y + 4.0}, object->title, 9.0, "#202020");
    }
}

void lf_drawUser(plot::SvgCanvas& canvas, const std::vector<JournalPose>& user)
{
    // Without this return path.back() below would read from an empty vector.
    if (user.empty())
        return;
    const std::vector<GeoPosition> path = lf_positions(user);
    canvas.polyline(path, "#000000", 1.5, 0.8, "5,3");
    const plot::Pixel at = canvas.project(path.back());
    // The path may cross the map and end outside it; then the dashed line is kept and the marker
    // and label are left out.
    if (!canvas.onMap(at))
        return;
    canvas.circle(at, 6.5, "white", "#000000", 2.0);
    canvas.text({at.x + 9.0, at.y - 8.0}, "user aircraft", 10.0, "#000000", "start", true);
}

// A bar of a round length about a fifth of the map's width, bottom left.
void lf_drawScale(plot::SvgCanvas& canvas)
{
    // Must stay in ascending order, since the loop below keeps the last length that fits.
    constexpr std::array<double, 12> lengths{50,   100,   200,   500,   1000,   2000,
                                             5000, 10000, 20000, 50000, 100000, 200000};
    // A map 1312 px wide at 0.2 px per metre gives 1312 / 5 / 0.2 = 1312 m, so the bar becomes
    // 1000 m, 200 px long and labelled "1 km".
    const double wanted = (canvas.mapRight() - canvas.mapLeft()) / 5.0 / canvas.pixelsPerMetre();
    // When even 50 m is more than a fifth of the map, this first value stays and the bar is longer
    // than a fifth.
    double metres = lengths.front();
    for (const double length : lengths)
        if (length <= wanted)
            metres = length;
    const double px = metres * canvas.pixelsPerMetre();
    const double x = canvas.mapLeft() + 16.0, y = canvas.mapBottom() - 18.0;
    canvas.rectangle(x - 6.0, y - 20.0, px + 12.0, 30.0, "none", "white", 0.8);
    canvas.line({x, y}, {x + px, y}, "#202020", 3.0);
    canvas.line({x, y - 6.0}, {x, y + 4.0}, "#202020", 1.5);
    canvas.line({x + px, y - 6.0}, {x + px, y + 4.0}, "#202020", 1.5);
    const std::string label = metres >= 1000.0 ? fmt::format("{:g} km", metres / 1000.0)
                                               : fmt::format("{:g} m", metres);
    canvas.text({x + px / 2.0, y - 7.0}, label, 11.0, "#202020", "middle");
    // North is up.
    const double nx = canvas.mapRight() - 20.0, ny = canvas.mapBottom() - 20.0;
    canvas.arrowhead({nx, ny - 14.0}, 0.0, 12.0, "#202020");
    canvas.text({nx, ny + 10.0}, "N", 11.0, "#202020", "middle", true);
}

void lf_drawLegend(plot::SvgCanvas& canvas, const Scene& scene)
{
    struct Row {
        std::string text;
        // A view without a copy: the colours put here are literals or constants that outlive the
        // rows.
        std::string_view colour;
        int symbol; // 0 line, 1 stand, 2 standing aircraft, 3 user, 4 recording
    };
    std::vector<Row> rows;
    // Goes through the moving aircraft in the order lf_drawMoving does, so each row gets the
    // colour of its path.
    for (std::size_t i = 0; i < scene.moving.size(); ++i)
        rows.push_back({fmt::format("{}  {}", scene.moving[i]->tail, scene.moving[i]->title),
                        palette[i % palette.size()], 0});
    // This row and those after it depend on what the scene holds, not on whether any of it lies
    // within the map.
    if (!scene.recorded.empty())
        rows.push_back({"recorded traffic (the replay follows 30 s later)", recordingColour, 4});
    if (!scene.standing.empty())
        rows.push_back({"aircraft that never moved", "#505050", 2});
    if (!scene.user.empty())
        rows.push_back({"user aircraft", "#000000", 3});
    if (!scene.stands.empty())
        rows.push_back({"stand of the airport file", standColour, 1});
    std::size_t longest = 0;
    for (const auto& row : rows)
        longest = std::max(longest, row.text.size());
    const double rowHeight = 16.0;
    // There is no way to measure text here, so the width is an estimate of 6.2 px per byte of the
    // longest row: 20 bytes give 44 + 124 = 168 px. The 44 covers the 36 px before the text and 8
    // px after it.
    const double w = 44.0 + static_cast<double>(longest) * 6.2;
    const double h = 12.0 + rowHeight * static_cast<double>(rows.size());
    const double x = canvas.mapRight() - w - 10.0, y = canvas.mapTop() + 10.0;
    canvas.rectangle(x, y, w, h, "#b0b0a8", "white", 0.88);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The baseline of the row's text. The symbols sit 4 px higher, near the middle of the
        // letters.
        const double cy = y + 14.0 + rowHeight * static_cast<double>(i);
        const plot::Pixel symbol{x + 18.0, cy - 4.0};
        switch (rows[i].symbol) {
        case 0:
            canvas.line({x + 8.0, cy - 4.0}, {x + 28.0, cy - 4.0}, rows[i].colour, 3.0);
            break;
        case 1:
            canvas.circle(symbol, 5.0, standColour, "#e6e4da", 0.8);
            break;
        case 2:
            canvas.diamond(symbol, 5.0, "#202020", "#505050");
            break;
        case 3:
            canvas.circle(symbol, 5.0, "white", "#000000", 2.0);
            break;
        default:
            canvas.line({x + 8.0, cy - 4.0}, {x + 28.0, cy - 4.0}, rows[i].colour, 1.2);
            break;
        }
        canvas.text({x + 36.0, cy}, rows[i].text, 10.5, "#202020");
    }
}

void lf_drawTitle(plot::SvgCanvas& canvas, const Scene& scene, const Options& options)
{
    const std::string title = options.title.empty() ? "Where the aircraft went" : options.title;
    canvas.text({canvas.mapLeft(), 26.0}, title, 16.0, "#202020", "start", true);
    // These are the totals of the scene, including what lies outside the map.
    const std::string counts
        = fmt::format("{} moving and {} standing simulator objects, {} recorded tracks",
                      scene.moving.size(), scene.standing.size(), scene.recorded.size());
    canvas.text({canvas.mapRight(), 26.0}, counts, 11.0, "#505050", "end");
    // The frame has no fill, so it can be drawn over the finished map without hiding it.
    canvas.rectangle(canvas.mapLeft(), canvas.mapTop(), canvas.mapRight() - canvas.mapLeft(),
                     canvas.mapBottom() - canvas.mapTop(), "#b0b0a8", "none");
}

// Written whole: into a temporary file beside it, then renamed.
void lf_writeFile(const std::string& file, const std::string& text)
{
    const std::filesystem::path target(file);
    std::filesystem::path temporary = target;
    temporary += ".part";
    {
        // The block closes the stream before the rename, since Windows may refuse to rename a file
        // that is still open.
        std::ofstream output(temporary, std::ios::binary | std::ios::trunc);
        output << text;
        // Pushes the buffered text out first, so that a failed write shows in the stream's state
        // at the check below. The target is untouched in that case.
        output.flush();
        if (!output)
            throw std::runtime_error("cannot write " + temporary.string());
    }
    // Replaces an existing target. A failure throws, and main reports it like the other errors.
    std::filesystem::rename(temporary, target);
}

} // namespace

int main(int argc, char** argv)
{
    const auto options = lf_options(argc, argv);
    if (!options) {
        std::cerr
            << "usage: plot_journal [--journal FILE] [--recording FILE] [--airport FILE] "
               "[--view airport|tracks] [--margin METRES] [--width PX] [--title TEXT] OUT.svg\n"
               "       (a journal, a recording or both)\n";
        return 2;
    }
    try {
        Scene scene;
        // The airport is read in every run, so an unreadable airport file ends the program even
        // when the tracks view is wanted.
        scene.stands = lf_readStands(options->airport);
        // Stays empty when only a recording is given; the scene then simply has no simulator
        // objects and no user aircraft.
        Journal journal;
        if (!options->journal.empty())
            journal = gf_readJournal(options->journal);
        // Must be a reference: the address of the element is kept in the scene, and a copy would
        // be gone after each round.
        for (const auto& object : journal.objects) {
            // An object without poses has no place on the map, and both lf_neverMoved and the
            // drawing functions read its first pose.
            if (object.track.empty())
                continue;
            (lf_neverMoved(object) ? scene.standing : scene.moving).push_back(&object);
        }
        scene.user = journal.user;
        if (!options->recording.empty())
            scene.recorded = lf_readRecording(options->recording);

        // The view is fixed here for all drawing, so the scene must be complete before the canvas
        // is made.
        plot::SvgCanvas canvas(lf_view(scene, *options), options->widthPx, marginPx);
        // SVG paints in document order, so these calls run from back to front: stands lowest, then
        // the grey recording, the aircraft, and the scale, legend and title on top.
        lf_drawStands(canvas, scene.stands);
        lf_drawRecorded(canvas, scene.recorded);
        lf_drawStanding(canvas, scene.standing);
        lf_drawMoving(canvas, scene.moving);
        lf_drawUser(canvas, scene.user);
        lf_drawScale(canvas);
        lf_drawLegend(canvas, scene);
        lf_drawTitle(canvas, scene, *options);
        // The file is touched only once the drawing is complete, so an error before this point
        // leaves an earlier map as it was.
        lf_writeFile(options->output, canvas.document());
        std::cout << fmt::format("plot_journal: {} moving, {} standing, {} recorded tracks to {}\n",
                                 scene.moving.size(), scene.standing.size(), scene.recorded.size(),
                                 options->output);
    } catch (const std::exception& error) {
        std::cerr << "plot_journal: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
