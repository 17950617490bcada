// The main window's settings controls and the commits of typed numbers, through the headless
// backend.

#include "shell/settings_controls.h"

#include "parking/park_airport.h"
#include "shell/window_requests.h"
#include "startup/startup_config.h"
#include "tests/shell/window_fixture.h"

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using ui::testing::ControlKind;
using ui::testing::gf_controlInfo;
using window_testing::WindowFixture;

// Adds nothing to the fixture. The tests work on global parameter objects and flags, so a test
// that needs a flag clear for its next step clears it itself.
class SettingsControlsTest : public WindowFixture {};

// The test's own list of the checkboxes. A new checkbox has to be added here, or the loop that
// checks places and start states passes it by.
const std::vector<CheckboxParameter*> checkboxes{
    &MSFS_2020,      &SCAN_LIVERIES,     &LIG_AUTOMATIC,      &LIG_PRIORITIZE,
    &SUPPRESS_STUB,  &LOG,               &ALWAYS_ON_TOP,      &SCAN_AIRPORTS,
    &NAV_LIGHTS_WHILE_PARKED, &LEARN_SOFT, &LIGHT_AIRCRAFT,   &HELICOPTERS,
    &HIGH_PERF_AIRCRAFT, &AEROWINX,      &GUID_CHANGES,       &AUTO_RANGE,
    &CALLSIGN_OBJECTIDS, &COLLISION_USER_GND, &COLLISION_USER_AIR, &COLLISION_LIVE_PARKED_GND,
    &STRAIGHT_PBS_ONLY, &PARK_FAKE,      &WEEK,               &PARK_SOFT,
    &INITIAL_LOAD_ONLY};

const std::vector<ParameterControl*> editFields{
    &ALL_INSTALL_PATH, &MATCHING_DEPTH,  &LATERAL_RANGE, &AUTO_RANGE_ABOVE_HEIGHT,
    &BLOCK_CALLSIGN,   &CALLSIGN_2_OBJECTID, &CUSTOM_MAX_PARK, &MAX_LIVE,
    &DESTINATION,      &AIRPORT_RANGE,   &AIRPORT_HEIGHT, &parking_percentage,
    &MAX_FIT_FL};

const std::vector<CommandButton*> buttons{&unblockButton, &rereadButton, &flushStaticButton};

TEST_F(SettingsControlsTest, CreatesEveryControlAtItsPlace)
{
    // 25 checkboxes, 13 edit fields and 3 buttons make 41. The sum guards the lists themselves: an
    // entry dropped from one of them would otherwise just go unchecked.
    EXPECT_EQ(checkboxes.size() + editFields.size() + buttons.size(), 41U);
    for (const CheckboxParameter* item : checkboxes) {
        const auto info = gf_controlInfo(item->controlId);
        // Must stop the test on failure, because the lines below dereference the optional.
        ASSERT_TRUE(info) << item->name;
        EXPECT_EQ(info->kind, ControlKind::Checkbox) << item->name;
        EXPECT_EQ(info->checked, item->current.load()) << item->name;
        EXPECT_TRUE(info->enabled) << item->name;
        // A checkbox is 12 high and an edit field 16, so the checkbox starts 2 lower to sit
        // centred on its row. MSFS_2020 spans 121 to 133 and ALL_INSTALL_PATH 119 to 135, both
        // with rowY 119.
        EXPECT_EQ(info->rect.top, item->rowY + 2) << item->name;
    }
    for (const ParameterControl* field : editFields) {
        const auto info = gf_controlInfo(field->controlId);
        ASSERT_TRUE(info) << field->controlId;
        EXPECT_EQ(info->kind, ControlKind::Edit) << field->controlId;
        // Edit fields start disabled and blank whatever their parameters hold, so the commit tests
        // below call fillFields() first.
        EXPECT_FALSE(info->enabled) << field->controlId;
        EXPECT_EQ(info->text, "") << field->controlId;
        EXPECT_EQ(info->rect.top, field->rowY) << field->controlId;
    }
    for (const CommandButton* button : buttons) {
        const auto info = gf_controlInfo(button->controlId);
        ASSERT_TRUE(info) << button->name;
        EXPECT_EQ(info->kind, ControlKind::Button);
        EXPECT_FALSE(info->enabled) << button->name;
        EXPECT_EQ(info->text, button->name);
    }
    EXPECT_EQ(gf_controlInfo(MSFS_2020.controlId)->rect, (ui::Rect{5, 121, 17, 133}));
    EXPECT_EQ(gf_controlInfo(ALL_INSTALL_PATH.controlId)->rect, (ui::Rect{111, 119, 1311, 135}));
    EXPECT_EQ(gf_controlInfo(AUTO_RANGE_ABOVE_HEIGHT.controlId)->rect,
              (ui::Rect{455, 231, 505, 247}));
    EXPECT_EQ(gf_controlInfo(MAX_FIT_FL.controlId)->rect, (ui::Rect{566, 371, 590, 387}));
    EXPECT_EQ(gf_controlInfo(unblockButton.controlId)->rect, (ui::Rect{323, 257, 393, 277}));
    EXPECT_EQ(gf_controlInfo(flushStaticButton.controlId)->rect, (ui::Rect{758, 369, 848, 389}));
    // MAX_FIT has no control of its own. It is edited in hours through MAX_FIT_FL, which converts
    // to and from its half-hour index.
    EXPECT_FALSE(gf_controlInfo(MAX_FIT.controlId));
}

