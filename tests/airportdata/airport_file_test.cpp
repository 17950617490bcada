// The airport file writer in its generated and learned forms, read back as XML.

#include "airportdata/airport_file.h"
#include "airportdata/loaded_airport.h"
#include "settings/settings_keys.h"
#include "settings/settings_load.h"
#include "tests/airportdata/airport_fixture.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using airport_testing::entry;
using airport_testing::halfHours;
using airport_testing::stand;

// The attributes of an element as name=value pairs, in file order.
std::vector<std::pair<std::string, std::string>> lf_attributes(const pugi::xml_node& element)
{
    // A vector of pairs keeps the order and any repeated name, so a comparison with it also checks
    // the order in which the writer puts the attributes.
    std::vector<std::pair<std::string, std::string>> attributes;
    for (const pugi::xml_attribute attribute : element.attributes())
        attributes.emplace_back(attribute.name(), attribute.value());
    return attributes;
}

using Attributes = std::vector<std::pair<std::string, std::string>>;

// A test fills the airport, calls saved() with the form it wants and then looks at the parsed
// document through parameters() and parkpos(). What the learned form writes also depends on the
// global settings and on g_handmade, which a test sets before it saves.
class AirportFileWriter : public airport_testing::AirportFolders {
protected:
    // The settings the learned form keeps start as a start-up loads them from the fresh folder.
    AirportFileWriter()
    {
        // This comes first, since the tests change single settings afterwards and expect the
        // loaded values for the rest, such as PARK_SOFT "true".
        gf_registerAndLoadParameters();
        airport.icao = "EGLL";
        airport.airportName = "London Heathrow";
        airport.publisher = "stock";
        airport.altitude = 83;
        airport.qfReal = 55;
        airport.qfSoft = 12;
    }

    // Saves the airport and loads the file back.
    const pugi::xml_document& saved(bool learned)
    {
        // These are EXPECT checks because gtest's ASSERT macros need a function that returns void.
        // After a failure the test therefore goes on with whatever the document holds.
        EXPECT_TRUE(airport.saveToFile(file, learned));
        // Loading replaces the previous content of the document, so nodes taken from an earlier
        // save must not be used after this.
        const auto result = document.load_file(file.c_str());
        EXPECT_TRUE(result) << result.description();
        return document;
    }

    // The parameters in file order.
    Attributes parameters() const
    {
        Attributes names;
        for (const auto& parameter : document.child("parameters").children("parameter"))
            names.emplace_back(parameter.attribute("name").value(),
                               parameter.attribute("value").value());
        return names;
    }

    pugi::xml_node parkpos(const char* id) const
    {
        // A missing id gives pugixml's null node, whose attribute list is empty, so a stand that
        // was not written shows up as a failed comparison and not as a crash.
        return document.child("parkpositions").find_child_by_attribute("parkpos", "id", id);
    }

    ParkAirport airport;
    pugi::xml_document document;
    // It lies in the airports folder itself, beside the folders that the fixture creates.
    const fs::path file = paths::airports / "EGLL.xml";
};

