/*
 * Rebuilds a journal from a file with one JSON object per line. Each line is parsed and passed in
 * file order to a builder, which sorts it by its type into objects, user poses, creations and
 * refusals. Order matters, because an id refers to whichever object with that number is not yet
 * removed. The finished journal is moved out once at the end.
 */
#include "platform/simconnect/journal_reader.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace {

using nlohmann::json;

// Missing keys take the defaults given here, but a key holding a value of an unsuitable type makes
// value() throw. The times come from the enclosing line, so all poses of one snapshot share them.
JournalPose lf_pose(const json& object, double t, double wall)
{
    JournalPose pose;
    pose.t = t;
    pose.wall = wall;
    pose.latitude = object.value("lat", 0.0);
    pose.longitude = object.value("lon", 0.0);
    pose.altitude = object.value("altitude", 0.0);
    pose.heading = object.value("heading", 0.0);
    pose.pitch = object.value("pitch", 0.0);
    pose.bank = object.value("bank", 0.0);
    pose.groundSpeed = object.value("groundSpeed", 0.0);
    pose.verticalSpeed = object.value("verticalSpeed", 0.0);
    pose.onGround = object.value("onGround", false);
    // Anything other than "down", a missing entry included, counts as not down.
    pose.gearDown = object.value("gear", "") == "down";
    pose.flaps = object.value("flaps", 0.0);
    pose.lights = object.value("lights", std::vector<std::string>{});
    const auto throttle = object.value("throttle", std::vector<double>{});
    // The list may hold fewer than two engines: [80] gives 80 and 0.
    pose.throttle1 = throttle.size() > 0 ? throttle[0] : 0;
    pose.throttle2 = throttle.size() > 1 ? throttle[1] : 0;
    pose.spoilers = object.value("spoilers", 0.0);
    pose.brakes = object.value("brakes", false);
    pose.engines = object.value("engines", false);
    return pose;
}

void lf_markRemoved(JournalObject& object, double t, double wall)
{
    object.removedAt = t;
    object.removedWall = wall;
}

class JournalBuilder {
public:
    void add(const json& line)
    {
        const std::string type = line.value("type", "");
        const double t = line.value("t", 0.0);
        const double wall = line.value("wall", 0.0);
        if (type == "snapshot") {
            addSnapshot(line, t, wall);
        } else if (type == "created" || type == "placed") {
            // Fills in the live object if a snapshot already opened one under this id, and
            // otherwise starts it. The reference holds only until the next object is added, which
            // may move the vector.
            JournalObject& object = objectWith(line.value("id", 0u));
            object.title = line.value("title", "");
            object.tail = line.value("tail", "");
            object.placed = type == "placed";
            object.createdAt = t;
            object.createdWall = wall;
        } else if (type == "removed") {
            lf_markRemoved(objectWith(line.value("id", 0u)), t, wall);
        } else if (type == "stopped") {
            // The end of the simulator ends each object still live; removal times already set are
            // kept.
            for (auto& object : journal_.objects)
                if (!object.removedAt)
                    lf_markRemoved(object, t, wall);
        } else if (type == "create") {
            // Creations and refusals are tested before the id branch below, so they do not land
            // among an object's calls even if they carry an id.
            journal_.creates.push_back(line);
        } else if (type == "refused") {
            journal_.refused.push_back(line);
        } else if (line.contains("id")) {
            // The type is not examined here: a line of any remaining kind that has an id is kept
            // as a call.
            objectWith(line.value("id", 0u)).calls.push_back(line);
        }
    }

    // Leaves the builder's journal moved from, so call it last.
    Journal take() { return std::move(journal_); }

private:
    void addSnapshot(const json& line, double t, double wall)
    {
        if (line.contains("user"))
            journal_.user.push_back(lf_pose(line.at("user"), t, wall));
        // An object first met in a snapshot is added without creation times, which stay empty
        // unless a created or placed line follows.
        for (const auto& entry : line.value("objects", json::array()))
            objectWith(entry.value("id", 0u)).track.push_back(lf_pose(entry, t, wall));
    }

    // A removed id is not given again within one run; an id seen after its removal is a new
    // object all the same (a simulator started anew writes into the same journal).
    JournalObject& objectWith(std::uint32_t id)
    {
        // Searches from the newest entry. One is added only when no live one has the id, so at
        // most one can match: 7 created, stopped and seen again gives two entries, and later lines
        // go to the second.
        const auto found = std::find_if(journal_.objects.rbegin(), journal_.objects.rend(),
                                        [&](const JournalObject& object) {
                                            return object.id == id && !object.removedAt;
                                        });
        if (found != journal_.objects.rend())
            return *found;
        journal_.objects.push_back({});
        journal_.objects.back().id = id;
        return journal_.objects.back();
    }

    Journal journal_;
};

} // namespace

const JournalObject* Journal::byTail(std::string_view tail) const
{
    const auto found = std::ranges::find(objects, tail, &JournalObject::tail);
    // The pointer aims into the vector and is lost when objects are added or the journal goes
    // away. An empty tail finds the first object that has none.
    return found == objects.end() ? nullptr : &*found;
}

Journal gf_readJournal(const std::filesystem::path& file)
{
    std::ifstream input(file);
    if (!input)
        throw std::runtime_error("cannot read the journal " + file.string());
    JournalBuilder builder;
    std::string text;
    for (int number = 1; std::getline(input, text); ++number) {
        // getline sets the end-of-file state only when the text stops without a line end; a
        // complete last line passes, and the next read ends the loop.
        if (input.eof())
            break; // no line end yet
        if (text.empty())
            continue;
        // With exceptions off, broken text gives a discarded value, which is no object either, so
        // it meets the same error as a valid array or number.
        const json line = json::parse(text, nullptr, false);
        if (!line.is_object())
            throw std::runtime_error(file.string() + " line " + std::to_string(number) +
                                     " is no JSON object");
        builder.add(line);
    }
    return builder.take();
}
