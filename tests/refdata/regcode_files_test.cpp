// The registration-code files: the user's text lines as a table, the folder's file selection,
// and the downloaded XML file read, restored in byte order and backed up.

#include "refdata/regcode_files.h"

#include "foundation/log.h"
#include "refdata/code_scrambling.h"
#include "tests/support/test_support.h"

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Readable failure output: the title, the registrations and the flag.
void PrintTo(const RegcodeRecord& record, std::ostream* out)
{
    *out << '"' << record.title << "\" {";
    for (const auto& reg : record.registrations)
        *out << reg << ' ';
    *out << '}' << (record.special ? " special" : "");
}

namespace {

namespace fs = std::filesystem;
using testing_support::readLines;
using testing_support::writeFile;

class RegcodeFilesTest : public ::testing::Test {
protected:
    RegcodeFilesTest()
    {
        gf_openLog();
        fs::create_directories(folder_);
    }
    ~RegcodeFilesTest() override { gf_closeLog(); }

    // A match needs the whole line, so trailing spaces count: the expected "regs empty? " warning
    // below ends in one.
    static bool logged(const std::string& line)
    {
        const auto lines = readLines("Log.txt");
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    // Built before the constructor body opens the log, and declared ahead of folder_, which takes
    // its path from work() and so needs this member first.
    testing_support::ProgramFolders folders_;
    const fs::path folder_ = folders_.work() / "input" / "my_regcodes";
};

struct LineCase {
    std::string line;
    std::vector<RegcodeRecord> records;
    bool ok;             // the reader's result
    std::string warning; // a warning line the reader logs ("{file}" stands for the file), or empty
};

TEST_F(RegcodeFilesTest, LinesGiveTheirRecords)
{
    // A single registration makes the record special whatever the third field holds, so "T;R1;x"
    // gives true. With two, only "#" does: "T;R1,R2;#" is special and "T;R1,R2;x" is not. Outer
    // spaces are cut and duplicates merged, so " R2 , R1,R1" leaves R1 and R2. A 13-character
    // registration is refused and turns the result false, but the record survives if another
    // registration remains. A fourth field rejects the line, while an empty title is accepted.
    const std::vector<LineCase> cases{
        {"T", {{"T", {}, false}}, true, ""},
        {"  T \t", {{"T", {}, false}}, true, ""},
        {"T;", {{"T", {}, false}}, true, ""},
        {"", {}, true, ""},
        {"T;R1", {{"T", {"R1"}, true}}, true, ""},
        {"T;R1;x", {{"T", {"R1"}, true}}, true, ""},
        {"T;R1,R2;#", {{"T", {"R1", "R2"}, true}}, true, ""},
        {"T;R1,R2", {{"T", {"R1", "R2"}, false}}, true, ""},
        {"T;R1,R2;x", {{"T", {"R1", "R2"}, false}}, true, ""},
        {"T; R2 , R1,R1", {{"T", {"R1", "R2"}, false}}, true, ""},
        {"T;R1,LONGREGCODE13", {{"T", {"R1"}, false}}, false,
         "===> wrong regcode length \"LONGREGCODE13\" in {file}"},
        {"T;LONGREGCODE13,LONGREGCODE24", {}, false, "===> {file} ; regs empty? "},
        {"T;LONGREGCODE13", {}, false, "===> wrong regcode length \"LONGREGCODE13\" in {file}"},
        {"T;R1;#;x", {}, false, "===> {file}: wrong format \"T;R1;#;x\""},
        {";R1", {{"", {"R1"}, true}}, true, ""},
    };
    for (const LineCase& c : cases) {
        const fs::path file = folder_ / "codes.txt";
        // Each case overwrites the same file, so the folder holds one line at a time. The line
        // ends in CR LF, and no expected field contains the CR.
        writeFile(file, c.line + "\r\n");
        std::vector<RegcodeRecord> records;
        EXPECT_EQ(gf_readRegcodeFiles(folder_, records), c.ok) << c.line;
        EXPECT_EQ(records, c.records) << c.line;
        if (!c.warning.empty()) {
            std::string warning = c.warning;
            // The 6 is the length of "{file}". A warning without the placeholder would make find
            // return npos and replace throw, so each non-empty warning in the table needs it.
            warning.replace(warning.find("{file}"), 6, file.string());
            EXPECT_TRUE(logged(warning)) << c.line;
        }
    }
}

TEST_F(RegcodeFilesTest, OnlyTheFolderTextFilesAreRead)
{
    writeFile(folder_ / "x.txt", "X\n");
    writeFile(folder_ / "y.Txt", "Y;R1,R2\n");
    // An empty file is still logged as processed below, though it adds no record.
    writeFile(folder_ / "z.TXT", "");
    writeFile(folder_ / "z.xml", "Z\n");
    // A directory whose name ends in .txt checks that the selection takes files and does not
    // descend: W must not turn up.
    fs::create_directories(folder_ / "sub.txt");
    writeFile(folder_ / "sub.txt" / "w.txt", "W\n");
    std::vector<RegcodeRecord> records;
    EXPECT_TRUE(gf_readRegcodeFiles(folder_, records));
    // Directory iteration has no fixed order, so the records are sorted by title before they are
    // compared.
    std::sort(records.begin(), records.end(),
              [](const RegcodeRecord& a, const RegcodeRecord& b) { return a.title < b.title; });
    EXPECT_EQ(records, (std::vector<RegcodeRecord>{{"X", {}, false}, {"Y", {"R1", "R2"}, false}}));
    EXPECT_TRUE(logged("2 liveries read"));
    EXPECT_TRUE(logged("Processing regcodes file \"" + (folder_ / "z.TXT").string() + "\""));
    EXPECT_FALSE(logged("Processing regcodes file \"" + (folder_ / "z.xml").string() + "\""));

    fs::remove(folder_ / "y.Txt");
    records.clear();
    EXPECT_TRUE(gf_readRegcodeFiles(folder_, records));
    EXPECT_TRUE(logged("1 liverie read"));

    records.clear();
    EXPECT_FALSE(gf_readRegcodeFiles(folder_ / "missing", records));
    EXPECT_TRUE(records.empty());
}

TEST_F(RegcodeFilesTest, DownloadedCodesAreRestoredInByteOrderAndBackedUp)
{
    // Two registrations whose stored forms sort the other way round than their plain texts.
    const std::vector<std::string> candidates{"D-AIMA", "G-EUPT", "PH-BXA", "N123AB",
                                              "EI-DVM", "F-GKXA", "C-FIUA", "VH-OQA",
                                              "JA8089", "9V-SKA", "N1ABC",  "NDABC"};
    std::string first, second;
    for (const auto& a : candidates)
        for (const auto& b : candidates)
            if (a < b && gf_scrambleRegcode(a) > gf_scrambleRegcode(b) && first.empty()) {
                first = a;
                second = b;
            }
    // Without such a pair the order check below could not tell sorting before restoring from
    // sorting after it, so the test stops here.
    ASSERT_FALSE(first.empty()) << "no pair changes its order when scrambled";

    const fs::path file = folders_.work() / "input" / "AIG-regcodes.xml";
    // Livery A names second, first and second again, and must come back as {first, second}:
    // restored, without the duplicate, and ordered by plain text. The livery with the empty title
    // is dropped although its registration is valid, and B is kept with no registrations, which
    // makes the count 2.
    const std::string xml = "<?xml version=\"1.0\"?>\n<AIG-regcodes>\n"
                            "  <livery title=\"A\" reg=\"" + gf_scrambleRegcode(second) + ", " +
                            gf_scrambleRegcode(first) + "," + gf_scrambleRegcode(second) +
                            "\" special=\"Yes\"/>\n"
                            "  <livery title=\"\" reg=\"" + gf_scrambleRegcode(first) + "\"/>\n"
                            "  <livery title=\"B\" reg=\"\" special=\"0\"/>\n"
                            "</AIG-regcodes>\n";
    writeFile(file, xml);
    // An earlier backup is already in the way: it has to move on to the 00 name before the new
    // file takes the 0 name, or its text would be lost.
    writeFile(folders_.work() / "input" / "AIG-regcodes0.xml", "older");

    std::vector<RegcodeRecord> records;
    EXPECT_TRUE(gf_readAigRegcodes(file, records));
    EXPECT_EQ(records,
              (std::vector<RegcodeRecord>{{"A", {first, second}, true}, {"B", {}, false}}));
    EXPECT_TRUE(logged("Reading " + file.string()));
    EXPECT_TRUE(logged("2 liveries read"));
    EXPECT_EQ(testing_support::readFile(folders_.work() / "input" / "AIG-regcodes0.xml"), xml);
    EXPECT_EQ(testing_support::readFile(folders_.work() / "input" / "AIG-regcodes00.xml"), "older");

    // The element is not closed, so the XML does not parse and the read returns false.
    writeFile(file, "<AIG-regcodes>");
    records.clear();
    EXPECT_FALSE(gf_readAigRegcodes(file, records));
    EXPECT_TRUE(logged("===> Failed to load " + file.string()));
}

} // namespace