TEST_F(AirportFileWriter, GeneratedFormWritesEveryStandWholeWithoutEntries)
{
    airport.publisher = "unknown";
    airport.bglPath = "Community\\egll\\scenery\\EGLL.bgl";
    airport.manufacturer = "Fly";
    // The stand gets an entry on purpose: the generated form has to leave it out, which the check
    // for a missing opt child confirms.
    airport.stands.push_back(stand("501", 51.4775, -0.4614, 90, 40,
                                   {entry("G-EUPA", "BAW", "A319", 2, halfHours({3}))}));
    airport.stands.push_back(stand("H1", 51.47, -0.45, 0, 15));
    // Both flags are set to show which one wins: the sixth attribute is heli, and cargo is not
    // written for this stand.
    airport.stands.back().heli = true;
    airport.stands.back().cargo = true;
    // The values are chosen to be rounded to one decimal: 359.94 becomes "359.9" and 30.04 becomes
    // "30.0".
    airport.stands.push_back(stand("C7", 51.46, -0.44, 359.94, 30.04));
    airport.stands.back().cargo = true;
    saved(false);

    const std::string text = testing_support::readFile(file);
    // The start is compared as raw text because the parsed document would not show the
    // declaration, the line breaks or the tabs.
    EXPECT_TRUE(text.starts_with("<?xml version=\"1.0\"?>\n<meta>\n\t<info ")) << text;
    EXPECT_EQ(document.child("meta").find_child_by_attribute("info", "name", "author")
                  .attribute("value").value(),
              std::string("Morvane"));
    // The creator is written although it is empty. The Qf values 55 and 12 set by the fixture have
    // no place in this form.
    const Attributes expectedParameters{
        {"airport_name", "London Heathrow"}, {"publisher", "unknown"}, {"altitude", "83"},
        {"num_parkpos", "3"}, {"BGLpath", "Community\\egll\\scenery\\EGLL.bgl"},
        {"manufacturer", "Fly"}, {"creator", ""}};
    EXPECT_EQ(parameters(), expectedParameters);

    EXPECT_EQ(lf_attributes(parkpos("501")),
              (Attributes{{"id", "501"}, {"latitude", "51.477500"}, {"longitude", "-0.461400"},
                          {"heading", "90.0"}, {"radius", "40.0"}, {"cargo", "false"},
                          {"ramp", "false"}}));
    EXPECT_FALSE(parkpos("501").child("opt"));
    const Attributes heli = lf_attributes(parkpos("H1"));
    // The attributes are id, latitude, longitude, heading and radius, so index 5 is the place of
    // heli or cargo, with ramp after it.
    EXPECT_EQ(heli[5], (std::pair<std::string, std::string>{"heli", "true"}));
    EXPECT_EQ(heli.size(), 7u) << "no cargo attribute beside heli";
    const Attributes cargo = lf_attributes(parkpos("C7"));
    EXPECT_EQ(cargo[3].second, "359.9");
    EXPECT_EQ(cargo[4].second, "30.0");
    EXPECT_EQ(cargo[5], (std::pair<std::string, std::string>{"cargo", "true"}));
    EXPECT_EQ(cargo[6], (std::pair<std::string, std::string>{"ramp", "false"}));
}

TEST_F(AirportFileWriter, LearnedFormKeepsTheChangesEntriesAndSettings)
{
    // With this record the entry for G-EUPA is expected to carry its registration without airline
    // and type. The entry without a registration has to name both, as nothing else would identify
    // it.
    dbase.dbase["G-EUPA"] = {"BAW", "A319", "", false};
    ParkOption known = entry("G-EUPA", "BAW", "A319", 2, halfHours({14, 15, 16}));
    known.callsign = "BAW12";
    known.callsign2 = "SHT4";
    ParkOption unknown = entry("", "EZY", "A320", 7, halfHours({0}), 2);
    unknown.soft = true;
    // Its sequence is 0, and it must not be written. It is placed between the other two, which
    // have to keep their order when it drops out.
    ParkOption unused = entry("", "DLH", "A20N", 1, halfHours({5}), 0);
    // Nothing about this stand itself was changed, so besides its entries the id alone is written;
    // position, heading and radius are left out.
    airport.stands.push_back(stand("501", 51.4775, -0.4614, 90, 40, {known, unused, unknown}));
    airport.stands.push_back(stand("502", 51.4776, -0.4615, 90, 40));
    airport.stands.back().radiusChanged = true;
    // The field holds nautical miles: 45 metres are 45 / 1852, and the file gives them back as
    // "45.0".
    airport.stands.back().radius = 45.0 / 1852;
    airport.stands.push_back(stand("503", 51.4777, -0.4616, 90, 40));
    airport.stands.back().cargoChanged = true;
    airport.stands.back().cargo = true;
    airport.stands.push_back(stand("X1", 51.4778, -0.4617, 180, 25));
    // A manual stand is written with its position and all its values, unlike the other stands
    // here, and is marked by a last attribute.
    airport.stands.back().manual = true;

    LATERAL_RANGE.current = 25;
    AUTO_RANGE.current = false;
    parking_percentage.current = 55;
    MAX_FIT.current = 20;
    // At -1 this setting is left out of the file, whereas the other settings listed below are
    // written even when they are false.
    MAX_LIVE.current = -1;
    saved(true);

    // The stand count 4 includes stands of which little more than the id is written. The altitude
    // and the Qf values are set in the airport but left out here.
    const Attributes expectedParameters{
        {"airport_name", "London Heathrow"}, {"publisher", "stock"}, {"num_parkpos", "4"},
        {"LATERAL_RANGE", "25"}, {"AUTO_RANGE", "false"}, {"WEEK", "false"},
        {"PARK_FAKE", "false"}, {"PARK_SOFT", "true"}, {"parking_percentage", "55"},
        {"INITIAL_LOAD_ONLY", "false"}, {"MAX_FIT", "20"}, {"LEARN_SOFT", "true"}};
    EXPECT_EQ(parameters(), expectedParameters) << "no altitude, Qf or MAX_LIVE -1";

    EXPECT_EQ(lf_attributes(parkpos("501")), (Attributes{{"id", "501"}}));
    std::vector<Attributes> options;
    for (const auto& option : parkpos("501").children("opt"))
        options.push_back(lf_attributes(option));
    // The half hours are joined by commas and the two callsigns by a colon. The soft attribute
    // appears for the entry where it is set and is absent from the other.
    const std::vector<Attributes> expectedOptions{
        {{"reg", "G-EUPA"}, {"day", "2"}, {"hh", "14,15,16"}, {"cs", "BAW12:SHT4"}},
        {{"reg", ""}, {"airl", "EZY"}, {"type", "A320"}, {"soft", "true"}, {"day", "7"},
         {"hh", "0"}}};
    EXPECT_EQ(options, expectedOptions);
    EXPECT_EQ(lf_attributes(parkpos("502")),
              (Attributes{{"id", "502"}, {"radius_change", "true"}, {"radius", "45.0"}}));
    EXPECT_EQ(lf_attributes(parkpos("503")),
              (Attributes{{"id", "503"}, {"cargo_change", "true"}, {"cargo", "true"}}));
    EXPECT_EQ(lf_attributes(parkpos("X1")),
              (Attributes{{"id", "X1"}, {"latitude", "51.477800"}, {"longitude", "-0.461700"},
                          {"heading", "180.0"}, {"radius", "25.0"}, {"cargo", "false"},
                          {"ramp", "false"}, {"manual", "true"}}));
}