struct NumberCase {
    std::string typed;
    int32_t current;         // LATERAL_RANGE afterwards
    bool changed;            // saved, with its side effects
    std::string status;      // the status line afterwards
    std::string logLine;     // a line the commit logs, or empty
};

// One field, one case after the other: each starts from the value the one before left.
TEST_F(SettingsControlsTest, LateralRangeCommitsClampAndReport)
{
    fillFields();
    // The limits are 2 and 100, and the comparison with the old value comes after clamping, so the
    // second "1000" counts as the same value. Leading blanks and trailing letters are tolerated as
    // in std::stoi: "  -5" is read as -5 and raised to 2, "12abc" as 12. "12345678901" does not
    // fit an int, so the value stays 12 and the status line is left empty. An empty text sets 40.
    const std::vector<NumberCase> cases{
        {"77", 77, true, "The new LATERAL_RANGE is 77", ""},
        {"1000", 100, true, "The new LATERAL_RANGE is 100", ""},
        {"1000", 100, false, "Same LATERAL_RANGE value 100, no changes made",
         "Same LATERAL_RANGE value 100, no changes made"},
        {"  -5", 2, true, "The new LATERAL_RANGE is 2", ""},
        {"40", 40, true, "The new LATERAL_RANGE is 40", ""},
        {"40", 40, false, "Same LATERAL_RANGE value 40, no changes made", ""},
        {"abc", 40, false, "invalid input: abc", "invalid input: abc"},
        {"12abc", 12, true, "The new LATERAL_RANGE is 12", ""},
        {"12345678901", 12, false, "", "===> procesTbInt exception stoi, h=12345678901 "},
        {"", 40, true, "The new LATERAL_RANGE is 40", ""},
    };
    for (const NumberCase& c : cases) {
        // Read before the commit, because a refused or repeated value must leave the stored text
        // as it was.
        const std::string storedBefore = storedValue("LATERAL_RANGE");
        // Cleared for each case, since a flag left up by the case before would hide a commit that
        // fails to raise it. This test never sets parkingActive, so a changed radius raises the
        // flag without it.
        parkingParametersChanged = false;
        ASSERT_TRUE(commit(LATERAL_RANGE.controlId, c.typed)) << c.typed;
        EXPECT_EQ(LATERAL_RANGE.current, c.current) << c.typed;
        // The field is rewritten with the value in force even after a refusal: typing "abc" brings
        // back "40".
        EXPECT_EQ(fieldText(LATERAL_RANGE.controlId), std::to_string(c.current)) << c.typed;
        EXPECT_EQ(lateralRangeNm, static_cast<double>(c.current)) << c.typed;
        // A nautical mile is 1852 metres, so the clamped 100 gives 185200.
        EXPECT_EQ(lateralRangeMetres, c.current * 1852) << c.typed;
        EXPECT_EQ(statusMessage(), c.status) << c.typed;
        EXPECT_EQ(parkingParametersChanged, c.changed) << c.typed;
        EXPECT_EQ(storedValue("LATERAL_RANGE"),
                  c.changed ? std::to_string(c.current) : storedBefore)
            << c.typed;
        if (!c.logLine.empty()) {
            EXPECT_TRUE(logged(c.logLine)) << c.typed;
        }
    }
    // A successful change is told on the status line but not written to the log, unlike a refusal.
    EXPECT_FALSE(logged("The new LATERAL_RANGE is 77"));
}

