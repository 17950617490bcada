// Settings files as a damaged disk, a careless editor or another program leave them: deep
// nesting, a second root, another root, more than any settings file holds. Each case has its
// bounds: the load and the saves after it end quickly, the file keeps one parameters root and
// never grows beyond what was loaded, the settings in it are read, and the file as it was stays
// as the older generation.

#include "settings/settings_keys.h"
#include "settings/settings_load.h"
#include "settings/settings_store.h"
#include "tests/settings/settings_fixture.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <iostream>
#include <ostream>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using settings_testing::SettingsFixture;
using testing_support::readFile;
using testing_support::writeFile;

// Each level costs 7 bytes, 3 for the opening and 4 for the closing tag, so a depth of 20,000
// gives 140,000 bytes and 200,000 gives 1,400,000. The tags are balanced: the text stays
// well-formed and its depth alone is what the load has to cope with.
std::string lf_nested(int depth)
{
    std::string text;
    text.reserve(static_cast<std::size_t>(depth) * 7);
    for (int i = 0; i < depth; ++i)
        text += "<x>";
    for (int i = 0; i < depth; ++i)
        text += "</x>";
    return text;
}

// MAX_LIVE differs from its default of -1, so a 12 after the load can only come from the file.
// OLD_KEY stands for an entry that a save has to carry along.
const std::string storedEntries =
    R"(<parameter name="MAX_LIVE" value="12"/><parameter name="OLD_KEY" value="kept"/>)";

// Text in inside lands within the parameters element, behind the two stored entries; text in after
// follows the closing tag and so becomes a further root.
std::string lf_file(const std::string& inside, const std::string& after = "")
{
    return "<?xml version=\"1.0\"?>\n<parameters>" + storedEntries + inside + "</parameters>" +
           after;
}

// The content is a function, so a text of over a megabyte is built when its case runs and not held
// in the table.
struct HostileFile {
    const char* label;
    std::function<std::string()> content;
    bool settingsRead;             // MAX_LIVE 12 and OLD_KEY are still there
    // The small files need a fixed limit because the load adds the missing defaults, which makes
    // them larger than what was loaded.
    std::uintmax_t mostSavedBytes; // 0: no more than the file loaded
};

// The last case has a parameters element too, but one level too deep: its settings must not be
// read, and MAX_LIVE falls back to -1.
const HostileFile hostileFiles[] = {
    {"nested 20,000 deep in the parameters element", [] { return lf_file(lf_nested(20000)); },
     true, 0},
    {"nested 200,000 deep in the parameters element", [] { return lf_file(lf_nested(200000)); },
     true, 0},
    {"nested 20,000 deep inside an entry",
     [] { return lf_file(R"(<parameter name="LOG" value="true">)" + lf_nested(20000) +
                         "</parameter>"); },
     true, 0},
    {"nested 20,000 deep in a second root", [] { return lf_file("", lf_nested(20000)); }, true, 0},
    {"a second root", [] { return lf_file("", "<parameters/>"); }, true, 4096},
    {"text and other elements among the entries", [] { return lf_file("text<other a='1'/>"); },
     true, 4096},
    {"another root holding the settings",
     [] { return "<settings><parameters>" + storedEntries + "</parameters></settings>"; }, false,
     4096},
};

// GoogleTest finds this by argument-dependent lookup and prints the label for a case instead of
// the bytes of the struct.
void PrintTo(const HostileFile& file, std::ostream* out) { *out << file.label; }

class HostileSettingsFile : public SettingsFixture,
                            public ::testing::WithParamInterface<HostileFile> {};

