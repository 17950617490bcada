/*
 * Reads a scene line by line into a Scene. Each line that has words is split, its first word
 * chooses the statement, and a Words object hands the rest to the parser of that statement. The
 * first flight line switches the reader from scene statements to legs, so airport, weather,
 * runways and points must come before it; from then on a line is either a new flight or a leg of
 * the latest one. Names are checked after the last line. Failures travel as exceptions to
 * gf_readScene, which puts the file's name in front.
 */
#include "tools/make_demo_traffic/scene_description.h"

#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include <fmt/format.h>

namespace demo {

namespace {

// The words of one statement, read front to back; every failure names the line.
class Words {
public:
    Words(std::vector<std::string> words, int line) : words_(std::move(words)), line_(line) { }

    bool done() const { return next_ >= words_.size(); }
    int line() const { return line_; }

    std::string text(std::string_view what)
    {
        if (done())
            fail(fmt::format("{} is missing", what));
        return words_[next_++];
    }

    double number(std::string_view what)
    {
        const std::string word = text(what);
        double value = 0.0;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        // The number must fill the whole word, so "12ft" is refused instead of being read as 12.
        if (error != std::errc() || end != word.data() + word.size())
            fail(fmt::format("{} \"{}\" is no number", what, word));
        return value;
    }

    // True, and the word consumed, when the next word is the keyword.
    bool take(std::string_view keyword)
    {
        // A word that does not match stays in place, so a parser can try its optional keywords one
        // after the other. This also fixes their order: a keyword given too early is left over and
        // ends up in expectEnd.
        if (done() || words_[next_] != keyword)
            return false;
        ++next_;
        return true;
    }

    // The words up to the first of the keywords (or the end), consumed.
    std::vector<std::string> until(std::initializer_list<std::string_view> keywords)
    {
        std::vector<std::string> taken;
        while (!done()) {
            // The keyword itself is not consumed; the caller takes it next. A point that bears the
            // name of one of these keywords therefore cannot be listed here.
            for (const std::string_view keyword : keywords)
                if (words_[next_] == keyword)
                    return taken;
            taken.push_back(words_[next_++]);
        }
        return taken;
    }

    // Called after each statement, so surplus or misplaced words stop the reading instead of being
    // dropped silently.
    void expectEnd()
    {
        if (!done())
            fail(fmt::format("\"{}\" is not understood", words_[next_]));
    }

