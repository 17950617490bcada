// The lookup order of an airport's file, the link files, the probe of the stock archive and the
// download of archive files, against a download server in a file:// folder.

#include "airportdata/airport_lookup.h"
#include "foundation/file_utils.h"
#include "settings/settings_keys.h"
#include "startup/downloads.h"
#include "tests/airportdata/airport_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::writeFile;

using Files = std::vector<std::pair<fs::path, std::string>>;

// The ASCII text as UTF-16 little-endian with its byte-order mark.
std::string lf_utf16(std::string_view text)
{
    // The two bytes are the little-endian byte-order mark. Each character then becomes its own
    // byte followed by a zero, so the 27 characters of "archive/simaddon/EGLL.xml\r\n" give 2 + 54
    // = 56 bytes.
    std::string bytes = "\xff\xfe";
    for (const char character : text) {
        bytes += character;
        // Appended as a single character, because a zero inside a plain string literal would be
        // taken as its end.
        bytes += '\0';
    }
    return bytes;
}

// A case is set up in two halves: place() decides what lies in the two local folders, and serve()
// or serveStock() what the download server offers. The lookups then run against both, so a test
// can tell a local answer from one that needed the archive.
class AirportLookup : public airport_testing::ServedArchive {
protected:
    void place(const Files& files) const
    {
        // Both folders are emptied first, so that a case sees its own files and none from the case
        // before.
        for (const fs::path& folder : {paths::myThirdparty, paths::mySimaddon}) {
            fs::remove_all(folder);
            fs::create_directories(folder);
        }
        for (const auto& [path, content] : files)
            writeFile(path, content);
    }
    // The content does not matter to the lookup tests, which check that the file exists and which
    // reference comes back.
    void serveStock() const { serve("MSFS/archive/stock/EGLL.xml", "<stock/>"); }

    const fs::path thirdpartyXml = paths::myThirdparty / "EGLL.xml";
    const fs::path thirdpartyTxt = paths::myThirdparty / "EGLL.txt";
    const fs::path simaddonXml = paths::mySimaddon / "EGLL.xml";
    const fs::path simaddonTxt = paths::mySimaddon / "EGLL.txt";
};


