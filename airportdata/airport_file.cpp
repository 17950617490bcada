/*
 * Builds the XML text of an airport file from a ParkAirport and reads single parameters and
 * attributes back from such documents. fileText appends the meta block, the parameters and the
 * stands in that order and gives no text if one of the blocks fails, so that its callers write
 * nothing. There are two forms: the generated one describes the stands in full, the learned one
 * holds the settings in force, the changes to stands and their park options. g_handmade adds
 * parameters of its own and has the stands written whole in either form.
 */
#include "airportdata/airport_file.h"

#include "airportdata/loaded_airport.h"
#include "foundation/geometry.h"
#include "platform/system/file_replace.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"

#include <numbers>
#include <sstream>

#include <fmt/format.h>

namespace {

constexpr double degreesPerRadian = 180.0 / std::numbers::pi;

const char* lf_boolText(bool value) { return value ? "true" : "false"; }

// The parameters of the <parameters> block, appended in order; ok() tells whether every one was.
class ParameterBlock {
public:
    // A pugi::xml_node is a handle into the document, so the copy kept here still changes the
    // document itself. An empty handle, as append_child returns on failure, makes ok_ false from
    // the start.
    explicit ParameterBlock(pugi::xml_node block) : block_(block), ok_(!block.empty()) {}

    void text(std::string_view name, std::string_view value)
    {
        // ok_ comes first in the condition, so after one failure nothing more is appended and the
        // result stays false. Callers can add all their parameters and ask ok() once at the end.
        ok_ = ok_ && gf_appendParameterElement(block_, name, value);
    }
    void flag(std::string_view name, bool value)
    {
        ok_ = ok_ && gf_appendBoolParameterElement(block_, name, value);
    }
    void number(std::string_view name, int32_t value)
    {
        ok_ = ok_ && gf_appendIntParameterElement(block_, name, value);
    }
    bool ok() const { return ok_; }

private:
    pugi::xml_node block_;
    bool ok_;
};

// The parking settings in force at the airport, as the learned form keeps them.
void lf_writeLearnedSettings(ParameterBlock& block)
{
    block.number(LATERAL_RANGE.name, LATERAL_RANGE.current);
    block.flag(AUTO_RANGE.name, AUTO_RANGE.current);
    block.flag(WEEK.name, WEEK.current);
    block.flag(PARK_FAKE.name, PARK_FAKE.current);
    block.flag(PARK_SOFT.name, PARK_SOFT.current);
    block.number(parking_percentage.name, parking_percentage.current);
    block.flag(INITIAL_LOAD_ONLY.name, INITIAL_LOAD_ONLY.current);
    block.number(MAX_FIT.name, MAX_FIT.current);
    // A negative value is not written, so the parameter is then absent from the file.
    if (MAX_LIVE.current >= 0)
        block.number(MAX_LIVE.name, MAX_LIVE.current);
    block.flag(LEARN_SOFT.name, LEARN_SOFT.current);
}

bool lf_writeAirportParameters(pugi::xml_node document, const ParkAirport& airport,
                               bool learned)
{
    ParameterBlock block(document.append_child("parameters"));
    block.text("airport_name", airport.airportName);
    block.text("publisher", airport.publisher);
    if (g_handmade)
        block.text("handmade", "true");
    // The learned form leaves the altitude out unless the airport is handmade.
    if (!learned || g_handmade)
        block.number("altitude", airport.altitude);
    // Taken from the same vector that fileText writes out, so it equals the number of parkpos
    // elements.
    block.number("num_parkpos", static_cast<int32_t>(airport.stands.size()));
    if (g_handmade) {
        block.number("Qf_real", airport.qfReal);
        block.number("Qf_soft", airport.qfSoft);
    }
    // Only an airport without a known publisher carries the path of its BGL file and the
    // manifest's texts.
    if (airport.publisher == "unknown") {
        block.text("BGLpath", airport.bglPath);
        block.text("manufacturer", airport.manufacturer);
        block.text("creator", airport.creator);
    }
    if (learned)
        lf_writeLearnedSettings(block);
    return block.ok();
}

void lf_setAttribute(pugi::xml_node element, const char* name, std::string_view value)
{
    // set_value takes a zero-terminated text, which a string_view need not be; hence the copy.
    element.append_attribute(name).set_value(std::string(value).c_str());
}

// The stand as the generated form writes it: position, heading, radius and kind.
void lf_writeWholeStand(pugi::xml_node element, const ParkPos& stand)
{
    // Six decimals of a degree resolve about 0.11 m in latitude.
    lf_setAttribute(element, "latitude", fmt::format("{:.6f}", stand.latitude));
    lf_setAttribute(element, "longitude", fmt::format("{:.6f}", stand.longitude));
    // The heading is held in radians: pi / 2 is written as "90.0".
    lf_setAttribute(element, "heading", fmt::format("{:.1F}", stand.heading * degreesPerRadian));
    lf_setAttribute(element, "radius", fmt::format("{:.1F}", stand.radius * metresPerNm));
    // A helipad gets heli and no cargo attribute; any other stand gets cargo, whether true or
    // false.
    if (stand.heli)
        lf_setAttribute(element, "heli", "true");
    else
        lf_setAttribute(element, "cargo", lf_boolText(stand.cargo));
    lf_setAttribute(element, "ramp", lf_boolText(stand.ramp));
    if (stand.manual)
        lf_setAttribute(element, "manual", "true");
}

// What the learning changed of a stand that the airport file holds.
void lf_writeStandChange(pugi::xml_node element, const ParkPos& stand)
{
    // The new value is written together with its change mark. A stand with neither change leaves
    // an element that holds just its id, apart from its options.
    if (stand.radiusChanged) {
        lf_setAttribute(element, "radius_change", "true");
        lf_setAttribute(element, "radius", fmt::format("{:.1F}", stand.radius * metresPerNm));
    }
    if (stand.cargoChanged) {
        lf_setAttribute(element, "cargo_change", "true");
        lf_setAttribute(element, "cargo", lf_boolText(stand.cargo));
    }
}

// The airline and type are written only when the registration does not give them.
void lf_writeParkOption(pugi::xml_node stand, const ParkOption& entry)
{
    pugi::xml_node element = stand.append_child("opt");
    lf_setAttribute(element, "reg", entry.registration);
    if (!gf_registeredAirlineAndType(entry.registration)) {
        lf_setAttribute(element, "airl", entry.airline);
        lf_setAttribute(element, "type", entry.type);
    }
    if (entry.soft)
        lf_setAttribute(element, "soft", "true");
    lf_setAttribute(element, "day", fmt::format("{}", entry.day));
    lf_setAttribute(element, "hh", gf_bitset2hours(entry.halfHours));
    // Two callsigns share one attribute: "ABC" and "DEF" become "ABC:DEF". With both empty the
    // attribute is left out.
    const std::string callsigns =
        entry.callsign2.empty() ? entry.callsign : entry.callsign + ":" + entry.callsign2;
    if (!callsigns.empty())
        lf_setAttribute(element, "cs", callsigns);
}

void lf_writeParkPos(pugi::xml_node parkpositions, const ParkPos& stand, bool learned)
{
    pugi::xml_node element = parkpositions.append_child("parkpos");
    lf_setAttribute(element, "id", stand.id);
    // In the learned form an ordinary stand is reduced to its changes. A manual stand is written
    // whole there too, as is every stand of a handmade airport.
    if (!learned || stand.manual || g_handmade)
        lf_writeWholeStand(element, stand);
    else
        lf_writeStandChange(element, stand);
    // The generated form ends here, without any park options.
    if (!learned)
        return;
    for (const ParkOption& entry : stand.options) {
        // Entries with sequence 0 are not written.
        if (entry.sequence != 0)
            lf_writeParkOption(element, entry);
    }
}

} // namespace

