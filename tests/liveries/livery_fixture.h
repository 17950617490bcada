#pragma once
// A small world for the livery tests: temporary program folders with an open log, a database
// that knows the categories and similar groups of the types used, RANDOM off, and the livery
// catalogue built from a readable livery list as the start-up builds it.

#include <filesystem>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "engine/failed_liveries.h"
#include "foundation/folders.h"
#include "foundation/log.h"
#include "liveries/catalogue_build.h"
#include "liveries/livery_catalogue.h"
#include "liveries/saved_scan_maker.h"
#include "liveries/scan_state.h"
#include "refdata/dbase.h"
#include "settings/settings_keys.h"
#include "tests/support/test_support.h"

namespace livery_testing {

class LiveryFixture : public ::testing::Test {
protected:
    LiveryFixture()
    {
        std::filesystem::create_directories(paths::output);
        std::filesystem::create_directories(paths::appDataFolder());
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