TEST_F(AirportLookup, PlacesAreTriedInOrder)
{
    // The expected order is the my_thirdparty link, the my_thirdparty file, the my_simaddon link,
    // the my_simaddon file and last the stock archive. A local file is returned as its path and a
    // link as the archive reference written in it. An empty link file is skipped, but one with
    // unusable text ends the search with an empty result, even if files further down exist.
    const struct {
        const char* label;
        Files files;
        bool stockServed;
        std::string reference;
    } cases[] = {
        {"nothing anywhere", {}, false, ""},
        {"the stock archive", {}, true, "archive/stock/EGLL.xml"},
        {"my_simaddon file", {{simaddonXml, "x"}}, true, simaddonXml.string()},
        {"my_simaddon link before its file",
         {{simaddonTxt, "archive/simaddon/EGLL.xml\r\n"}, {simaddonXml, "x"}}, true,
         "archive/simaddon/EGLL.xml"},
        {"my_thirdparty file before my_simaddon",
         {{thirdpartyXml, "x"}, {simaddonTxt, "archive/simaddon/EGLL.xml"}}, true,
         thirdpartyXml.string()},
        {"my_thirdparty link before its file",
         {{thirdpartyTxt, "archive/thirdparty/Some%20Pub/EGLL.xml"}, {thirdpartyXml, "x"}}, false,
         "archive/thirdparty/Some%20Pub/EGLL.xml"},
        {"an empty link file is passed over", {{thirdpartyTxt, ""}, {thirdpartyXml, "x"}}, false,
         thirdpartyXml.string()},
        {"an empty link file alone", {{thirdpartyTxt, ""}}, true, "archive/stock/EGLL.xml"},
        {"blanks and CR after the name",
         {{thirdpartyTxt, "archive/simaddon/EGLL.xml  \t \r\nsecond line\r\n"}}, false,
         "archive/simaddon/EGLL.xml"},
        {"a link without an l names no file and ends the search",
         {{thirdpartyTxt, "nothing here\r\n"}, {thirdpartyXml, "x"}, {simaddonXml, "x"}}, true,
         ""},
        {"a UTF-16 link file", {{thirdpartyTxt, lf_utf16("archive/simaddon/EGLL.xml\r\n")}},
         false, "archive/simaddon/EGLL.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        place(c.files);
        // The stock file of an earlier case would otherwise still be served and turn an expected
        // empty result into a hit.
        fs::remove_all(downloads() / "MSFS");
        if (c.stockServed)
            serveStock();
        EXPECT_EQ(gf_findAirportFile("EGLL"), c.reference);
    }
}

TEST_F(AirportLookup, LinksToAnythingButAnArchiveFileNameNoFile)
{
    // A usable link has the kind stock or simaddon followed directly by the file, or thirdparty
    // with one publisher folder between. The publisher is checked after decoding too: %2F would
    // become a slash and %3F a question mark. A bare space is refused although %20 is accepted.
    const char* const links[] = {
        "archive/stock/../../secret/EGLL.xml",
        "archive/thirdparty/../stock/EGLL.xml",
        "archive/thirdparty/a/b/EGLL.xml",
        "archive/thirdparty/Some Pub/EGLL.xml",
        "archive/thirdparty/Pub%2F..%2F/EGLL.xml",
        "archive/thirdparty/Pub%20%3F/EGLL.xml",
        "archive/thirdparty/Pub?q=1/EGLL.xml",
        "archive/stock/EGLL.xml?x=.xml",
        "archive/stock/EG/L.xml",
        "archive/stock/EGLLX.xml",
        "archive/other/EGLL.xml",
        "http://elsewhere.example/EGLL.xml",
        "/etc/EGLL.xml",
        "airports/my_thirdparty/EGLL.xml",
    };
    serveStock();
    for (const char* link : links) {
        SCOPED_TRACE(link);
        // A local file lies next to the link and the stock file is served, so the empty result
        // below shows that a refused link is not replaced by either of them.
        place({{thirdpartyTxt, link}, {thirdpartyXml, "x"}});
        EXPECT_FALSE(gf_parseArchiveReference(link));
        EXPECT_EQ(gf_findAirportFile("EGLL"), "");
        EXPECT_TRUE(logged(fmt::format("===> {} names no archive file: \"{}\"",
                                       thirdpartyTxt.string(), link)));
    }
    // The publisher comes back decoded, with each %20 as a space, and brackets and digits are
    // allowed in it.
    const auto parsed = gf_parseArchiveReference("archive/thirdparty/Some%20Pub%20(2)/LOWI.xml");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->kind, "thirdparty");
    EXPECT_EQ(parsed->publisher, "Some Pub (2)");
    EXPECT_EQ(parsed->icao, "LOWI");
}

TEST_F(AirportLookup, OnlyPlainCodesBecomeFileNames)
{
    serveStock();
    // These two lie in the airports folder itself, where a code such as "../EGLL" would lead if it
    // were joined to the path of a folder below it. Without them the empty result would prove
    // little.
    writeFile(paths::airports / "EGLL.xml", "x");
    writeFile(paths::airports / "EGLL.txt", "archive/stock/EGLL.xml");
    // The refused codes have two or five characters, a blank, a slash, a parent folder or nothing
    // at all. Three or four letters and digits pass, in lower case too.
    for (const char* code : {"../EGLL", "EG", "EGLLX", "EG L", "", "EGL/"}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(gf_isAirportCode(code));
        EXPECT_EQ(gf_findAirportFile(code), "");
        EXPECT_FALSE(gf_airportFileExists(code));
    }
    EXPECT_TRUE(gf_isAirportCode("K7N"));
    EXPECT_TRUE(gf_isAirportCode("eh12"));
}

