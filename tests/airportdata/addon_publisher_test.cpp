// The publisher of an add-on airport: from the BGL file's path, from the database's publisher
// names, and from the manifest.json of the package that holds the file.

#include "airportdata/addon_publisher.h"

#include "airportdata/scan_log.h"
#include "refdata/dbase.h"
#include "tests/airportdata/airport_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

namespace fs = std::filesystem;
using testing_support::writeFile;

// Each test lays out a package with package(), hands the BGL path to the publisher lookup and then
// checks both the returned record and the lines the lookup put in the scan log. The publisher
// table and the scan log are global, so the constructor fills the one and starts the other before
// a test body runs.
class AddonPublisher : public airport_testing::AirportFolders {
protected:
    AddonPublisher()
    {
        // The second text of each pair is the one looked for, in lower case: "flyhigh" is found in
        // "FlyHigh Studio" as well as in "the flyhigh team", and the first text, "FlyHigh", is
        // what comes back as publisher.
        gf_startScanLog();
        dbase.publishers = {{"My Sims", "mysims"}, {"FlyHigh", "flyhigh"}};
    }
    // The table outlives the fixture, so it is emptied for the tests that follow.
    ~AddonPublisher() override { dbase.publishers.clear(); }

    fs::path community() const { return folders.root() / "MSFS Packages" / "Community"; }

    // The BGL file's path (the file itself is not needed), with the package's manifest when
    // one is given.
    std::string package(const std::string& name, const std::string& manifest = "") const
    {
        // For "mysims-egll" the result is Community/mysims-egll/scenery/airport.bgl, which puts
        // the manifest one folder above the BGL file's own folder.
        const fs::path folder = community() / name;
        fs::create_directories(folder / "scenery");
        // An empty text means no manifest file at all; a test that needs an empty manifest has to
        // write it itself.
        if (!manifest.empty())
            writeFile(folder / "manifest.json", manifest);
        return (folder / "scenery" / "airport.bgl").string();
    }

    static bool scanLogHas(const std::string& text)
    {
        // The text has to lie within one entry of the log, but an entry can itself hold a line
        // break, as the "\nTry find publisher in: " text shows.
        const auto lines = gf_scanLogLines();
        return std::ranges::any_of(
            lines, [&](const std::string& line) { return line.find(text) != line.npos; });
    }
};

TEST_F(AddonPublisher, FromThePathWithoutAManifest)
{
    // The manifest names a known publisher, yet the path settles the matter first: the publisher
    // is "simaddon" and the creator stays empty.
    const std::string simaddon = package("Asobo-Airport-EGLL", R"({"creator": "FlyHigh"})");
    const PublisherInfo own = gf_publisherOfAddon(simaddon);
    EXPECT_EQ(own.publisher, "simaddon");
    EXPECT_EQ(own.creator, "");
    EXPECT_TRUE(scanLogHas("\nTry find publisher in: " + simaddon));
    EXPECT_TRUE(scanLogHas("from filename => publisher simaddon"));

    const PublisherInfo named = gf_publisherOfAddon(package("mysims-egll", R"({"creator": "x"})"));
    EXPECT_EQ(named.publisher, "My Sims");
    EXPECT_TRUE(scanLogHas("publisher \"My Sims\" found"));
    // The log is not started again between the two lookups, so this covers both of them: neither
    // got as far as the manifest.
    EXPECT_FALSE(scanLogHas("manifest.json found"));
}

