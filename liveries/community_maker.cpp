/*
 * Turns a list of liveries into an add-on package on disk. gf_makeTrafficPackage writes the
 * manifest, has gf_fakeAircraftOf group the liveries by type, and passes each group to
 * gf_writeFakeAircraft. The configuration text is built in UTF-8 throughout and converted to the
 * model's encoding only as it is written. A livery's place within its model ties the output
 * together: it gives the section number, the texture line and the texture folder. A failed write
 * raises and leaves the files already written in place.
 */
#include "liveries/community_maker.h"

#include "foundation/text_conversion.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <fmt/format.h>

namespace {

namespace fs = std::filesystem;

constexpr std::array<CfgEncoding, 4> encodingTurns{
    CfgEncoding::eightBit, CfgEncoding::utf8WithBom, CfgEncoding::utf16LittleEndian,
    CfgEncoding::utf16BigEndian};

// The texture folder of a livery: the airline and its place in the file, as add-ons name them.
std::string lf_textureName(const Livery& livery, std::size_t index)
{
    // Without an airline the name starts with "GEN", so the livery at place 3 gets "GEN3".
    std::string name = livery.airline.empty() ? std::string("GEN") : livery.airline;
    // The result becomes part of a folder name, so "A-B" turns into "A_B". The cast matters
    // because std::isalnum is undefined for negative char values, which bytes above 127 can be.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    // The index keeps two liveries of one airline apart within a model: XYZ at places 0 and 3
    // gives "XYZ0" and "XYZ3".
    return fmt::format("{}{}", name, index);
}

void lf_appendSection(std::string& text, const Livery& livery, std::size_t index)
{
    text += fmt::format("[FLTSIM.{}]\r\n", index);
    text += fmt::format("title = \"{}\"\r\n", livery.title);
    text += "model = \"\"\r\n";
    text += fmt::format("texture = \"{}\"\r\n", lf_textureName(livery, index));
    if (!livery.atcId.empty())
        text += fmt::format("atc_id = \"{}\"\r\n", livery.atcId);
    // Private aircraft name no airline: the scan gives them the private code itself.
    if (!livery.airline.empty() && livery.airline != "PVT")
        text += fmt::format("icao_airline = \"{}\"\r\n", livery.airline);
    // Unlike icao_airline above, this line and the parking codes are written for every livery,
    // with an empty value when there is no airline.
    text += fmt::format("atc_airline = \"{}\"\r\n", livery.airline);
    text += "atc_flight_number = \"\"\r\n";
    text += fmt::format("atc_parking_types = \"{}\"\r\n", livery.cargo ? "CARGO" : "GATE,RAMP");
    text += fmt::format("atc_parking_codes = \"{}\"\r\n", livery.airline);
    text += fmt::format("ui_manufacturer = \"{}\"\r\n", livery.type);
    text += fmt::format("ui_type = \"{}\"\r\n", livery.type);
    text += fmt::format("ui_variation = \"{}\"\r\n", livery.title);
    text += "ui_createdby = \"Morvane\"\r\n";
    text += fmt::format("description = \"{} in the colours of {}\"\r\n", livery.type,
                        livery.airline);
    text += "isAirTraffic = 1\r\nisUserSelectable = 0\r\n\r\n";
}

// The eight-bit form is the UTF-8 bytes unchanged and without a mark; the other three start with
// their byte-order mark.
std::string lf_encoded(const std::string& text, CfgEncoding encoding)
{
    switch (encoding) {
    case CfgEncoding::eightBit:
        return text;
    case CfgEncoding::utf8WithBom:
        return "\xEF\xBB\xBF" + text;
    case CfgEncoding::utf16LittleEndian:
    case CfgEncoding::utf16BigEndian:
        break;
    }
    const bool little = encoding == CfgEncoding::utf16LittleEndian;
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    // Each UTF-16 unit is split by hand, so the result does not depend on the machine's byte
    // order. The unit 0x00E9 becomes E9 00 in little-endian and 00 E9 in big-endian form.
    for (const char16_t unit : gf_utf8ToWide(text)) {
        const auto low = static_cast<char>(unit & 0xFF);
        const auto high = static_cast<char>(unit >> 8);
        bytes += little ? low : high;
        bytes += little ? high : low;
    }
    return bytes;
}

void lf_writeFile(const fs::path& path, const std::string& bytes)
{
    // Binary mode keeps the CR LF pairs and the UTF-16 bytes from being altered by newline
    // translation.
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream << bytes;
    stream.close();
    // Tested after close, which flushes the buffer, so a failed open, write or final flush all end
    // here.
    if (!stream)
        throw std::runtime_error(fmt::format("cannot write {}", path.string()));
}

} // namespace