TEST_F(AirportLookup, ExistenceLooksAtTheFourFilesThenProbes)
{
    // Existence does not depend on what a local file holds: an empty link file counts here, while
    // gf_findAirportFile passes over the same file. The stock archive can still make the answer
    // true when no local file is there.
    const struct {
        const char* label;
        Files files;
        bool stockServed;
        bool exists;
    } cases[] = {
        {"nothing", {}, false, false},
        {"stock only", {}, true, true},
        {"an empty link file counts", {{thirdpartyTxt, ""}}, false, true},
        {"my_thirdparty file", {{thirdpartyXml, ""}}, false, true},
        {"my_simaddon link", {{simaddonTxt, "no l"}}, false, true},
        {"my_simaddon file", {{simaddonXml, ""}}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        place(c.files);
        fs::remove_all(downloads() / "MSFS");
        if (c.stockServed)
            serveStock();
        EXPECT_EQ(gf_airportFileExists("EGLL"), c.exists);
    }
}

TEST_F(AirportLookup, ProbesLeaveNoFileBehind)
{
    // The listing is compared again after a hit for EGLL and a miss for LOWI, with both lookup
    // functions, since either outcome could leave a download behind.
    const auto before = entries(".");
    serveStock();
    EXPECT_EQ(gf_findAirportFile("EGLL"), "archive/stock/EGLL.xml");
    EXPECT_TRUE(gf_airportFileExists("EGLL"));
    EXPECT_EQ(gf_findAirportFile("LOWI"), "");
    EXPECT_FALSE(gf_airportFileExists("LOWI"));
    EXPECT_EQ(entries("."), before);
    EXPECT_TRUE(entries(temporaryFolder()).empty());
}

TEST_F(AirportLookup, ArchiveFilesComeFromTheFolderOfTheirKind)
{
    // The contents name the kind and the simulator, so the text that arrives shows which folder it
    // came from. The third-party file exists under both simulators with different contents.
    serve("MSFS/archive/stock/EGLL.xml", "stock 2020");
    serve("MSFS/archive/simaddon/EGLL.xml", "simaddon 2020");
    serve("MSFS/archive/thirdparty/Some Pub/EGLL.xml", "thirdparty 2020");
    serve("MSFS2024/archive/thirdparty/Some Pub/EGLL.xml", "thirdparty 2024");
    const fs::path target = paths::airports / "park_airport.xml";
    // The setting matters for third-party files: they come from MSFS2024 when it is false and from
    // MSFS when it is true. Stock and simaddon files are found under MSFS even when it is false.
    const struct {
        bool msfs2020;
        const char* reference;
        const char* content;
    } cases[] = {
        {false, "archive/stock/EGLL.xml", "stock 2020"},
        {false, "archive/simaddon/EGLL.xml", "simaddon 2020"},
        {false, "archive/thirdparty/Some%20Pub/EGLL.xml", "thirdparty 2024"},
        {true, "archive/thirdparty/Some%20Pub/EGLL.xml", "thirdparty 2020"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        MSFS_2020.current = c.msfs2020;
        // An empty text means success. The target is the same for all cases, so each download also
        // has to replace the file of the one before.
        EXPECT_EQ(gf_downloadArchiveFile(c.reference, target), "");
        EXPECT_EQ(readFile(target), c.content);
    }
}

TEST_F(AirportLookup, AFailedDownloadIsReportedAndKeepsTheTarget)
{
    MSFS_2020.current = true;
    const fs::path target = paths::airports / "park_airport.xml";
    writeFile(target, "previous");
    // The argument true matches the setting made above, so this is the address that the failure
    // message has to quote.
    const std::string url = gf_downloadBaseUrl(true) + "archive/stock/LOWI.xml";
    const std::string failure = fmt::format("failed to download: \"{}\"", url);
    EXPECT_EQ(gf_downloadArchiveFile("archive/stock/LOWI.xml", target), failure);
    EXPECT_TRUE(logged(failure));

    // A reference of the wrong form gets its own message, which quotes the reference and no
    // address, unlike the failed download above.
    const std::string refusal = "refused archive reference: \"archive/../input/LOWI.xml\"";
    EXPECT_EQ(gf_downloadArchiveFile("archive/../input/LOWI.xml", target), refusal);
    EXPECT_TRUE(logged("===> " + refusal));
    // Checked after both failures, so neither the missing file nor the refused reference may have
    // touched the existing target.
    EXPECT_EQ(readFile(target), "previous");
}

} // namespace