TEST_F(AddonPublisher, FromTheManifestsManufacturerOrCreator)
{
    // The manufacturer is tried before the creator, and a null manufacturer comes back as an empty
    // text. When neither matches, the publisher is "unknown" but the raw names and the title are
    // still returned.
    const struct {
        const char* name;
        std::string manifest;
        PublisherInfo expected;
        std::string line;
    } cases[] = {
        {"manufacturer",
         R"({"manufacturer": "FlyHigh Studio", "creator": "Someone", "title": "EGLL London"})",
         {"FlyHigh", "FlyHigh Studio", "Someone", "EGLL London"},
         "from manifest.json: manufacturer \"FlyHigh Studio\" => publisher \"FlyHigh\""},
        {"null manufacturer, creator",
         R"({"manufacturer": null, "creator": "the flyhigh team", "title": "T"})",
         {"FlyHigh", "", "the flyhigh team", "T"},
         "from manifest.json creator \"the flyhigh team\" => publisher \"FlyHigh\""},
        {"neither known", R"({"manufacturer": "Abc", "creator": "Def", "title": "EGLL"})",
         {"unknown", "Abc", "Def", "EGLL"},
         "no valid info found in manifest about publisher, manufacturer:\"Abc\", "
         "creator:\"Def\" "},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        gf_startScanLog();
        // The folder names "package-..." contain none of the publisher texts, so the path gives no
        // answer and the manifest has to.
        const std::string path = package(std::string("package-") + test.name, test.manifest);
        const PublisherInfo info = gf_publisherOfAddon(path);
        EXPECT_EQ(info.publisher, test.expected.publisher);
        EXPECT_EQ(info.manufacturer, test.expected.manufacturer);
        EXPECT_EQ(info.creator, test.expected.creator);
        EXPECT_EQ(info.title, test.expected.title);
        EXPECT_TRUE(scanLogHas(test.line));
        EXPECT_TRUE(scanLogHas("manifest.json found"));
    }
}

TEST_F(AddonPublisher, AnUnreadableManifestGivesNoPublisher)
{
    // The first text breaks off and fails while it is parsed; the second is valid JSON and fails
    // when the creator is taken as text. Both must end in a logged exception and an "unknown"
    // publisher, not in an exception that reaches the caller.
    const struct {
        const char* name;
        std::string manifest;
    } cases[] = {{"not JSON", "{\"creator\": "}, {"a number for a text", R"({"creator": 7})"}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        gf_startScanLog();
        const PublisherInfo info =
            gf_publisherOfAddon(package(std::string("package-") + test.name, test.manifest));
        EXPECT_EQ(info.publisher, "unknown");
        EXPECT_EQ(info.creator, "");
        EXPECT_TRUE(scanLogHas("exception in lf_searchManifest: "));
        EXPECT_TRUE(scanLogHas("===> No publisher found"));
    }
}

TEST_F(AddonPublisher, OutsideCommunityTheFoldersAboveTheFileAreTried)
{
    // From the file upwards the search meets world without a manifest, scenery with an empty one
    // and pkg with a usable one.
    const fs::path root = folders.root() / "MSFS Packages" / "Official" / "OneStore" / "pkg";
    fs::create_directories(root / "scenery" / "world");
    writeFile(root / "manifest.json", R"({"creator": "FlyHigh"})");
    // An empty manifest in a folder nearer the file is passed over.
    writeFile(root / "scenery" / "manifest.json", "");
    // The search is called directly here, because the found flag and the raw creator are what is
    // checked; no match against the publisher table is involved.
    const ManifestInfo manifest =
        gf_searchManifest((root / "scenery" / "world" / "airport.bgl").string());
    EXPECT_TRUE(manifest.found);
    EXPECT_EQ(manifest.creator, "FlyHigh");
    EXPECT_TRUE(scanLogHas((root / "manifest.json").string() + " found"));
}

TEST_F(AddonPublisher, ACommunityPackageWithoutManifestLooksFurtherUp)
{
    const std::string path = package("no-manifest");
    // This manifest lies in Community itself, one folder above the package. Its "mysims" is turned
    // into the name "My Sims", while the manufacturer field keeps the text as written.
    writeFile(community() / "manifest.json", R"({"manufacturer": "mysims"})");
    const PublisherInfo info = gf_publisherOfAddon(path);
    EXPECT_EQ(info.publisher, "My Sims");
    EXPECT_EQ(info.manufacturer, "mysims");

    // Nothing anywhere: no publisher.
    fs::remove(community() / "manifest.json");
    gf_startScanLog();
    EXPECT_EQ(gf_publisherOfAddon(path).publisher, "unknown");
    EXPECT_TRUE(scanLogHas("===> No publisher found"));
}

} // namespace
