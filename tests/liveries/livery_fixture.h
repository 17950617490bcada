#pragma once
// A small world for the livery tests: temporary program folders with an open log and an empty
// stand-in of the download server, a database that knows the categories and similar groups of
// the types used, RANDOM off, and the livery catalogue built from a readable livery list as the
// start-up builds it.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include <gtest/gtest.h>

#include "engine/failed_liveries.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "foundation/text_utils.h"
#include "liveries/catalogue_build.h"
#include "liveries/livery_catalogue.h"
#include "liveries/saved_scan_maker.h"
#include "liveries/scan_state.h"
#include "refdata/code_scrambling.h"
#include "refdata/dbase.h"
#include "settings/settings_keys.h"
#include "startup/zip_archive.h"
#include "tests/support/test_support.h"

namespace livery_testing {

class LiveryFixture : public ::testing::Test {
protected:
    LiveryFixture()
    {
        std::filesystem::create_directories(paths::output);
        std::filesystem::create_directories(paths::appDataFolder());
        // The download server's stand-in, empty: a download fails at once, without network.
        std::filesystem::create_directories("server/downloads");
        unsetenv("MORVANE_DOWNLOAD_BASE");
        dbase = Dbase{};
        dbase.large = {"A320", "B738"};
        dbase.heavy = {"B744", "B77L", "B77W"};
        dbase.buzjet = {"C56X", "C68A"};
        dbase.rotorcraft = {"EC35"};
        dbase.high_performance = {"F16"};
        dbase.similar_types = {{"B772", "B77L", "B77W"}, {"C560", "C56X", "C680", "C68A"}};
        liveryCatalogue = LiveryCatalogue{};
        scannedLiveries.clear();
        gf_resetScanState();
        g_failedTitles = FailedTitles{};
        g_failedTypeAirlines.clear();
        RANDOM.current = false;
        LOG.current = true;
        for (CheckboxParameter* item : {&LIGHT_AIRCRAFT, &HIGH_PERF_AIRCRAFT, &HELICOPTERS})
            item->current = true;
        gf_openLog();
    }

    ~LiveryFixture() override
    {
        gf_closeLog();
        RANDOM.current = true;
    }

    // What the liveries scan asks of the database besides the categories: the valid types and
    // their fixes, the airlines, the codes of private aircraft and a few registrations.
    static void fillScanDatabase()
    {
        dbase.aircrafts = {"A20N", "A320", "B38M", "B738", "B744", "B77W", "C172", "C56X", "EC35"};
        dbase.fixes = {{"B7M8", "B38M"}};
        dbase.ICAO_airlines = {"DLH", "KLM", "MPH", "NJE", "PVT", "TRA", "ZZZ"};
        dbase.PVT_fixes = {"PRV"};
        dbase.dbase = {{"PH-BXA", {"KLM", "B738", "", false}},
                       {"PH-BXB", {"KLM", "B738", "TRA", false}},
                       {"PH-MPS", {"MPH", "B744", "MPH", true}},
                       {"PH-BQA", {"KLM", "B77W", "KLM", false}}};
    }

    // Puts AIG-regcodes.zip on the download server's stand-in: one livery element per
    // "title;registrations;special" entry, the registrations stored as the server stores them.
    static void serveAigRegcodes(const std::vector<std::string>& liveries)
    {
        std::string xml = "<?xml version=\"1.0\"?>\n<AIG-regcodes>\n";
        for (const std::string& entry : liveries) {
            const std::vector<std::string> fields = gf_splitSemicolon(entry);
            std::vector<std::string> stored;
            for (const std::string& registration : gf_splitComma(fields.at(1)))
                stored.push_back(gf_scrambleRegcode(registration));
            xml += fmt::format("  <livery title=\"{}\" reg=\"{}\" special=\"{}\"/>\n",
                               fields.at(0), fmt::join(stored, ","), fields.at(2));
        }
        xml += "</AIG-regcodes>\n";
        ASSERT_TRUE(gf_writeZipArchive("server/downloads/AIG-regcodes.zip",
                                       {{"AIG-regcodes.xml", xml}}));
    }

    // Builds the catalogue from the list (in its order, not sorted).
    static void buildCatalogue(std::string_view list)
    {
        scannedLiveries = gf_parseLiveryList(list);
        gf_processScannedLiveries();
        scannedLiveries.clear();
    }

    // The eight liveries of the catalogue tests, in the order a scan lists them.
    static constexpr std::string_view eightLiveries = R"(
        KLM; B738; KLM Boeing 737-800
        KLM; B738; KLM Boeing 737-800 PH-BXA; PH-BXA
        KLM; B77W; KLM Boeing 777-300ER
        MPH; B738; Martinair Boeing 737-800
        MPH; B744; Martinair Boeing 747-400F; ; cargo
        NJE; C56X; FSLTL_C56X NetJets
        PVT; C172; Private Cessna 172
        ZZZ; A320; Generic Airbus A320)";

    static std::string closedLog()
    {
        gf_closeLog();
        return testing_support::readFile("Log.txt");
    }

    testing_support::ProgramFolders folders;
};

} // namespace livery_testing