std::optional<std::string> ParkAirport::fileText(bool learnedFileMode) const
{
    pugi::xml_document document;
    // The blocks are appended directly to the document, side by side and without a common root
    // element. The meta block comes first, and if it fails the parameters are not attempted.
    if (!gf_writeMetaBlock(document) ||
        !lf_writeAirportParameters(document, *this, learnedFileMode))
        return std::nullopt;
    // A file without its stands would replace the stands and the learned entries with nothing.
    pugi::xml_node parkpositions = document.append_child("parkpositions");
    if (!parkpositions)
        return std::nullopt;
    for (const ParkPos& stand : stands)
        lf_writeParkPos(parkpositions, stand, learnedFileMode);
    std::ostringstream text;
    document.save(text);
    return text.str();
}

bool ParkAirport::saveToFile(const std::filesystem::path& path, bool learnedFileMode) const
{
    const std::optional<std::string> text = fileText(learnedFileMode);
    // Without a text the replacement is not started, so a file already at the path stays as it is.
    return text && gf_platformReplaceFile(path, *text);
}

std::optional<bool> gf_readBoolParameter(const pugi::xml_node& document, std::string_view key)
{
    // A missing parameter gives no value, which callers can tell apart from one that is present
    // and false. The two readers below keep the same rule for numbers and texts.
    const pugi::xml_node entry = gf_findParameter(document, key);
    if (!entry)
        return std::nullopt;
    return gf_parameterFlag(entry);
}

std::optional<int32_t> gf_readIntParameter(const pugi::xml_node& document, std::string_view key)
{
    const pugi::xml_node entry = gf_findParameter(document, key);
    if (!entry)
        return std::nullopt;
    return gf_parameterInt(entry);
}

std::optional<std::string> gf_readTextParameter(const pugi::xml_node& document,
                                                std::string_view key)
{
    const pugi::xml_node entry = gf_findParameter(document, key);
    if (!entry)
        return std::nullopt;
    return gf_parameterText(entry);
}

int32_t gf_attributeInt(const pugi::xml_node& element, std::string_view name)
{
    // A missing attribute gives 0, so here it cannot be told apart from a written 0. The name is
    // copied because pugixml needs a zero-terminated text.
    return element.attribute(std::string(name).c_str()).as_int(0);
}