std::string gf_aircraftCfgText(const FakeAircraft& aircraft)
{
    std::string text = "[VERSION]\r\nmajor = 1\r\nminor = 0\r\n\r\n[GENERAL]\r\n";
    text += fmt::format("atc_type = \"{}\"\r\n", aircraft.type);
    text += fmt::format("atc_model = \"{}\"\r\n", aircraft.type);
    text += fmt::format("icao_type_designator = \"{}\"\r\n", aircraft.type);
    text += "category = \"airplane\"\r\n\r\n";
    for (std::size_t index = 0; index < aircraft.liveries.size(); ++index)
        lf_appendSection(text, aircraft.liveries[index], index);
    return text;
}

void gf_writeFakeAircraft(const fs::path& package, const FakeAircraft& aircraft)
{
    const fs::path folder = package / "SimObjects" / "Airplanes" / aircraft.folder;
    fs::create_directories(folder);
    lf_writeFile(folder / "aircraft.cfg",
                 lf_encoded(gf_aircraftCfgText(aircraft), aircraft.encoding));
    // The same liveries and indexes go to lf_textureName as in the section text, so each folder
    // matches its section's texture line. With textureFolders off the loop never starts.
    for (std::size_t index = 0; aircraft.textureFolders && index < aircraft.liveries.size();
         ++index) {
        const fs::path textures =
            folder / ("texture." + lf_textureName(aircraft.liveries[index], index));
        fs::create_directories(textures);
        lf_writeFile(textures / "texture.cfg", "[fltsim]\r\nfallback.1=..\\texture\r\n");
    }
}

std::vector<FakeAircraft> gf_fakeAircraftOf(const std::list<Livery>& liveries)
{
    std::vector<FakeAircraft> aircraft;
    for (const Livery& livery : liveries) {
        auto model = std::find_if(aircraft.begin(), aircraft.end(),
                                  [&](const FakeAircraft& a) { return a.type == livery.type; });
        if (model == aircraft.end()) {
            // The size is read before the new model is added: the first type gets turn 0, the
            // fourth turn 3, and the fifth starts again at 0.
            const CfgEncoding encoding = encodingTurns[aircraft.size() % encodingTurns.size()];
            aircraft.push_back({"AI_" + livery.type, livery.type, {}, encoding, true});
            // push_back may move the vector's storage, so the iterator has to be taken afresh.
            model = std::prev(aircraft.end());
        }
        model->liveries.push_back(livery);
    }
    return aircraft;
}

void gf_makeTrafficPackage(const fs::path& community, std::string_view package,
                           const std::list<Livery>& liveries)
{
    const fs::path folder = community / package;
    fs::create_directories(folder);
    // The doubled braces are fmt's way of writing a literal brace; only the title is filled in.
    lf_writeFile(folder / "manifest.json",
                 fmt::format("{{\"dependencies\": [], \"content_type\": \"AIRCRAFT\", "
                             "\"title\": \"{}\", \"creator\": \"Morvane\", "
                             "\"package_version\": \"1.0.0\"}}\r\n",
                             package));
    for (const FakeAircraft& aircraft : gf_fakeAircraftOf(liveries))
        gf_writeFakeAircraft(folder, aircraft);
}
