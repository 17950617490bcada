/*
 * Exercises XML attribute reading and saving, the counting and clearing of folders, and the
 * listing of airport codes, with real files in temporary folders. Tests that need the log or the
 * program's own paths create ProgramFolders first, since names such as Log.txt are relative to its
 * work folder. Failures take several forms here, namely a default value, false, a filesystem_error
 * or a numbered user error, and the tests pin down which one a given case produces.
 */
#include "airportdata/thirdparty_airports.h"
#include "foundation/errors.h"
#include "foundation/file_utils.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/xml_utils.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::writeFile;

TEST(XmlAttributes, ReadWithDefaults)
{
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(
        R"(<stand a="12.5abc" b="letters" c=" -3e2" d="+7" e="" yes="yes" t="True" one="1"
                  no="no" zero="0" f="false" empty="" text="EGLL 27R" twice="first"/>)"));
    // A node is only a handle into the document, so document has to outlive it.
    const pugi::xml_node stand = document.child("stand");

    // The leading number counts and the rest is ignored: "12.5abc" gives 12.5, and " -3e2" gives
    // -300 with its space skipped. Letters, an empty value and a missing attribute give 0.
    const std::pair<const char*, double> doubles[] = {
        {"a", 12.5}, {"b", 0}, {"c", -300}, {"d", 7}, {"e", 0}, {"missing", 0},
    };
    for (const auto& [name, value] : doubles)
        EXPECT_EQ(gf_attributeDouble(stand, name), value) << name;

    // Case does not matter for true values, as t="True" shows; empty and missing attributes are
    // false.
    const std::pair<const char*, bool> bools[] = {
        {"yes", true}, {"t", true}, {"one", true}, {"no", false},
        {"zero", false}, {"f", false}, {"empty", false}, {"missing", false},
    };
    for (const auto& [name, value] : bools)
        EXPECT_EQ(gf_attributeBool(stand, name), value) << name;

    EXPECT_EQ(gf_attributeText(stand, "text"), "EGLL 27R");
    EXPECT_EQ(gf_attributeText(stand, "missing"), "");
    EXPECT_EQ(gf_attributeText(stand, "TEXT"), "");  // names match exactly

    // A child that does not exist is a null node. The readers answer it with the same defaults as
    // a missing attribute, so callers can chain lookups without a check between them.
    const pugi::xml_node none = document.child("absent");
    EXPECT_EQ(gf_attributeText(none, "text"), "");
    EXPECT_FALSE(gf_attributeBool(none, "yes"));
    EXPECT_EQ(gf_attributeDouble(none, "a"), 0);
}

// Ends the log before reading it, so call this after the last action whose lines are wanted.
std::string logText()
{
    gf_closeLog();
    return readFile("Log.txt");
}

TEST(XmlSave, SavesWholeAndLogsTheOutcome)
{
    testing_support::ProgramFolders folders;
    gf_openLog();
    pugi::xml_document document;
    document.append_child("parameters").append_attribute("version") = "10.8.2";
    const fs::path path = folders.work() / "parameters.xml";
    // The old content is longer than a few bytes so that a save which left its tail behind would
    // spoil the reread.
    writeFile(path, "an older, longer file that must be replaced entirely");

    EXPECT_TRUE(gf_saveXmlDocument(document, path));
    const fs::path unwritable = folders.work() / "no such folder" / "x.xml";
    EXPECT_FALSE(gf_saveXmlDocument(document, unwritable));
    // An existing folder is the target here. The save must fail and leave the folder in place,
    // which is checked further down.
    EXPECT_FALSE(gf_saveXmlDocument(document, folders.work() / "docs"));

    const std::string saved = readFile(path);
    EXPECT_TRUE(saved.starts_with("<?xml version=\"1.0\"?>")) << saved;
    pugi::xml_document reread;
    ASSERT_TRUE(reread.load_file(path.c_str()));
    EXPECT_STREQ(reread.child("parameters").attribute("version").value(), "10.8.2");

    // Nothing but the saved file, the log and the folders remain: no temporary file is left.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folders.work()))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Log.txt", "docs", "input", "parameters.xml"}));
    EXPECT_TRUE(fs::is_directory(folders.work() / "docs"));

    const std::string log = logText();
    EXPECT_NE(log.find("\"" + path.string() + "\" saved\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("could not save to \"" + unwritable.string() + "\"\r\n"), std::string::npos)
        << log;
}

