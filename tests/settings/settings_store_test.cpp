/*
 * Checks how a single setting is read from an XML document and how it is saved into the file.
 * Reading works on documents built in memory; saving and removing read the file, change one entry
 * and write the whole file again, leaving the other entries as they were. A file that does not
 * parse is never overwritten by a save. The last tests cover the meta block, which is written and
 * checked with the same document type, and a lookup whose query is malformed.
 */
#include "settings/settings_store.h"

#include "settings/settings_keys.h"
#include "tests/settings/settings_fixture.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using settings_testing::Entries;
using settings_testing::SettingsFixture;
using testing_support::readFile;
using testing_support::writeFile;

// EXPECT is used because ASSERT returns without a value and so does not compile in a function that
// returns something. A failure prints the XML and the test goes on.
pugi::xml_document lf_documentWith(const std::string& entry)
{
    pugi::xml_document document;
    const std::string xml = "<parameters>" + entry + "</parameters>";
    EXPECT_TRUE(document.load_string(xml.c_str())) << xml;
    return document;
}

// Nothing is escaped, so a key or value with a quote or markup character would break the XML.
std::string lf_entry(const std::string& key, const std::string& value)
{
    return "<parameter name=\"" + key + "\" value=\"" + value + "\"/>";
}

using StoreTest = SettingsFixture;

// Reading comes first, clamping to 2 to 100 second. Text without a leading number reads as 0 and
// ends at 2, as do "abc" and the empty value. Leading blanks, a sign and a 0x prefix are accepted,
// and whatever follows the digits is ignored. Numbers beyond 32 bits stop at the limit of the type
// instead of wrapping, so 99999999999 gives 100.
TEST_F(StoreTest, IntegersReadByTheLibraryRuleAndClamped)
{
    struct Case {
        const char* value;
        int32_t expected;
    };
    const Case cases[] = {
        {"abc", 2},          {"0x10", 16},          {"0X10", 16},  {" 12", 12},
        {"12abc", 12},       {"99999999999", 100},  {"-99999999999", 2},
        {"500", 100},        {"-5", 2},             {"", 2},       {"+40", 40},
    };
    for (const auto& c : cases) {
        const auto document = lf_documentWith(lf_entry("LATERAL_RANGE", c.value));
        // The result tells whether the entry exists, not whether its value was usable: "abc" also
        // returns true.
        EXPECT_TRUE(LATERAL_RANGE.load(document, false));
        EXPECT_EQ(LATERAL_RANGE.current, c.expected) << '"' << c.value << '"';
    }
    // Without an item there is no range, so the limit of the 32-bit type itself shows. The
    // temporary document lives until the end of the full expression, which keeps the node valid
    // during the call.
    EXPECT_EQ(gf_parameterInt(lf_documentWith(lf_entry("X", "99999999999")).first_child().first_child()),
              2147483647);
}

// 1, t, T, y and Y mean true, anything else false. Blanks are not skipped, so " true" is false,
// unlike the integers, where " 12" reads as 12.
TEST_F(StoreTest, FlagsReadByTheirFirstCharacter)
{
    struct Case {
        const char* value;
        bool expected;
    };
    const Case cases[] = {
        {"true", true},  {"True", true}, {"Yes", true},  {"y", true},    {"1", true},
        {"T", true},     {"false", false}, {"no", false}, {"N", false},  {"0", false},
        {"", false},     {" true", false},
    };
    for (const auto& c : cases) {
        // Starting from the opposite value shows that the load really wrote the flag.
        LOG.current = !c.expected;
        EXPECT_TRUE(LOG.load(lf_documentWith(lf_entry("LOG", c.value))));
        EXPECT_EQ(LOG.current, c.expected) << '"' << c.value << '"';
    }
}

// A missing value attribute and a missing entry are two different things. Without the attribute
// the item counts as found and reads as empty: false, 0 clamped to 2, or an empty text. Without
// the entry the load returns false and the item takes its default, here 10747.
TEST_F(StoreTest, EntryWithoutValueIsPresentAndReadsEmpty)
{
    const auto document = lf_documentWith(
        "<parameter name=\"LOG\"/><parameter name=\"LATERAL_RANGE\"/><parameter name=\"PORT_NUMBER\"/>");
    LOG.current = true;
    EXPECT_TRUE(LOG.load(document));
    EXPECT_FALSE(LOG.current);
    EXPECT_TRUE(LATERAL_RANGE.load(document, false));
    EXPECT_EQ(LATERAL_RANGE.current, 2);
    EXPECT_TRUE(PORT_NUMBER.load(document));
    EXPECT_EQ(PORT_NUMBER.get(), "");

    const auto empty = lf_documentWith("");
    EXPECT_FALSE(PORT_NUMBER.load(empty));
    EXPECT_EQ(PORT_NUMBER.get(), "10747");
}

