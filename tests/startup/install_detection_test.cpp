// Finding the simulator's package folder in a fake installation under the temporary
// application-data folders, and tidying the stored install path.

#include "foundation/folders.h"
#include "foundation/log.h"
#include "settings/settings_keys.h"
#include "startup/install_detection.h"
#include "tests/support/test_support.h"

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pugixml.hpp>

namespace {

namespace fs = std::filesystem;
using testing_support::writeFile;

// The four Cfg methods name the places where the detection looks for UserCfg.opt, and a test
// brings a candidate into being by writing to one of them. MSFS_2020 is shared by the whole
// process, so the constructor sets it and each test begins with the 2024 family, which the
// helpers' default arguments match.
class Detection : public ::testing::Test {
protected:
    Detection()
    {
        fs::create_directories(paths::appDataFolder());
        gf_openLog();
        MSFS_2020.current = false;
    }
    ~Detection() override { gf_closeLog(); }

    fs::path storeCfg(const char* family = "Microsoft.Limitless_8wekyb3d8bbwe") const
    {
        return folders_.local() / "Packages" / family / "LocalCache" / "UserCfg.opt";
    }
    fs::path steam1Cfg(const char* folder = "Microsoft Flight Simulator 2024") const
    {
        return folders_.roaming() / folder / "UserCfg.opt";
    }
    fs::path steam2Cfg() const
    {
        return folders_.local() / "Packages" / "Microsoft.FlightDashboard_8wekyb3d8bbwe" /
               "LocalCache" / "UserCfg.opt";
    }
    fs::path boxedCfg() const { return folders_.local() / "MSFSPackages" / "UserCfg.opt"; }

    // A package folder with Community and the given official folder.
    fs::path makePackages(const fs::path& folder, const char* official = "Official2024") const
    {
        fs::create_directories(folder / "Community");
        fs::create_directories(folder / official);
        return folder;
    }

    static void writeCfg(const fs::path& file, const std::string& content)
    {
        fs::create_directories(file.parent_path());
        writeFile(file, content);
    }

    // The accepted form, with the path in quotes and a CR LF line end; the UserCfgLine cases try
    // the others.
    static std::string cfgLine(const fs::path& folder)
    {
        return "InstalledPackagesPath \"" + folder.string() + "\"\r\n";
    }