TEST(FolderEntries, CountAndRemove)
{
    testing_support::TempFolder root;
    const fs::path folder = root.path() / "folder";
    // A missing folder counts as 0, while a plain file in its place throws, as tested below.
    EXPECT_EQ(gf_countFiles(folder), 0u);
    fs::create_directories(folder / "sub");
    writeFile(folder / "a.txt", "a");
    writeFile(folder / "b.xml", "b");
    writeFile(folder / "sub" / "deeper.txt", "c");
    fs::create_symlink(folder / "a.txt", folder / "link-to-file");
    fs::create_symlink(folder / "sub", folder / "link-to-folder");
    // The three are a.txt, b.xml and link-to-file. Links are judged by their target, so
    // link-to-folder is left out, and deeper.txt shows that sub-folders are not searched.
    EXPECT_EQ(gf_countFiles(folder), 3u);
    EXPECT_THROW(gf_countFiles(folder / "a.txt"), fs::filesystem_error);

    EXPECT_TRUE(gf_removeIfExists(folder / "b.xml"));
    EXPECT_FALSE(fs::exists(folder / "b.xml"));
    // Removing the file a second time still gives true: absence is not a failure.
    EXPECT_TRUE(gf_removeIfExists(folder / "b.xml"));
    EXPECT_THROW(gf_removeIfExists(folder / "sub"), fs::filesystem_error);
    EXPECT_TRUE(fs::exists(folder / "sub" / "deeper.txt"));
}

TEST(FolderEntries, EmptyingAFolderRemovesFilesAndEmptySubFolders)
{
    testing_support::TempFolder root;
    const fs::path folder = root.path() / "folder";
    fs::create_directories(folder / "empty");
    writeFile(folder / "a.txt", "a");
    writeFile(folder / "b.txt", "b");
    // The link's target does not exist, so a check that follows links would overlook it; the
    // folder is empty afterwards only if the link itself is removed.
    fs::create_symlink(folder / "gone", folder / "dangling");
    gf_removeFilesInFolder(folder);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder));

    // A missing path and a plain file are both left alone without an exception.
    gf_removeFilesInFolder(root.path() / "missing");
    writeFile(root.path() / "file", "x");
    gf_removeFilesInFolder(root.path() / "file");
    EXPECT_TRUE(fs::exists(root.path() / "file"));
}

TEST(FolderEntries, ANonEmptySubFolderIsUserError5)
{
    testing_support::TempFolder root;
    const fs::path folder = root.path() / "folder";
    fs::create_directories(folder / "full");
    writeFile(folder / "full" / "inside.txt", "x");
    writeFile(folder / "a.txt", "a");
    try {
        gf_removeFilesInFolder(folder);
        ADD_FAILURE() << "no exception";
    } catch (const vtm::UserErrorException& error) {
        const std::string text = error.what();
        EXPECT_TRUE(text.starts_with("5: ")) << text;
        EXPECT_NE(text.find("full"), std::string::npos) << text;
    }
    // Nothing is asserted about a.txt, because whether it is visited before the full sub-folder
    // depends on the iteration order.
    EXPECT_TRUE(fs::exists(folder / "full" / "inside.txt"));
}

TEST(ThirdpartyAirports, CodesOfFourCharacterXmlFiles)
{
    testing_support::ProgramFolders folders;
    // ProgramFolders does not create this folder, and listing it while absent throws instead of
    // giving an empty list.
    EXPECT_THROW(gf_thirdpartyAirportCodes(), fs::filesystem_error);

    // A folder with a fitting name, which must not be taken for an airport file.
    fs::create_directories(paths::myThirdparty / "EGKK.xml");
    // The extension matches in any case, and the name before it must have exactly four characters
    // and keeps its own case. So LFPG.xMl gives "LFPG" and eddf.xml gives "eddf", while EGLLX and
    // EGL have the wrong length. std::filesystem takes ".xml" as a four-character stem without an
    // extension.
    for (const char* name : {"EGLL.txt", "EGLLX.xml", "EGLL.XML", "eddf.xml", "LFPG.xMl", ".xml",
                             "EGL.xml", "KJFK.xml.bak"})
        writeFile(paths::myThirdparty / name, "<airport/>");
    std::vector<std::string> codes = gf_thirdpartyAirportCodes();
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, (std::vector<std::string>{"EGLL", "LFPG", "eddf"}));
}

} // namespace
