/*
 * Lets a settings test prepare the settings file directly and check what the program saved or
 * logged. The folders member is built before the constructor body creates the settings folder and
 * opens the log, and it goes only after the destructor has closed the log. Lookups read the file
 * again on each call, so they show what is on disk rather than the values in memory.
 */
#pragma once
// A program folder with an open log and the settings folder, and helpers to write and read
// parameters.xml, for the settings tests.

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "foundation/folders.h"
#include "foundation/log.h"
#include "tests/support/test_support.h"

namespace settings_testing {

using Entries = std::vector<std::pair<std::string, std::string>>;

class SettingsFixture : public ::testing::Test {
protected:
    SettingsFixture()
    {
        std::filesystem::create_directories(paths::appDataFolder());
        gf_openLog();
    }
    ~SettingsFixture() override { gf_closeLog(); }

    static const std::filesystem::path& file() { return paths::settingsFile(); }

    // Names and values go in unescaped, so they must not contain characters such as & or a double
    // quote.
    static void writeEntries(const Entries& entries)
    {
        std::string xml = "<?xml version=\"1.0\"?>\n<parameters>\n";
        for (const auto& [name, value] : entries)
            xml += "\t<parameter name=\"" + name + "\" value=\"" + value + "\" />\n";
        testing_support::writeFile(file(), xml + "</parameters>\n");
    }

    // The entries of the file's parameters element, in file order.
    static Entries readEntries()
    {
        pugi::xml_document document;
        // A missing file fails the test but does not stop it: the result is empty, and storedValue
        // then returns "<missing>".
        EXPECT_TRUE(document.load_file(file().c_str())) << file();
        Entries entries;
        for (const auto& entry : document.child("parameters").children("parameter"))
            entries.emplace_back(entry.attribute("name").value(), entry.attribute("value").value());
        return entries;
    }

    // The first entry with the key wins if there are several. "<missing>" stands for an absent
    // key, which keeps it apart from a stored empty value.
    static std::string storedValue(const std::string& key)
    {
        const auto entries = readEntries();
        const auto found = std::find_if(entries.begin(), entries.end(),
                                        [&](const auto& entry) { return entry.first == key; });
        return found == entries.end() ? "<missing>" : found->second;
    }

    static bool stored(const std::string& key) { return storedValue(key) != "<missing>"; }

    static std::vector<std::string> logLines() { return testing_support::readLines("Log.txt"); }

    static bool logged(const std::string& line)
    {
        const auto lines = logLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    testing_support::ProgramFolders folders_;
};

} // namespace settings_testing