    // Since this does not return, callers need no return value after it; lf_leg ends with such a
    // call.
    [[noreturn]] void fail(const std::string& message) const
    {
        throw std::runtime_error(fmt::format("line {}: {}", line_, message));
    }

private:
    std::vector<std::string> words_;
    // Index of the next unread word. It only grows, and words_ is read at it only after done() has
    // been found false.
    std::size_t next_ = 0;
    int line_;
};

GeoPosition lf_position(Words& words)
{
    // Read in separate statements because the order matters: latitude first, then longitude.
    const double lat = words.number("the latitude");
    const double lon = words.number("the longitude");
    if (lat < -90.0 || lat > 90.0 || lon < -180.0 || lon > 180.0)
        words.fail("the position lies outside the earth");
    return {lat, lon};
}

TaxiLeg lf_taxi(Words& words)
{
    TaxiLeg leg;
    // "taxi A B runway 25 speed 12" gives the points A and B, the runway 25 and 12 kt. All three
    // keywords must be listed here, or the missing one would be taken for a point when it follows
    // the points directly.
    leg.via = words.until({"stand", "runway", "speed"});
    // A taxi ends at a stand or on a runway, not both; with neither it ends at the last point.
    if (words.take("stand"))
        leg.stand = words.text("the stand");
    else if (words.take("runway"))
        leg.runway = words.text("the runway");
    if (words.take("speed"))
        leg.speedKt = words.number("the taxi speed");
    // Refuses a bare "taxi" as well as one that gives nothing but a speed.
    if (leg.via.empty() && leg.stand.empty() && leg.runway.empty())
        words.fail("a taxi needs somewhere to go");
    return leg;
}

TakeOffLeg lf_takeOff(Words& words)
{
    TakeOffLeg leg;
    leg.runway = words.text("the runway");
    // The distance is required with the heading, so turnAtNm has a meaning only when turnHeading
    // is set. Without "climb" the default altitude of the leg stays.
    if (words.take("turn")) {
        leg.turnHeading = words.number("the heading after the turn");
        if (!words.take("at"))
            words.fail("a turn needs \"at\" and the distance past the threshold");
        leg.turnAtNm = words.number("the distance of the turn");
    }
    if (words.take("climb"))
        leg.climbFt = words.number("the altitude of the climb");
    return leg;
}

LandLeg lf_land(Words& words)
{
    LandLeg leg;
    leg.runway = words.text("the runway");
    if (!words.take("from"))
        words.fail("a landing needs \"from\" and the altitude");
    leg.fromFt = words.number("the altitude");
    if (words.take("speed"))
        leg.speedKt = words.number("the approach speed");
    // The points run up to "stand", so the speed has to come before "via" and the taxi speed after
    // the stand. If "stand" is absent, the points swallow the rest of the line and the next check
    // fails.
    if (words.take("via"))
        leg.via = words.until({"stand"});
    if (!words.take("stand"))
        words.fail("a landing ends at a stand");
    leg.stand = words.text("the stand");
    if (words.take("taxi"))
        leg.taxiKt = words.number("the taxi speed");
    return leg;
}

GoAroundLeg lf_goAround(Words& words)
{
    GoAroundLeg leg;
    leg.runway = words.text("the runway");
    if (!words.take("from"))
        words.fail("a go-around needs \"from\" and the altitude");
    leg.fromFt = words.number("the altitude");
    if (words.take("climb"))
        leg.climbFt = words.number("the altitude of the climb");
    return leg;
}

OverflyLeg lf_overfly(Words& words)
{
    OverflyLeg leg;
    leg.point = lf_position(words);
    // Takes the keyword and the number behind it. All four pairs are required, in the order of the
    // calls below.
    const auto keyword = [&](std::string_view name) {
        if (!words.take(name))
            words.fail(fmt::format("an overflight needs \"{}\"", name));
        return words.number(name);
    };
    leg.track = keyword("track");
    leg.level = keyword("level");
    leg.speedKt = keyword("speed");
    leg.at = keyword("at");
    return leg;
}

// Turns one line into one leg; the struct returned becomes the matching alternative of the
// variant.
Leg lf_leg(const std::string& kind, Words& words)
{
    if (kind == "stand")
        return StandLeg{words.text("the stand")};
    if (kind == "at") {
        AtLeg leg{words.text("the point")};
        if (!words.take("heading"))
            words.fail("\"at\" needs \"heading\" and the heading");
        leg.heading = words.number("the heading");
        return leg;
    }
    // "wait 30" stores 30 seconds; "wait" alone stores no value, which stands for the end of the
    // recording.
    if (kind == "wait")
        return WaitLeg{words.done() ? std::nullopt : std::optional(words.number("the seconds"))};
    if (kind == "push") {
        // Without "swing" the side stays 0, and no turn follows the straight push.
        PushLeg leg{words.number("the metres of the push-back")};
        if (words.take("swing")) {
            const std::string side = words.text("the side of the swing");
            if (side != "left" && side != "right")
                words.fail("a swing goes left or right");
            leg.swing = side == "right" ? 1 : -1;
        }
        return leg;
    }
    if (kind == "taxi")
        return lf_taxi(words);
    if (kind == "takeoff")
        return lf_takeOff(words);
    if (kind == "land")
        return lf_land(words);
    if (kind == "goaround")
        return lf_goAround(words);
    if (kind == "overfly")
        return lf_overfly(words);
    // Scene statements such as "point" also arrive here when they follow the first flight, and are
    // refused.
    words.fail(fmt::format("\"{}\" is no statement", kind));
}

Flight lf_flightHeader(Words& words)
{
    Flight flight;
    flight.callsign = words.text("the callsign");
    // After the callsign come pairs of key and value in any order; a repeated key overwrites the
    // earlier value.
    while (!words.done()) {
        const std::string key = words.text("a key");
        // Handled before the value is read as text, because this key takes a number.
        if (key == "short") {
            flight.shortFrom = words.number("the start of the short window");
            continue;
        }
        const std::string value = words.text(key);
        if (key == "hex") {
            // Reads bare hexadecimal digits: "1F" gives 31, while "0x1F" fails because reading
            // stops at the x. More than 24 bits are refused too.
            const auto [end, error]
                = std::from_chars(value.data(), value.data() + value.size(), flight.hexid, 16);
            if (error != std::errc() || end != value.data() + value.size()
                || flight.hexid > 0xFFFFFF)
                words.fail(fmt::format("\"{}\" is no 24-bit address", value));
        } else if (key == "type") {
            flight.type = value;
        } else if (key == "reg") {
            flight.registration = value;
        } else if (key == "from") {
            flight.origin = value;
        } else if (key == "to") {
            flight.destination = value;
        } else if (key == "category") {
            flight.category = value;
        } else {
            words.fail(fmt::format("\"{}\" is no key of a flight", key));
        }
    }
    // An address of 0 counts as not given, so "hex 0" is refused as well.
    if (flight.hexid == 0 || flight.type.empty() || flight.category.empty())
        words.fail("a flight needs its hex address, type and category");
    return flight;
}

// Writes straight into the scene, so a repeated statement replaces the values it sets again.
void lf_sceneStatement(const std::string& kind, Words& words, Scene& scene)
{
    if (kind == "length") {
        scene.lengthSeconds = words.number("the length");
    } else if (kind == "short") {
        scene.shortSeconds = words.number("the short length");
    } else if (kind == "airport") {
        scene.icao = words.text("the ICAO code");
        if (!words.take("elevation"))
            words.fail("an airport needs its elevation");
        scene.elevationFt = words.number("the elevation");
        if (!words.take("reference"))
            words.fail("an airport needs its reference point");
        scene.reference = lf_position(words);
    } else if (kind == "weather") {
        if (!words.take("qnh"))
            words.fail("the weather begins with qnh");
        scene.qnh = words.number("the QNH");
        // Wind and aloft wind are optional, in this order, each with direction and speed; one left
        // out keeps its zeros, which is calm air.
        if (words.take("wind")) {
            scene.surfaceWindFrom = words.number("the wind direction");
            scene.surfaceWindKt = words.number("the wind speed");
        }
        if (words.take("aloft")) {
            scene.aloftWindFrom = words.number("the wind direction aloft");
            scene.aloftWindKt = words.number("the wind speed aloft");
        }
    } else if (kind == "runway") {
        const std::string first = words.text("the runway");
        const std::string second = words.text("the opposite runway");
        const GeoPosition firstThreshold = lf_position(words);
        const GeoPosition secondThreshold = lf_position(words);
        // One statement describes both directions: the first position belongs to the first name,
        // and each end stores the other's name as its opposite.
        scene.runways[first] = {firstThreshold, second};
        scene.runways[second] = {secondThreshold, first};
    } else if (kind == "point") {
        const std::string name = words.text("the point's name");
        scene.points[name] = lf_position(words);
    } else {
        words.fail(fmt::format("\"{}\" is no statement", kind));
    }
}

// Every runway and point a leg names must be described.
void lf_checkNames(const Scene& scene, const Flight& flight)
{
    // Stands are not looked up, as the scene holds no list of them.
    const auto point = [&](const std::string& name) {
        if (!scene.points.contains(name))
            throw std::runtime_error(fmt::format("{}: no point {}", flight.callsign, name));
    };
    const auto runway = [&](const std::string& name) {
        // The name is empty for a taxi that does not end on a runway, which is valid. The other
        // legs with a runway cannot get here without a name.
        if (!name.empty() && !scene.runways.contains(name))
            throw std::runtime_error(fmt::format("{}: no runway {}", flight.callsign, name));
    };
    // A leg holds one alternative, so at most one of these tests matches; waits, push-backs,
    // stands and overflights name no runway or point and pass.
    for (const Leg& leg : flight.legs) {
        if (const auto* at = std::get_if<AtLeg>(&leg))
            point(at->point);
        if (const auto* taxi = std::get_if<TaxiLeg>(&leg)) {
            for (const auto& name : taxi->via)
                point(name);
            runway(taxi->runway);
        }
        if (const auto* land = std::get_if<LandLeg>(&leg)) {
            for (const auto& name : land->via)
                point(name);
            runway(land->runway);
        }
        if (const auto* takeOff = std::get_if<TakeOffLeg>(&leg))
            runway(takeOff->runway);
        if (const auto* goAround = std::get_if<GoAroundLeg>(&leg))
            runway(goAround->runway);
    }
}

std::vector<std::string> lf_words(const std::string& line)
{
    // Without a "#" the search gives npos and the whole line is kept. The cut also applies inside
    // a word: "A#1" leaves "A".
    std::istringstream stream(line.substr(0, line.find('#')));
    std::vector<std::string> words;
    // Extraction skips all white space, so tabs separate words too and a carriage return at the
    // line's end does no harm.
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

} // namespace

Scene gf_readScene(const std::filesystem::path& file)
{
    std::ifstream input(file);
    if (!input)
        throw std::runtime_error("cannot read the scene " + file.string());
    Scene scene;
    try {
        std::string text;
        // The count rises for blank and comment lines as well, because "continue" still runs the
        // increment; messages thus give the line as an editor shows it.
        for (int number = 1; std::getline(input, text); ++number) {
            std::vector<std::string> words = lf_words(text);
            if (words.empty())
                continue;
            const std::string kind = words.front();
            Words rest({words.begin() + 1, words.end()}, number);
            if (kind == "flight") {
                // The new flight goes to the back of the list, and the legs on the lines after it
                // are added there.
                scene.flights.push_back(lf_flightHeader(rest));
            } else if (!scene.flights.empty()) {
                scene.flights.back().legs.push_back(lf_leg(kind, rest));
            } else {
                lf_sceneStatement(kind, rest, scene);
            }
            rest.expectEnd();
        }
        // These checks belong to no single line, so their messages name the flight's callsign
        // instead.
        for (const Flight& flight : scene.flights) {
            if (flight.legs.empty())
                throw std::runtime_error(fmt::format("{} has no legs", flight.callsign));
            lf_checkNames(scene, flight);
        }
    } catch (const std::runtime_error& error) {
        throw std::runtime_error(fmt::format("{}: {}", file.string(), error.what()));
    }
    return scene;
}

} // namespace demo