TEST_F(SettingsControlsTest, MaxLiveCommitsReachTheMainLoopAndTheConfiguredLimit)
{
    fillFields();
    ASSERT_TRUE(commit(MAX_LIVE.controlId, "50"));
    EXPECT_EQ(storedValue("MAX_LIVE"), "50");
    EXPECT_EQ(configuredMaxLive, 50);
    // exchange(false) reads the request and takes it back in one step, so the next check sees just
    // what the next commit does.
    EXPECT_TRUE(maxLiveTrimRequested.exchange(false));

    // At a park airport the limit belongs to its learned settings: the configured one stays.
    parkingActive = true;
    // An empty text sets -1 here. The change is saved and asks for a trim as before, but
    // configuredMaxLive keeps its 50.
    ASSERT_TRUE(commit(MAX_LIVE.controlId, ""));
    EXPECT_EQ(MAX_LIVE.current, -1);
    EXPECT_EQ(storedValue("MAX_LIVE"), "-1");
    EXPECT_EQ(statusMessage(), "The new MAX_LIVE is -1");
    EXPECT_EQ(configuredMaxLive, 50);
    EXPECT_TRUE(parkingParametersChanged);
    EXPECT_TRUE(maxLiveTrimRequested.exchange(false));

    // -1 is already in force, so this commit must not ask for another trim.
    ASSERT_TRUE(commit(MAX_LIVE.controlId, "-1"));
    EXPECT_FALSE(maxLiveTrimRequested);
}

TEST_F(SettingsControlsTest, OnlyADeeperMatchingClearsTheUnmatched)
{
    fillFields();
    ASSERT_TRUE(commit(MATCHING_DEPTH.controlId, "3"));
    EXPECT_EQ(storedValue("MATCHING_DEPTH"), "3");
    EXPECT_FALSE(clearUnmatchedRequested);
    // 9 is clamped to 4, still deeper than the 3 in force, so the request is raised.
    ASSERT_TRUE(commit(MATCHING_DEPTH.controlId, "9"));
    EXPECT_EQ(MATCHING_DEPTH.current, 4);
    EXPECT_TRUE(clearUnmatchedRequested);
}

TEST_F(SettingsControlsTest, ParkingSettingsAskForARenewalWhileParkingIsActive)
{
    fillFields();
    // Without an active park airport the commit reports the plain new value and leaves both
    // parking flags down.
    ASSERT_TRUE(commit(CUSTOM_MAX_PARK.controlId, "100"));
    EXPECT_EQ(statusMessage(), "The new CUSTOM_MAX_PARK is 100");
    EXPECT_FALSE(staticRenewalRequested);
    EXPECT_FALSE(parkingParametersChanged);

    parkingActive = true;
    // The announced wait is the time to the next multiple of 15, as in 15 - secondCounter % 15: 14
    // gives 1, with "second" in the singular, and 15 gives a full 15.
    secondCounter = 14;
    ASSERT_TRUE(commit(parking_percentage.controlId, ""));
    EXPECT_EQ(parking_percentage.current, 0);
    // Unlike the other settings committed here, parking_percentage takes its new value without an
    // entry in the stored configuration.
    EXPECT_FALSE(stored("parking_percentage"));
    EXPECT_EQ(statusMessage(), "Morvane will respond in 1 second ...");
    EXPECT_TRUE(staticRenewalRequested.exchange(false));
    EXPECT_TRUE(parkingParametersChanged);

    secondCounter = 15;
    ASSERT_TRUE(commit(CUSTOM_MAX_PARK.controlId, "120"));
    EXPECT_EQ(statusMessage(), "Morvane will respond in 15 seconds ...");
    EXPECT_TRUE(staticRenewalRequested.exchange(false));

    // With INITIAL_LOAD_ONLY on, a commit asks for no renewal, so the status line must not promise
    // a response either.
    INITIAL_LOAD_ONLY.current = true;
    ASSERT_TRUE(commit(CUSTOM_MAX_PARK.controlId, "130"));
    EXPECT_EQ(statusMessage(), "");
    EXPECT_FALSE(staticRenewalRequested);
}

// One commit of the maximum time in hours. maxFit is the half-hour index from 0 to 47, and shown
// is (maxFit + 1) / 2 hours: 6 reads 3.5 and 47 reads 24.
struct FitCase {
    std::string typed;
    int32_t maxFit;
    std::string shown;
    bool changed; // a renewal asked for
};