// A save touches its own key alone: it adds no other defaults, keeps keys it does not know, and
// puts a new one at the end. The second save of MAX_LIVE has to find that entry instead of adding
// another.
TEST_F(StoreTest, SaveAppendsAMissingKeyThenChangesItInPlace)
{
    writeEntries({{"LOG", "true"}, {"UNKNOWN_KEY", "kept"}});
    MAX_LIVE.set(12);
    EXPECT_EQ(readEntries(), (Entries{{"LOG", "true"}, {"UNKNOWN_KEY", "kept"}, {"MAX_LIVE", "12"}}));
    // Assigning to current changes memory only, so a separate save is needed; set does both.
    LOG.current = false;
    LOG.save();
    MAX_LIVE.set(13);
    EXPECT_EQ(readEntries(), (Entries{{"LOG", "false"}, {"UNKNOWN_KEY", "kept"}, {"MAX_LIVE", "13"}}));
    EXPECT_TRUE(logged("MAX_LIVE=12"));
    EXPECT_TRUE(logged("LOG=false"));
    // The operator += adds the suffix to the file name itself, where /= would name an entry in a
    // folder.
    EXPECT_FALSE(fs::exists(fs::path(file()) += ".tmp"));
}

// Compared as exact text, so that indentation and attribute order count too. The second MAX_LIVE
// keeps its 2: a save changes the first match, the same one that a removal takes.
TEST_F(StoreTest, SaveGivesAValueAttributeAfterTheNameAndUpdatesOnlyTheFirstDuplicate)
{
    writeFile(file(), "<?xml version=\"1.0\"?>\n<parameters>\n\t<parameter name=\"LOG\" />\n"
                      "\t<parameter name=\"MAX_LIVE\" value=\"1\" />\n"
                      "\t<parameter name=\"MAX_LIVE\" value=\"2\" />\n</parameters>\n");
    LOG.current = true;
    LOG.save();
    MAX_LIVE.set(7);
    EXPECT_EQ(readFile(file()), "<?xml version=\"1.0\"?>\n<parameters>\n"
                                "\t<parameter name=\"LOG\" value=\"true\" />\n"
                                "\t<parameter name=\"MAX_LIVE\" value=\"7\" />\n"
                                "\t<parameter name=\"MAX_LIVE\" value=\"2\" />\n</parameters>\n");
}

// The file gets this one entry and no defaults; those are added by a load.
TEST_F(StoreTest, SaveWithoutFileCreatesOneWithTheEntry)
{
    PORT_NUMBER.set("4711");
    EXPECT_EQ(readEntries(), (Entries{{"PORT_NUMBER", "4711"}}));
}

// Two roots would not be well-formed XML, so the foreign root is replaced and not joined by a
// second one. Its text moves to the older generation.
TEST_F(StoreTest, SaveToAFileWithoutParametersElementWritesOnlyOneRoot)
{
    writeFile(file(), "<?xml version=\"1.0\"?>\n<other />\n");
    PORT_NUMBER.set("4711");
    EXPECT_EQ(readFile(file()), "<?xml version=\"1.0\"?>\n<parameters>\n"
                                "\t<parameter name=\"PORT_NUMBER\" value=\"4711\" />\n"
                                "</parameters>\n");
    EXPECT_EQ(readFile(paths::appDataFolder() / "parameters0.xml"),
              "<?xml version=\"1.0\"?>\n<other />\n");
}

// Unlike a load, which replaces a malformed file after keeping it, a save gives up and leaves the
// file as it is. Memory still takes the new value, so the session goes on with 12 while the log
// says that it was not saved.
TEST_F(StoreTest, SaveKeepsAnUnloadableFileAndItsSettings)
{
    const std::string corrupt = "<?xml version=\"1.0\"?>\n<parameters>\n\t<parameter name=\"LOG\"";
    writeFile(file(), corrupt);
    MAX_LIVE.set(12);
    EXPECT_EQ(readFile(file()), corrupt);
    EXPECT_EQ(MAX_LIVE.current, 12);
    EXPECT_TRUE(logged("===> MAX_LIVE not saved, \"" + file().string() + "\" is kept unchanged"));

    // The same holds for a folder in the file's place: the save must neither remove nor replace
    // it.
    fs::remove(file());
    fs::create_directories(file() / "inside");
    LOG.save();
    EXPECT_TRUE(fs::is_directory(file() / "inside"));
}

