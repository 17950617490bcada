// plot_journal on a small hand-made journal, airport file and recording: the map it writes is
// well-formed SVG holding what a viewer needs, and converts to PNG as the demo converts it.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "tests/support/test_support.h"
#include "tool_runs.h"

namespace {

using tools_testing::gf_runTool;

// Several top-level elements with no common root, the shape in which lf_standPositions of the
// traffic test reads the real airport file. The two stands are the ones used by the journal below.
const std::string airport = R"(<?xml version="1.0"?>
<meta><info name="author" value="test" /></meta>
<parameters><parameter name="altitude" value="-11" /></parameters>
<parkpositions>
	<parkpos id="B16" latitude="52.314345" longitude="4.757118" heading="195.0" radius="17.0" />
	<parkpos id="H3" latitude="52.305917" longitude="4.770222" heading="275.0" radius="19.0" />
</parkpositions>
)";

// A snapshot line: the user at a stand, aircraft 2 at the position, aircraft 3 on H3 always.
std::string lf_snapshot(int t, double lat, double lon, int heading)
{
    // Doubled braces come out of fmt as single ones. The wall clock is a fixed base plus t, so t =
    // 2 gives 1766200002, in step with the created and removed lines of the journal.
    return fmt::format(
        R"({{"type":"snapshot","t":{},"wall":{},"user":{{"lat":52.3086,"lon":4.7639}},)"
        R"("objects":[{{"id":2,"lat":{},"lon":{},"heading":{}}},)"
        R"({{"id":3,"lat":52.305917,"lon":4.770222,"heading":275}}]}})"
        "\n",
        t, 1766200000 + t, lat, lon, heading);
}

// One aircraft that taxis from B16 toward H3 and is removed, one that never moves.
const std::string journal
    = R"({"type":"created","t":1,"wall":1766200001.0,"id":2,"title":"KLM Boeing 737-800",)"
      R"("tail":"PH-BXA"})"
      "\n"
      R"({"type":"created","t":1,"wall":1766200001.0,"id":3,"title":"Transavia Boeing 737-800",)"
      R"("tail":"PH-HSJ"})"
      "\n"
    + lf_snapshot(2, 52.314345, 4.757118, 195) + lf_snapshot(3, 52.312, 4.760, 140)
    + lf_snapshot(4, 52.308, 4.767, 130) + R"({"type":"removed","t":5,"wall":1766200005.0,"id":2})"
    + "\n";

// Two reports of one aircraft, 3 seconds apart and at different places, so that the recorded track
// has a line to draw. They carry the same registration as journal aircraft 2.
const std::string recording
    = "qa,4739782,52.314345,4.757118,0,0,1,195.0,0.0,KLM1234,B738,PH-BXA,AMS,BCN,"
      "1766199972.00,X,0,adsb_icao,0,-1,-1,-1,0,0,193.0,195.0,0,0,A3,0,0,0,0,0,0.5,-10.0,0,0,0,0,"
      "1,0,0,0\n"
      "qa,4739782,52.311000,4.762000,0,0,1,140.0,16.0,KLM1234,B738,PH-BXA,AMS,BCN,"
      "1766199975.00,X,0,adsb_icao,0,-1,-1,-1,0,0,138.0,140.0,0,0,A3,0,0,0,0,0,0.5,-10.0,0,0,0,0,"
      "1,0,0,0\n";

// The map as the tests query it, with the contents of its text elements gathered once by plot().
struct Plotted {
    pugi::xml_document svg;
    std::vector<std::string> texts;
    int status = 0;

    // Matches part of a text, so a label may carry more than the wanted words.
    bool hasText(const std::string& wanted) const
    {
        return std::ranges::any_of(
            texts, [&](const std::string& text) { return text.find(wanted) != std::string::npos; });
    }

    // Takes an XPath query and counts the matching nodes.
    std::size_t count(const char* query) const { return svg.select_nodes(query).size(); }
};

// GoogleTest builds a new fixture for every test, so each one gets its own folder with the three
// inputs and starts without a plot.svg.
class PlotJournal : public testing::Test {
protected:
    void SetUp() override
    {
        testing_support::writeFile(folder.path() / "EHAM.xml", airport);
        testing_support::writeFile(folder.path() / "journal.jsonl", journal);
        testing_support::writeFile(folder.path() / "traffic.txt", recording);
    }

    std::string file(const char* name) const { return (folder.path() / name).string(); }