    static bool logged(const std::string& line)
    {
        const auto lines = testing_support::readLines("Log.txt");
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    testing_support::ProgramFolders folders_;
};

// Both places lead to a complete package folder, so the result shows the precedence: Packages
// under the roaming Steam folder wins over a path named in a UserCfg.opt.
TEST_F(Detection, SteamFolderBeatsUserCfg)
{
    const auto steam = makePackages(folders_.roaming() / "Microsoft Flight Simulator 2024" / "Packages");
    writeCfg(storeCfg(), cfgLine(makePackages(folders_.root() / "store")));
    EXPECT_EQ(gf_findSimPackagesFolder(), steam);
    EXPECT_TRUE(logged("Steam packages:" + steam.string()));
}

// The Steam folder has Community but the official folder of the other family, so the detection
// must go on to UserCfg.opt. The official folder is Official2024 with MSFS_2020 off and Official
// with it on, and the two rows swap right and wrong.
TEST_F(Detection, SteamFolderWithoutTheFamilysOfficialFolderIsRejected)
{
    struct Case {
        bool msfs2020;
        const char* steamFolder;
        const char* wrongOfficial;
        const char* storeFamily;
        const char* rightOfficial;
    };
    for (const auto& [msfs2020, steamFolder, wrongOfficial, storeFamily, rightOfficial] :
         {Case{false, "Microsoft Flight Simulator 2024", "Official", "Microsoft.Limitless_8wekyb3d8bbwe",
               "Official2024"},
          Case{true, "Microsoft Flight Simulator", "Official2024",
               "Microsoft.FlightSimulator_8wekyb3d8bbwe", "Official"}}) {
        MSFS_2020.current = msfs2020;
        makePackages(folders_.roaming() / steamFolder / "Packages", wrongOfficial);
        const auto store = makePackages(folders_.root() / storeFamily, rightOfficial);
        // The lines around the key line must not disturb the search for it.
        writeCfg(storeCfg(storeFamily), "[Graphics]\r\n" + cfgLine(store) + "Version 1\r\n");
        EXPECT_EQ(gf_findSimPackagesFolder(), store) << msfs2020;
        EXPECT_TRUE(logged("UserCfg.opt: InstalledPackagesPath=" + store.string()));
    }
}

// The answer for no installation is an empty path, not an exception. Each candidate is logged with
// the path that was tried, which tells a user where a UserCfg.opt was expected.
TEST_F(Detection, NothingFoundLogsEveryCandidate)
{
    EXPECT_EQ(gf_findSimPackagesFolder(), fs::path());
    EXPECT_TRUE(logged("MSFS detection, no Store:" + storeCfg().string()));
    EXPECT_TRUE(logged("MSFS detection, no Steam1:" + steam1Cfg().string()));
    EXPECT_TRUE(logged("MSFS detection, no Steam2:" + steam2Cfg().string()));
    EXPECT_TRUE(logged("MSFS detection, no Boxed:" + boxedCfg().string()));
    EXPECT_TRUE(logged("No UserCfg.opt found?"));
}

// With the Boxed file alone, the search passes over Steam2 and logs it as missing. Once Steam1 has
// a file too, Store is still reported as missing but Steam1 no longer is.
TEST_F(Detection, CandidatesAreTriedInOrder)
{
    const auto packages = makePackages(folders_.root() / "packages");
    writeCfg(boxedCfg(), cfgLine(packages));
    EXPECT_EQ(gf_findSimPackagesFolder(), packages);
    EXPECT_TRUE(logged("MSFS detection, no Steam2:" + steam2Cfg().string()));

    writeCfg(steam1Cfg(), cfgLine(packages));
    // Starts the log over; the first search already reported Steam1 as missing, and that line
    // would defeat the EXPECT_FALSE below.
    gf_closeLog();
    gf_openLog();
    EXPECT_EQ(gf_findSimPackagesFolder(), packages);
    EXPECT_TRUE(logged("MSFS detection, no Store:" + storeCfg().string()));
    EXPECT_FALSE(logged("MSFS detection, no Steam1:" + steam1Cfg().string()));
}

struct CfgCase {
    const char* label;
    std::string content; // "{}" stands for an existing package folder, "{missing}" for none
    bool found;
};

void PrintTo(const CfgCase& value, std::ostream* out) { *out << value.label; }

class UserCfgLine : public Detection, public ::testing::WithParamInterface<CfgCase> {};

// The real paths exist only after the fixture has made its folders, so the table holds markers
// that are filled in here before the file is written.
TEST_P(UserCfgLine, DecidesTheFolder)
{
    const auto packages = makePackages(folders_.root() / "packages");
    std::string content = GetParam().content;
    for (const auto& [marker, value] : {std::pair<std::string, std::string>{"{missing}", (folders_.root() / "missing").string()},
                                        {"{}", packages.string()}}) {
        // Each search begins at the front again, so the loop relies on the inserted path not
        // containing the marker itself.
        for (auto at = content.find(marker); at != std::string::npos; at = content.find(marker))
            content.replace(at, marker.size(), value);
    }
    writeCfg(storeCfg(), content);
    EXPECT_EQ(gf_findSimPackagesFolder(), GetParam().found ? packages : fs::path());
    if (!GetParam().found) {
        EXPECT_TRUE(logged("UserCfg.opt: InstalledPackagesPath=???"));
    }
}

// The key must match in case and the path must stand between two quotes. FirstKeyLineDecides has a
// good path on its second key line, which must not rescue the missing folder on the first.
INSTANTIATE_TEST_SUITE_P(
    Lines, UserCfgLine,
    ::testing::Values(CfgCase{"Quoted", "InstalledPackagesPath \"{}\"\r\n", true},
                      CfgCase{"FirstKeyLineDecides",
                              "InstalledPackagesPath \"{missing}\"\nInstalledPackagesPath \"{}\"\n", false},
                      CfgCase{"WithoutQuotes", "InstalledPackagesPath {}\n", false},
                      CfgCase{"EmptyQuotes", "InstalledPackagesPath \"\"\n", false},
                      CfgCase{"OneQuote", "InstalledPackagesPath \"{}\n", false},
                      CfgCase{"KeyInOtherCase", "installedpackagespath \"{}\"\n", false},
                      CfgCase{"NoKey", "UseSteam 1\n", false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Detection, FolderThatIsNoPackageFolderIsNotTaken)
{
    fs::create_directories(folders_.root() / "bare" / "Community");
    writeCfg(storeCfg(), cfgLine(folders_.root() / "bare"));
    EXPECT_EQ(gf_findSimPackagesFolder(), fs::path());
    EXPECT_TRUE(logged("UserCfg.opt: InstalledPackagesPath=" + (folders_.root() / "bare").string()));
}

struct StripCase {
    const char* label;
    std::string value;
    std::string expected; // the value itself: untouched and not saved
};

void PrintTo(const StripCase& value, std::ostream* out) { *out << value.label; }

class CommunitySuffix : public Detection, public ::testing::WithParamInterface<StripCase> {};

// Whether the setting was saved is judged by the settings file: a changed value must appear there,
// and an untouched one must leave no entry.
TEST_P(CommunitySuffix, IsStrippedAndSaved)
{
    // Sets the value in memory; if this step saved it too, the untouched cases would find an
    // entry.
    MSFS_2024_INSTALL_PATH.assign(GetParam().value);
    gf_stripCommunityFolder(MSFS_2024_INSTALL_PATH);
    EXPECT_EQ(MSFS_2024_INSTALL_PATH.get(), GetParam().expected);
    pugi::xml_document document;
    // With nothing saved there may be no file. The document then stays empty and the query gives a
    // null node, which tests as false.
    document.load_file(paths::settingsFile().c_str());
    const auto entry = document.select_node("//parameter[@name='MSFS_2024_INSTALL_PATH']").node();
    if (GetParam().expected == GetParam().value) {
        EXPECT_FALSE(entry) << "saved";
    } else {
        EXPECT_EQ(std::string(entry.attribute("value").value()), GetParam().expected);
    }
}

// Community has to be a whole path component in this exact case, after either kind of slash, so
// MyCommunity and community stay. One separator at the end is tolerated:
// /games/Packages/Community/ becomes /games/Packages. With two the value is left as it is.
INSTANTIATE_TEST_SUITE_P(
    Values, CommunitySuffix,
    ::testing::Values(StripCase{"Backslash", "D:\\MSFS\\Packages\\Community", "D:\\MSFS\\Packages"},
                      StripCase{"Slash", "/games/Packages/Community", "/games/Packages"},
                      StripCase{"SlashAndSeparator", "/games/Packages/Community/", "/games/Packages"},
                      StripCase{"TwoSeparators", "/games/Packages/Community//", "/games/Packages/Community//"},
                      StripCase{"PackagesFolder", "D:\\MSFS\\Packages", "D:\\MSFS\\Packages"},
                      StripCase{"OtherCase", "D:\\MSFS\\community", "D:\\MSFS\\community"},
                      StripCase{"NameEndingInCommunity", "/games/MyCommunity", "/games/MyCommunity"},
                      StripCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.label); });

// MSFS_2020 selects which of the two settings is joined. It starts off, so the empty 2024 path is
// used and the result is the bare relative name; with it on, the same call gives
// /sim2020/Community.
TEST_F(Detection, SubPathJoinsTheActiveInstallPath)
{
    MSFS_INSTALL_PATH.assign("/sim2020");
    MSFS_2024_INSTALL_PATH.assign("");
    EXPECT_EQ(gf_simInstallSubPath("Community"), fs::path("Community"));
    MSFS_2020.current = true;
    EXPECT_EQ(gf_simInstallSubPath("Community"), fs::path("/sim2020/Community"));
}

} // namespace