TEST_F(SettingsControlsTest, MaxFitIsCommittedInHalfHoursWhileParkingIsActive)
{
    fillFields();
    // Without an active park airport the commit is ignored: the index stays 47 and the field keeps
    // the typed text instead of being rewritten.
    ASSERT_TRUE(commit(MAX_FIT_FL.controlId, "3.3"));
    EXPECT_EQ(MAX_FIT.current, 47);
    EXPECT_EQ(fieldText(MAX_FIT_FL.controlId), "3.3");

    // With INITIAL_LOAD_ONLY on the change is kept for the next park airport: no renewal.
    parkingActive = true;
    INITIAL_LOAD_ONLY.current = true;
    // 3.3 hours are 6.6 half-hours, which fall in the half-hour with index 6, ending at 3.5. The
    // field then shows that end, not the number typed.
    ASSERT_TRUE(commit(MAX_FIT_FL.controlId, "3.3"));
    EXPECT_EQ(MAX_FIT.current, 6);
    EXPECT_EQ(storedValue("MAX_FIT"), "6");
    EXPECT_EQ(fieldText(MAX_FIT_FL.controlId), "3.5");
    EXPECT_EQ(statusMessage(), "");
    EXPECT_FALSE(staticRenewalRequested);
    EXPECT_TRUE(parkingParametersChanged);

    INITIAL_LOAD_ONLY.current = false;
    // Stays at 3 through the cases below, so each accepted change announces 15 - 3 = 12 seconds.
    secondCounter = 3;
    // The index is what gets compared: 3.4 lands on 6 again, so nothing changes. An exact 2.5
    // belongs to the half-hour it ends, index 4, and 30 is cut to 47. "2.5e0x" is read up to the
    // x. "1e39" is beyond the range of a float and is refused like "abc", leaving index 4. An
    // empty text sets 47.
    const std::vector<FitCase> cases{
        {"3.4", 6, "3.5", false},
        {"0.75", 1, "1", true},
        {"0.2", 0, "0.5", true},
        {"30", 47, "24", true},
        {"2.5e0x", 4, "2.5", true},
        {"abc", 4, "2.5", false},
        {"nan", 4, "2.5", false},
        {"1e39", 4, "2.5", false},
        {"", 47, "24", true},
    };
    for (const FitCase& c : cases) {
        ASSERT_TRUE(commit(MAX_FIT_FL.controlId, c.typed)) << c.typed;
        EXPECT_EQ(MAX_FIT.current, c.maxFit) << c.typed;
        EXPECT_EQ(storedValue("MAX_FIT"), std::to_string(c.maxFit)) << c.typed;
        EXPECT_EQ(fieldText(MAX_FIT_FL.controlId), c.shown) << c.typed;
        EXPECT_EQ(staticRenewalRequested.exchange(false), c.changed) << c.typed;
        if (c.changed) {
            EXPECT_EQ(statusMessage(), "Morvane will respond in 12 seconds ...") << c.typed;
        }
    }
    // The message names the field and its hours, 3.5, not the index 6 that was compared.
    EXPECT_TRUE(logged("Same MAX_FIT_FL value 3.5, no changes made"));
    EXPECT_TRUE(logged("procesTbFloat exception stof, h=abc "));
    // std::stof reads "nan" without throwing, so the commit has to refuse it itself; a NaN has no
    // half-hour to convert to.
    EXPECT_TRUE(logged("procesTbFloat exception stof, h=nan "));
    EXPECT_TRUE(logged("procesTbFloat exception stof, h=1e39 "));
}

// The window's commits and the automatic radius on another thread: the derived values always
// end as those of the value in force.
TEST_F(SettingsControlsTest, LateralRangeAndItsDerivedValuesStayTogether)
{
    fillFields();
    std::atomic<bool> stop{false};
    std::thread automatic([&] {
        // 10 and 90 both lie outside the 20 to 49 typed below, so a radius from one thread paired
        // with metres from the other would show as a mismatch.
        for (int32_t n = 0; !stop; ++n)
            gf_setLateralRange(n % 2 == 0 ? 10 : 90);
    });
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(commit(LATERAL_RANGE.controlId, std::to_string(20 + i)));
    // Has to come before the join, as the other thread loops until it sees the flag.
    stop = true;
    automatic.join();
    // Either thread may have written last, so no fixed number can be expected, just that the three
    // values agree. They are read after the join, when nothing else writes them.
    EXPECT_EQ(lateralRangeNm, static_cast<double>(LATERAL_RANGE.current));
    EXPECT_EQ(lateralRangeMetres, LATERAL_RANGE.current * 1852);
}

TEST_F(SettingsControlsTest, EditTextReadsAsMuchAsTheBufferHolds)
{
    // Longer than the read buffer: the text comes back cut to 2046 characters instead of failing.
    ui::gf_setText(DESTINATION.controlId, std::string(3000, 'x'));
    EXPECT_EQ(gf_editText(DESTINATION.controlId), std::string(2046, 'x'));
    // The byte 0xFF never occurs in valid UTF-8, and such a text reads back as empty.
    ui::gf_setText(DESTINATION.controlId, "\xff");
    EXPECT_EQ(gf_editText(DESTINATION.controlId), "");
    gf_clearEditControl(DESTINATION.controlId);
    EXPECT_EQ(fieldText(DESTINATION.controlId), "");
}

} // namespace