    // Adds the airport file in front and the output path at the end, runs the tool and parses what
    // it wrote. Exit code and XML are checked here, so each test that draws a map also checks that
    // it is well-formed.
    Plotted plot(std::vector<std::string> arguments)
    {
        arguments.insert(arguments.begin(), {"--airport", file("EHAM.xml")});
        arguments.push_back(file("plot.svg"));
        Plotted plotted;
        std::string output;
        plotted.status = gf_runTool("plot_journal", arguments, &output);
        EXPECT_EQ(plotted.status, 0) << output;
        const pugi::xml_parse_result parsed = plotted.svg.load_file(file("plot.svg").c_str());
        EXPECT_TRUE(parsed) << parsed.description();
        for (const auto& node : plotted.svg.select_nodes("//text"))
            plotted.texts.push_back(node.node().child_value());
        return plotted;
    }

    testing_support::TempFolder folder;
};

TEST_F(PlotJournal, DrawsStandsTracksStandingAircraftUserScaleAndLegend)
{
    const Plotted plotted
        = plot({"--journal", file("journal.jsonl"), "--recording", file("traffic.txt")});
    EXPECT_STREQ(plotted.svg.document_element().name(), "svg");
    for (const char* text : {"B16", "H3", "PH-BXA", "Transavia Boeing 737-800", "user aircraft",
                             "KLM1234", "500 m", "recorded traffic", "stand of the airport file"})
        EXPECT_TRUE(plotted.hasText(text)) << text;
    // The moving aircraft in colour, the recording in grey; the standing one is no track.
    EXPECT_EQ(plotted.count("//polyline[@stroke='#1f77b4']"), 1u);
    EXPECT_EQ(plotted.count("//polyline[@stroke='#a0a0a0']"), 1u);
    // The standing aircraft is labelled with its title; its tail number joined to the title must
    // not appear.
    EXPECT_FALSE(plotted.hasText("PH-HSJ  Transavia"));
    // Lower limits, so further circles, such as more markers, do not break the test.
    EXPECT_GE(plotted.count("//circle"), 2u + 1u + 1u); // the stands, the user, a start marker
    EXPECT_GE(plotted.count("//polygon[@fill='#505050']"), 1u); // the standing aircraft
}

TEST_F(PlotJournal, FitsTheViewToTheTracksOnRequest)
{
    const Plotted airportView = plot({"--journal", file("journal.jsonl")});
    const Plotted tracksView = plot({"--journal", file("journal.jsonl"), "--view", "tracks"});
    // Without the 1.5 km margin around the stands the same stands lie farther apart.
    const auto standGap = [](const Plotted& plotted) {
        // The stroke colour picks out the stands from the other circles, so this must match the
        // colour the tool draws them in.
        const auto circles = plotted.svg.select_nodes("//circle[@stroke='#8c8c84']");
        EXPECT_GE(circles.size(), 2u);
        // Only the horizontal gap is compared, and its absolute value makes the order of the
        // circles irrelevant. The stands lie roughly 0.9 km apart from west to east, so a margin
        // of 1.5 km on both sides takes up most of the width of the airport view.
        return std::abs(circles[0].node().attribute("cx").as_double()
                        - circles[1].node().attribute("cx").as_double());
    };
    EXPECT_GT(standGap(tracksView), 1.5 * standGap(airportView));
}

TEST_F(PlotJournal, ConvertsToPngAsTheDemoDoes)
{
    try {
        // Called only for its exception, which turns a missing converter into a skipped test and
        // not a failed one.
        testing_support::findOnPath("convert");
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "ImageMagick is not installed";
    }
    // The returned map is not needed; the call is made for the plot.svg it leaves in the folder.
    plot({"--journal", file("journal.jsonl"), "--recording", file("traffic.txt")});
    const std::string command = "convert '" + file("plot.svg") + "' '" + file("plot.png") + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // A floor on the file size stands in for a comparison of pixels, which could differ between
    // converter versions.
    EXPECT_GT(std::filesystem::file_size(file("plot.png")), 10000u);
}

TEST_F(PlotJournal, RefusesMissingInputs)
{
    std::string output;
    // With no journal named the command line itself is wrong, which gives 2; a named journal that
    // cannot be found gives 1 and a message with its name.
    EXPECT_EQ(gf_runTool("plot_journal", {file("plot.svg")}, &output), 2);
    EXPECT_EQ(gf_runTool("plot_journal",
                         {"--journal", file("missing.jsonl"), "--airport", file("EHAM.xml"),
                          file("plot.svg")},
                         &output),
              1);
    EXPECT_NE(output.find("missing.jsonl"), std::string::npos) << output;
    // Holds for both runs above, as they were given the same output path: neither may leave a file
    // behind.
    EXPECT_FALSE(std::filesystem::exists(file("plot.svg")));
}

} // namespace