// The clock starts after the file is written, so the three seconds cover the load and the three
// saves. The result is then parsed afresh from disk, independent of what the program holds in
// memory.
TEST_P(HostileSettingsFile, LoadsAndSavesWithinBounds)
{
    const HostileFile& c = GetParam();
    const std::string content = c.content();
    writeFile(file(), content);
    const auto start = std::chrono::steady_clock::now();
    gf_registerAndLoadParameters();
    // What a session and its final exit save.
    LATERAL_RANGE.set(30);
    // Setting a text to empty is still a save, so the file is written again here and on the next
    // line.
    DESTINATION.set("");
    BLOCK_CALLSIGN.set("");
    const auto time = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    const auto saved = fs::file_size(file());
    std::cout << fmt::format("{}: {} bytes loaded, load and saves {} ms, {} bytes saved\n",
                             c.label, content.size(), time.count(), saved);
    EXPECT_LE(time, 3s);
    EXPECT_LE(saved, c.mostSavedBytes == 0 ? content.size() : c.mostSavedBytes);

    pugi::xml_document document;
    // Everything below walks this document, so a file that does not parse ends the test here.
    ASSERT_TRUE(document.load_file(file().c_str()));
    // With its default options pugixml leaves the XML declaration out of the tree, so a count of 1
    // means one root and no text or element beside it.
    EXPECT_EQ(std::distance(document.children().begin(), document.children().end()), 1);
    EXPECT_STREQ(document.first_child().name(), "parameters");
    for (const auto& entry : document.first_child().children()) {
        EXPECT_STREQ(entry.name(), "parameter");
        // For the case nested inside LOG, the entry itself may stay but the elements in it must be
        // gone.
        EXPECT_FALSE(entry.first_child());
    }
    EXPECT_EQ(storedValue("LATERAL_RANGE"), "30");
    EXPECT_EQ(MAX_LIVE.current, c.settingsRead ? 12 : -1);
    EXPECT_EQ(storedValue("OLD_KEY"), c.settingsRead ? "kept" : "<missing>");
    // The comparison is byte for byte and comes after the three saves, so a later save must not
    // put its own version in place of the file as it was loaded.
    EXPECT_EQ(readFile(paths::appDataFolder() / "parameters0.xml"), content);
    EXPECT_TRUE(logged("===> \"" + file().string() + "\" holds more than the settings, which is "
                       "left out; the file as it was is kept as its older generation"));
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileSettingsFile, ::testing::ValuesIn(hostileFiles),
                         [](const auto& info) {
                             // GoogleTest accepts letters, digits and underscores in these names
                             // and needs them unique, while the labels hold spaces and commas.
                             return testing_support::caseName(info.param.label);
                         });

using SettingsFileBounds = SettingsFixture;

// The stored MAX_LIVE of 12 is at the start of the file, yet -1 is expected: the size alone rules
// the file out. The oversized file is kept whole as the older generation, and a small one with the
// defaults takes its place.
TEST_F(SettingsFileBounds, AFileLargerThanAnySettingsFileIsNotReadAndKept)
{
    writeFile(file(), lf_file(""));
    // A hole: the size is there, the disk holds nothing of it.
    fs::resize_file(file(), largestSettingsFile + 1);
    gf_registerAndLoadParameters();
    EXPECT_EQ(MAX_LIVE.current, -1);
    EXPECT_TRUE(logged(file().string() + " could not be read, default values taken:"));
    EXPECT_TRUE(logged(fmt::format("===> \"{}\" could not be read: larger than {} bytes",
                                   file().string(), largestSettingsFile)));
    EXPECT_EQ(fs::file_size(paths::appDataFolder() / "parameters0.xml"), largestSettingsFile + 1);
    EXPECT_LT(fs::file_size(file()), 4096u);
}

// Renaming a finished temporary file onto the link would replace the link and leave the real file
// stale. The save therefore has to work on the file behind the link.
TEST_F(SettingsFileBounds, SavesWriteThroughASymbolicLinkToTheFileItNames)
{
    const fs::path real = paths::appDataFolder() / "kept" / "settings.xml";
    fs::create_directories(real.parent_path());
    writeFile(real, lf_file(""));
    // A relative target is resolved from the folder that holds the link, not from the working
    // directory.
    fs::create_symlink(fs::path("kept") / "settings.xml", file());
    gf_registerAndLoadParameters();
    MAX_LIVE.set(33);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file())));
    EXPECT_EQ(storedValue("MAX_LIVE"), "33");
    EXPECT_EQ(storedValue("OLD_KEY"), "kept");
    // One entry in the folder means that neither a temporary file nor an older generation was left
    // there.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(real.parent_path()))
        ++files;
    EXPECT_EQ(files, 1u) << "no temporary file left beside the real one";
}

} // namespace