TEST_F(AirportFileWriter, LearnedFormOfAHandmadeFileWritesEveryStandWhole)
{
    // This global flag, not an argument, makes the learned form write whole stands, and it also
    // brings the handmade, altitude and Qf parameters into the file.
    g_handmade = true;
    airport.stands.push_back(stand("501", 51.4775, -0.4614, 90, 40));
    airport.stands.back().radiusChanged = true;
    // Zero is a value of its own and must be written; it is -1 that leaves the parameter out.
    MAX_LIVE.current = 0;
    saved(true);

    const Attributes written = parameters();
    // The first seven parameters describe the airport and are compared in order. The settings come
    // after them, and of those MAX_LIVE alone is looked up.
    const Attributes head(written.begin(), written.begin() + 7);
    EXPECT_EQ(head, (Attributes{{"airport_name", "London Heathrow"}, {"publisher", "stock"},
                                {"handmade", "true"}, {"altitude", "83"}, {"num_parkpos", "1"},
                                {"Qf_real", "55"}, {"Qf_soft", "12"}}));
    EXPECT_NE(std::ranges::find(written, std::pair<std::string, std::string>{"MAX_LIVE", "0"}),
              written.end());
    // The seven are id, latitude, longitude, heading, radius, cargo and ramp. The stand's
    // radiusChanged flag adds nothing, since the radius is written anyway.
    EXPECT_EQ(lf_attributes(parkpos("501")).size(), 7u) << "whole, no radius_change";
    // The flag is global and the fixture does not reset it, so a later test would otherwise get
    // the handmade form too.
    g_handmade = false;
}

TEST_F(AirportFileWriter, AFileThatCannotBeWrittenFailsAndKeepsTheOldOne)
{
    testing_support::writeFile(file, "old");
    // A folder that bears the name of the target makes the first save fail; the second fails
    // because the parent folder does not exist. The writer has to report both by its result and is
    // not expected to create the folder.
    fs::create_directories(paths::airports / "folder.xml");
    EXPECT_FALSE(airport.saveToFile(paths::airports / "folder.xml", false));
    EXPECT_FALSE(airport.saveToFile(paths::airports / "missing" / "EGLL.xml", true));
    EXPECT_TRUE(airport.saveToFile(file, true));
    EXPECT_NE(testing_support::readFile(file), "old");
    // This runs after two failed saves and a successful one, so it checks that neither outcome
    // leaves a temporary file directly in the airports folder.
    for (const auto& item : fs::directory_iterator(paths::airports))
        EXPECT_EQ(item.path().string().find(".tmp"), std::string::npos) << item.path();
}

} // namespace