TEST_F(StoreTest, RemovalRemovesTheFirstEntryAndRewritesTheFileOtherwiseUnchanged)
{
    writeEntries({{"AFG_AUTOMATIC", "1"}, {"LOG", "true"}});
    // An item made on the spot is enough, since a removal needs the key and no place in the lists.
    const StringParameter obsolete{"AFG_AUTOMATIC", ""};
    EXPECT_TRUE(obsolete.remove());
    EXPECT_EQ(readEntries(), (Entries{{"LOG", "true"}}));
    EXPECT_TRUE(logged("Parameter AFG_AUTOMATIC removed"));

    // With nothing to remove, the call returns false and neither writes nor logs. Without a file
    // it must not create one either.
    const auto before = readFile(file());
    const auto linesBefore = logLines().size();
    EXPECT_FALSE(obsolete.remove());
    EXPECT_EQ(readFile(file()), before);
    EXPECT_EQ(logLines().size(), linesBefore);

    fs::remove(file());
    EXPECT_FALSE(obsolete.remove());
    EXPECT_FALSE(fs::exists(file()));
}

// Every write replaces the file whole: a reader on another thread never finds half a file.
TEST_F(StoreTest, ReadersNeverSeeAPartlyWrittenFile)
{
    // Sixty entries of 40 characters make the file long enough for a write in place to be caught
    // halfway.
    Entries entries;
    for (int i = 0; i < 60; ++i)
        entries.emplace_back("KEY_" + std::to_string(i), std::string(40, 'x'));
    writeEntries(entries);
    std::atomic<bool> writing{true};
    std::thread writer([&] {
        // The values run from 0 to 299, within the range of MAX_LIVE, so none is clamped and the
        // last one stored is 299.
        for (int i = 0; i < 300; ++i)
            MAX_LIVE.set(i % 300);
        writing = false;
    });
    int failures = 0;
    while (writing) {
        pugi::xml_document document;
        // A missing file fails to load just as a half-written one does, so the replacement may
        // leave no gap between the old file and the new.
        if (!document.load_file(file().c_str()))
            ++failures;
    }
    writer.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(storedValue("MAX_LIVE"), "299");
}

// The order of the five entries is part of the format checked here. With MSFS_2020 off, the last
// one reads 2024. The date is checked by its name alone, as its value is not fixed.
TEST_F(StoreTest, MetaBlockWrittenPassesTheCheck)
{
    MSFS_2020.current = false;
    pugi::xml_document document;
    ASSERT_TRUE(gf_writeMetaBlock(document));
    Entries infos;
    for (const auto& info : document.child("meta").children("info"))
        infos.emplace_back(info.attribute("name").value(), info.attribute("value").value());
    ASSERT_EQ(infos.size(), 5U);
    EXPECT_EQ(infos[0], (std::pair<std::string, std::string>{"author", "Morvane"}));
    EXPECT_EQ(infos[1], (std::pair<std::string, std::string>{"version", "10.8.2"}));
    EXPECT_EQ(infos[2].first, "date");
    EXPECT_EQ(infos[3].first, "copyright");
    EXPECT_FALSE(infos[3].second.empty());
    EXPECT_EQ(infos[4], (std::pair<std::string, std::string>{"MSFS", "2024"}));
    EXPECT_TRUE(gf_checkMetaBlock(document));
    EXPECT_FALSE(logged("===> meta data incorrect?"));
}

// Author and version are not enough without a date. The second document has all three names, but
// its meta element is below another root, and the check looks for it at the top level.
TEST_F(StoreTest, MetaBlockWithoutDateFailsTheCheck)
{
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string("<meta><info name=\"author\" value=\"Morvane\"/>"
                                     "<info name=\"version\" value=\"10.8.2\"/></meta><airport/>"));
    EXPECT_FALSE(gf_checkMetaBlock(document));
    EXPECT_TRUE(logged("===> meta data incorrect?"));

    pugi::xml_document nested;
    ASSERT_TRUE(nested.load_string("<root><meta><info name=\"author\"/><info name=\"date\"/>"
                                   "<info name=\"version\"/></meta></root>"));
    EXPECT_FALSE(gf_checkMetaBlock(nested));
}

// The apostrophe in the key ends the quoted text in the XPath query early, which makes the query
// malformed. The caller gets an empty node and the log the query, with no exception reaching the
// caller.
TEST_F(StoreTest, AQueryThatCannotBeEvaluatedFindsNothing)
{
    const auto document = lf_documentWith(lf_entry("LOG", "true"));
    EXPECT_FALSE(gf_findParameter(document, "it's"));
    const auto lines = logLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with("===> XPath /parameters/parameter[@name='it's'] failed");
    }));
}

} // namespace
