// The main window's paint, read from a recording: bands, lamps, labels, statistics and the
// texts' unknown forms; and once on the real window under a private X server.

#include "shell/window_paint.h"

#include "feed/feed_lamps.h"
#include "foundation/log.h"
#include "foundation/status_line.h"
#include "foundation/window_state.h"
#include "parking/park_airport.h"
#include "platform/ui/headless_testing.h"
#include "settings/settings_keys.h"
#include "shell/main_window.h"
#include "tests/support/test_support.h"
#include "tests/support/xvfb_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace window_colours;
using testing_support::ProgramFolders;
using testing_support::readLines;
using testing_support::waitFor;
using ui::testing::FillRecord;
using ui::testing::LineRecord;
using ui::testing::PaintRecording;
using ui::testing::TextRecord;

// Puts the record, the park airport and the settings the paint reads back to their start values.
void lf_resetPaintState()
{
    WindowState& s = windowState;
    {
        // The block ends the lock before gf_resetStatus is called and before parkAirportMutex is
        // taken, so this function does not hold one mutex while it waits for another.
        const std::lock_guard lock(s.statusMutex);
        for (std::string* text :
             {&s.userAircraftText, &s.parkAirportName, &s.parkAirportPublisher, &s.qualityText,
              &s.simText, &s.rtEditionText, &s.userStandText, &s.objectIdAnswer,
              &s.handedOverFolder})
            text->clear();
    }
    gf_resetStatus();
    // Minus one stands for "not known yet", since zero would be a real value. The start state then
    // paints "# liveries: ..." in red, and a case that sets 1234 gets "# liveries: 1234" in green.
    s.averageStaticHours = -1.0F;
    s.averageLiveHours = -1.0F;
    s.liveriesCount = -1;
    // For several of these, zero is itself a state the paint shows: no simaddon or thirdparty
    // files give "..." in yellow, a qnh of 0 gives blanks, and a maxPark of 0 gives "no max park
    // live" once the airport is read.
    for (auto* number :
         {&s.updatesCount, &s.liveCountShown, &s.simaddonFileCount, &s.thirdpartyFileCount,
          &s.maxPark, &s.maxParkPercentage, &s.liveParkedShown, &s.staticParkedShown, &s.qnhShown,
          &s.standsCount, &s.minutesToRenewal, &s.rtTrafficWeek, &s.handedOverAirports})
        *number = 0;
    for (auto* flag : {&s.handMade, &s.rtLampOn, &s.parkAirportShown, &s.simConnected,
                       &s.simStateShown, &s.softPlan, &s.reservedStandFound})
        *flag = false;
    // While this is true the RealTraffic lamp is black and the Weather and Traffic labels are
    // missing, so a case about the feeds has to clear it first. With it cleared and rtLampOn still
    // false, the lamp is red.
    s.rtLampDark = true;
    // True is the quiet value here: the aircraft text is then green, and a case has to set false
    // to get the yellow one.
    s.userSpanKnown = true;
    s.trafficLamp = FeedLamp::Stopped;
    s.weatherLamp = FeedLamp::Stopped;
    {
        // The same mutex covers the airport and the reserved stand, so both are cleared under one
        // lock.
        const std::lock_guard lock(parkAirportMutex);
        currentParkAirport = {};
        g_reservedStand.clear();
    }
    parkingActive = false;
    parkingBusy = false;
    // The settings are globals that outlive a test. A case that switches on WEEK or
    // INITIAL_LOAD_ONLY would otherwise change what the next case paints.
    for (CheckboxParameter* item :
         {&MSFS_2020, &SCAN_LIVERIES, &GUID_CHANGES, &AUTO_RANGE, &WEEK, &INITIAL_LOAD_ONLY})
        item->current = item->defaultValue;
    CUSTOM_MAX_PARK.current = CUSTOM_MAX_PARK.defaultValue;
    MAX_LIVE.current = MAX_LIVE.defaultValue;
    // With an empty query the object id answer is not painted, even when the record holds one.
    CALLSIGN_2_OBJECTID.assign("");
}

// Paints into a recording on the calling thread, without a window. Labels whose colour depends on
// their control then come out as for a disabled one, such as "Light aircraft" in grey; the test
// with a headless window gets it in black.
PaintRecording lf_paint()
{
    PaintRecording recording;
    ui::testing::RecordingPainter painter(recording);
    gf_paintWindow(painter);
    return recording;
}

// Finds a text by its exact start position and returns the first one painted there. A missing text
// gives nullopt, which compares unequal to any expected record, so a comparison fails without a
// separate check.
std::optional<TextRecord> lf_textAt(const PaintRecording& recording, int x, int y)
{
    for (const TextRecord& text : recording.texts())
        if (text.x == x && text.y == y)
            return text;
    return std::nullopt;
}

// Picks texts by their y alone, with the band's top included and its bottom excluded. A text that
// starts exactly on the border of two adjoining bands is therefore counted once, in the lower one.
std::vector<TextRecord> lf_textsIn(const PaintRecording& recording, const ui::Rect& band)
{
    std::vector<TextRecord> inside;
    for (const TextRecord& text : recording.texts())
        if (text.y >= band.top && text.y < band.bottom)
            inside.push_back(text);
    return inside;
}

// Asks for a fill with exactly this rectangle and colour. A fill that a later one covers still
// counts, so this does not prove what is finally visible; the order of fills is checked
// separately.
bool lf_filled(const PaintRecording& recording, const ui::Rect& rect, ui::Rgb colour)
{
    const auto fills = recording.fills();
    return std::find(fills.begin(), fills.end(), FillRecord{rect, colour}) != fills.end();
}

// The background is left empty, so comparing a painted text with this record also checks that it
// was drawn without one.
TextRecord lf_text(int x, int y, std::string text, ui::Rgb colour)
{
    return {x, y, std::move(text), colour, std::nullopt};
}

// The lamps meet at x 425, where the paint draws a black dividing line. The sample points of the
// real window test, (410, 105) and (440, 105), fall inside these two rectangles.
constexpr ui::Rect simLamp{397, 30, 425, 112};
constexpr ui::Rect rtLamp{425, 30, 453, 112};

class WindowPaint : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The record is global, so it is reset before the test as well as after it: other tests in
        // the same program may have left values behind.
        lf_resetPaintState();
        gf_openLog();
    }
    void TearDown() override
    {
        // A test that reads the log closes it itself beforehand, so this call can come a second
        // time for the same log.
        gf_closeLog();
        lf_resetPaintState();
    }

    // The fixture's member is built before SetUp and destroyed after TearDown, so the temporary
    // folders exist for as long as the log is open.
    ProgramFolders folders;
};

TEST_F(WindowPaint, StartStateShowsBandsHeaderAndUnknownForms)
{
    const PaintRecording recording = lf_paint();

    const auto fills = recording.fills();
    // Stops the test when there are too few fills, since the slice below would otherwise run past
    // the end of the vector.
    ASSERT_GE(fills.size(), 5U);
    // The order matters as well as the content, because a later fill covers an earlier one where
    // they overlap.
    EXPECT_EQ(std::vector<FillRecord>(fills.begin(), fills.begin() + 5),
              (std::vector<FillRecord>{{window_bands::header, black},
                                       {window_bands::statusPanel, black},
                                       {window_bands::settingsArea, lightBlue},
                                       {window_bands::statisticsPanel, black},
                                       {window_bands::statusBand, limeGreen}}));
    EXPECT_EQ(fills.back(), (FillRecord{window_bands::statusBand, limeGreen}))
        << "the status band is painted last";
    EXPECT_TRUE(lf_filled(recording, simLamp, red));
    EXPECT_TRUE(lf_filled(recording, rtLamp, black));

    const auto lines = recording.lines();
    // Thirteen lines are needed for the indexes below: four white separators, seven grid rows, the
    // grid column and the line between the lamps. The rows are 28 pixels apart, from 140 to 140 +
    // 6 * 28 = 308, and so take indexes 4 to 10; the first and the last are compared.
    ASSERT_GE(lines.size(), 13U);
    EXPECT_EQ(std::vector<LineRecord>(lines.begin(), lines.begin() + 4),
              (std::vector<LineRecord>{{0, 28, 880, 28, white},
                                       {0, 113, 880, 113, white},
                                       {0, 449, 880, 449, white},
                                       {0, 392, 880, 392, white}}));
    EXPECT_EQ(lines[4], (LineRecord{0, 140, 880, 140, black}));
    EXPECT_EQ(lines[10], (LineRecord{0, 308, 880, 308, black}));
    EXPECT_EQ(lines[11], (LineRecord{642, 140, 642, 308, black}));
    EXPECT_EQ(lines[12], (LineRecord{425, 29, 425, 112, black}));

    for (const TextRecord& expected :
         {lf_text(3, 7, "Version 10.8.2", limeGreen), lf_text(390, 7, "Morvane", limeGreen),
          lf_text(398, 63, "Sim", black), lf_text(430, 63, "RT", black),
          lf_text(5, 35, "MSFS 2020 mode", limeGreen), lf_text(5, 91, "# liveries: ...", red),
          lf_text(141, 91, "# simaddon: ...", yellow), lf_text(278, 91, "# thirdp: ...", yellow),
          lf_text(5, 315, "Airport parking", black)})
        EXPECT_EQ(recording.findText(expected.text), expected);
    // Only the presence of a text at this place is checked, not its wording.
    ASSERT_TRUE(lf_textAt(recording, 632, 7));

    for (const char* absent : {"Weather", "Traffic", "no max park live"})
        EXPECT_FALSE(recording.findText(absent)) << absent;
    EXPECT_TRUE(lf_textsIn(recording, window_bands::statisticsPanel).empty());
    EXPECT_TRUE(lf_textsIn(recording, window_bands::statusBand).empty());
    for (const TextRecord& text : recording.texts())
        EXPECT_FALSE(text.background) << text.text << ": texts are drawn without a background";
}

TEST_F(WindowPaint, SettingsAreaDrawsEveryLabelAtItsControlsRow)
{
    const PaintRecording start = lf_paint();
    const auto labels = lf_textsIn(start, window_bands::settingsArea);
    // The count catches a label that was added or lost, which the selection of positions below
    // would not notice.
    EXPECT_EQ(labels.size(), 47U) << "46 labels of the controls and the parking line";
    for (const TextRecord& expected :
         {lf_text(25, 119, "Install path:", black), lf_text(25, 147, "Scan for liveries", yellow),
          lf_text(768, 147, "Stay on top", black), lf_text(5, 203, "Max aircraft matching depth", black),
          lf_text(343, 203, "Light aircraft", grey), lf_text(260, 231, "nm,  or", black),
          lf_text(430, 231, "ah:", black), lf_text(768, 231, "objectids", black),
          lf_text(5, 287, "Collision avoidance", black), lf_text(172, 259, "block:", black),
          lf_text(217, 315, "generic max park:", grey), lf_text(536, 315, "max live:", grey),
          lf_text(672, 315, "Straight push backs only", grey), lf_text(264, 371, "wanted: ", black),
          lf_text(506, 371, "Max fit:", black), lf_text(768, 203, "GUID changes", black)})
        EXPECT_EQ(lf_textAt(start, expected.x, expected.y), expected);

    // The settings are changed between two paints of the same test, which shows that the colours
    // follow the current values at each paint. TearDown puts them back.
    MSFS_2020.current = false;
    GUID_CHANGES.current = false;
    AUTO_RANGE.current = false;
    CUSTOM_MAX_PARK.current = 50;
    const PaintRecording changed = lf_paint();
    for (const TextRecord& expected :
         {lf_text(25, 119, "Install path:", grey), lf_text(768, 231, "objectids", grey),
          lf_text(768, 203, "GUID changes", yellow), lf_text(430, 231, "ah:", grey),
          lf_text(510, 231, "ft", grey), lf_text(217, 315, "generic max park:", yellow),
          lf_text(5, 35, "MSFS 2024 mode", limeGreen)})
        EXPECT_EQ(lf_textAt(changed, expected.x, expected.y), expected);
}

// One state of the record and what the paint shows for it.
struct PaintCase {
    // Also becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores, as GoogleTest requires.
    const char* name;
    // Runs after the reset in SetUp, so it sets just what differs from the start state.
    std::function<void()> set;
    std::vector<FillRecord> fills;
    std::vector<TextRecord> texts;
    // Matched against whole texts, not parts of them: "Airport parking" can be listed as absent
    // while "Airport parking active" is painted.
    std::vector<std::string> absent;
};

// GoogleTest finds this overload through the type's namespace and prints the case's name in
// failure messages instead of the raw bytes of the struct.
void PrintTo(const PaintCase& paintCase, std::ostream* out) { *out << paintCase.name; }

// Takes the member as a pointer so that one function serves every text of the record. It locks
// statusMutex itself, so the caller must not already hold it.
void lf_setText(std::string WindowState::*member, std::string text)
{
    const std::lock_guard lock(windowState.statusMutex);
    windowState.*member = std::move(text);
}

// Sets the airport the user has chosen, with read telling whether its data has arrived. Until then
// the statistics show just "EDDF (FRA)" in yellow; afterwards it turns green and the other figures
// join it.
void lf_chooseParkAirport(bool read)
{
    {
        const std::lock_guard lock(parkAirportMutex);
        currentParkAirport = {"EDDF", 50.03, 8.57, 364.0, "FRA"};
    }
    windowState.parkAirportShown = read;
}

// The base for the cases with a complete airport. Numbers are padded on the left, so 4 parked
// aircraft paint as "parked live:   4". maxPark and the averages keep their start values, and
// cases that need them set them afterwards.
void lf_readParkAirport()
{
    lf_chooseParkAirport(true);
    parkingActive = true;
    lf_setText(&WindowState::parkAirportName, "Frankfurt");
    lf_setText(&WindowState::parkAirportPublisher, "Aerosoft");
    lf_setText(&WindowState::qualityText, " 8/ 9");
    windowState.standsCount = 120;
    windowState.updatesCount = 5;
    windowState.liveParkedShown = 4;
    windowState.rtTrafficWeek = 3;
}

class WindowPaintCases : public WindowPaint, public ::testing::WithParamInterface<PaintCase> {};

TEST_P(WindowPaintCases, ShowsTheState)
{
    const PaintCase& paintCase = GetParam();
    // Any lock a case takes ends when this call returns, so none is held during the paint.
    paintCase.set();
    const PaintRecording recording = lf_paint();
    for (const FillRecord& fill : paintCase.fills)
        EXPECT_TRUE(lf_filled(recording, fill.rect, fill.colour))
            << fill.rect.left << "," << fill.rect.top;
    for (const TextRecord& expected : paintCase.texts)
        EXPECT_EQ(lf_textAt(recording, expected.x, expected.y), expected) << expected.text;
    for (const std::string& absent : paintCase.absent)
        EXPECT_FALSE(recording.findText(absent)) << absent;
}

// The second row of the statistics is at r + 28, the same row height as in the settings area.
constexpr int r = WindowState::statisticsRow;

const PaintCase paintCases[] = {
    {"SimConnectedWithoutAircraft",
     [] {
         // No aircraft text is set, which is what keeps the lamp and the simulator's text yellow.
         // That text takes the place of the mode line at (5, 35), so the mode line must be absent.
         windowState.simConnected = true;
         windowState.simStateShown = true;
         lf_setText(&WindowState::simText, "MSFS 2020 (1.37.19.0)");
     },
     {{simLamp, yellow}},
     {lf_text(5, 35, "MSFS 2020 (1.37.19.0)", yellow)},
     {"MSFS 2020 mode"}},
    {"SimConnectedWithAircraftAndStand",
     [] {
         windowState.simConnected = true;
         windowState.simStateShown = true;
         lf_setText(&WindowState::simText, "MSFS 2020");
         // The stand is appended to the simulator's text, giving "MSFS 2020, user stand A12" as a
         // single text.
         lf_setText(&WindowState::userStandText, "A12");
         lf_setText(&WindowState::userAircraftText, "A320 Lufthansa");
     },
     {{simLamp, limeGreen}},
     {lf_text(5, 35, "MSFS 2020, user stand A12", limeGreen),
      lf_text(5, 63, "A320 Lufthansa", limeGreen)},
     {}},
    {"AircraftSpanUnknown",
     [] {
         windowState.simConnected = true;
         windowState.simStateShown = true;
         // An unknown span turns only the aircraft text yellow; the lamp stays green.
         windowState.userSpanKnown = false;
         lf_setText(&WindowState::userAircraftText, "A320 Lufthansa");
     },
     {{simLamp, limeGreen}},
     {lf_text(5, 63, "A320 Lufthansa", yellow)},
     {}},
    {"TrafficSilent",
     [] {
         windowState.rtLampDark = false;
         windowState.rtLampOn = true;
         // A silent feed gives yellow for both lamp and label. The weather feed stays Stopped, and
         // a stopped feed has no label at all.
         windowState.trafficLamp = FeedLamp::Silent;
         windowState.liveCountShown = 7;
         lf_setText(&WindowState::rtEditionText, "RealTraffic 10 standard");
     },
     {{rtLamp, yellow}},
     {lf_text(458, 91, "Traffic", yellow), lf_text(642, 91, "live:   7", limeGreen),
      lf_text(458, 35, "RealTraffic 10 standard", limeGreen)},
     {"Weather"}},
    {"FeedsReceiving",
     [] {
         windowState.rtLampDark = false;
         windowState.rtLampOn = true;
         windowState.trafficLamp = FeedLamp::Receiving;
         windowState.weatherLamp = FeedLamp::Receiving;
         windowState.qnhShown = 1013;
     },
     {{rtLamp, limeGreen}},
     {lf_text(458, 63, "Weather", limeGreen), lf_text(458, 91, "Traffic", limeGreen),
      lf_text(642, 63, "qnh: 1013", limeGreen)},
     {}},
    {"QnhUnknown",
     [] {
         windowState.rtLampDark = false;
         windowState.rtLampOn = true;
         // The qnh keeps its start value of 0, which is painted as blanks after the label rather
         // than as a number.
         windowState.weatherLamp = FeedLamp::Silent;
     },
     {},
     {lf_text(458, 63, "Weather", yellow), lf_text(642, 63, "qnh:     ", limeGreen)},
     {"Traffic"}},
    {"RealTrafficAway",
     [] { windowState.rtLampDark = false; },
     {{rtLamp, red}},
     {},
     {}},
    {"CountsKnown",
     [] {
         windowState.liveriesCount = 1234;
         windowState.simaddonFileCount = 3;
         windowState.thirdpartyFileCount = 1;
     },
     {},
     {lf_text(5, 91, "# liveries: 1234", limeGreen), lf_text(141, 91, "# simaddon: 3", limeGreen),
      lf_text(278, 91, "# thirdp: 1", limeGreen)},
     {}},
    {"ParkAirportChosenNotRead",
     [] { lf_chooseParkAirport(false); },
     {},
     {lf_text(5, r, "EDDF (FRA)", yellow)},
     {"no max park live", "qf: "}},
    {"ParkAirportReadNoMaxPark",
     [] { lf_readParkAirport(); },
     {},
     {lf_text(5, r, "EDDF (FRA)", limeGreen), lf_text(85, r, " Frankfurt, Aerosoft, wk=3", limeGreen),
      lf_text(430, r, "qf:  8/ 9", limeGreen), lf_text(748, r, "# updates:    5", limeGreen),
      lf_text(5, r + 28, "# stands: 120", limeGreen),
      lf_text(111, r + 28, "parked live:   4", limeGreen),
      lf_text(708, r + 28, "no max park live", limeGreen)},
     {"*S*", "parked static:   0", "average fit: 1"}},
    {"ParkAirportWithMaxParkAndReservedStand",
     [] {
         lf_readParkAirport();
         windowState.handMade = true;
         windowState.softPlan = true;
         // The count and the percentage are independent inputs here: 25 and 30 give "max park:  25
         // (=30 %)", with no calculation between them.
         windowState.maxPark = 25;
         windowState.maxParkPercentage = 30;
         windowState.staticParkedShown = 12;
         // The fraction is shown only where there is one: 2.5 paints as "2.5" and 1.0 as "1".
         windowState.averageStaticHours = 2.5F;
         windowState.averageLiveHours = 1.0F;
         // Taken only now because lf_readParkAirport above locks the same mutex.
         // reservedStandFound is still false, so the stand is painted in red.
         const std::lock_guard lock(parkAirportMutex);
         g_reservedStand = "V155";
     },
     {},
     {lf_text(85, r, " Frankfurt, Aerosoft (h), wk=3", limeGreen),
      lf_text(370, r, "*S*", limeGreen), lf_text(571, r, "reserved stand: V155", red),
      lf_text(249, r + 28, "average fit: 1", limeGreen),
      lf_text(430, r + 28, "parked static:  12", limeGreen),
      lf_text(571, r + 28, "average fit: 2.5", limeGreen),
      lf_text(708, r + 28, "max park:  25 (=30 %)", limeGreen)},
     {"no max park live"}},
    {"WeekHidesStaticAverage",
     [] {
         lf_readParkAirport();
         // The average of 2.5 is set as well, so its absence comes from this setting and not from
         // a missing value.
         WEEK.current = true;
         windowState.maxPark = 25;
         windowState.averageStaticHours = 2.5F;
         windowState.reservedStandFound = true;
         const std::lock_guard lock(parkAirportMutex);
         g_reservedStand = "V155";
     },
     {},
     {lf_text(571, r, "reserved stand: V155", limeGreen)},
     {"average fit: 2.5"}},
    {"RenewalIn19Minutes",
     [] {
         parkingActive = true;
         // 19 is the largest number of minutes that is announced; the next case shows that 20 is
         // not.
         windowState.minutesToRenewal = 19;
     },
     {},
     {lf_text(5, 343, "(next in 19 min)", black)},
     {}},
    {"RenewalIn20Minutes",
     [] {
         parkingActive = true;
         windowState.minutesToRenewal = 20;
     },
     {},
     {},
     {"(next in 20 min)"}},
    {"RenewalWithInitialLoadOnly",
     [] {
         parkingActive = true;
         // The renewal time is set too, to show that this setting replaces the announcement with
         // "ILO".
         INITIAL_LOAD_ONLY.current = true;
         windowState.minutesToRenewal = 5;
     },
     {},
     {lf_text(450, 371, "ILO", yellow)},
     {"(next in 5 min)"}},
    {"ParkingBusy",
     [] {
         parkingActive = true;
         // A busy parking run takes precedence over the renewal time, although 5 minutes would be
         // announced otherwise.
         parkingBusy = true;
         windowState.minutesToRenewal = 5;
     },
     {},
     {lf_text(5, 315, "Airport parking active", yellow)},
     {"(next in 5 min)", "Airport parking"}},
    {"AirportsHandedOver",
     [] {
         windowState.handedOverAirports = 2;
         lf_setText(&WindowState::handedOverFolder, "TBLO");
     },
     {},
     {lf_text(217, 175, "2 airports in TBLO folder", yellow)},
     {}},
    {"OneAirportHandedOver",
     [] {
         // One airport needs the singular, which is why it has a case of its own.
         windowState.handedOverAirports = 1;
         lf_setText(&WindowState::handedOverFolder, "TBLO");
     },
     {},
     {lf_text(217, 175, "1 airport in TBLO folder", yellow)},
     {}},
    {"ObjectIdAnswered",
     [] {
         // The answer appears only beside a query; the next case sets the same answer without one
         // and expects nothing.
         CALLSIGN_2_OBJECTID.assign("DLH4");
         lf_setText(&WindowState::objectIdAnswer, "id=1234");
     },
     {},
     {lf_text(561, 259, "id=1234", black)},
     {}},
    {"ObjectIdAnswerWithoutQuery",
     [] { lf_setText(&WindowState::objectIdAnswer, "id=1234"); },
     {},
     {},
     {"id=1234"}},
};

INSTANTIATE_TEST_SUITE_P(States, WindowPaintCases, ::testing::ValuesIn(paintCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowPaint, TextThatIsNotUtf8IsLoggedAndLeftOut)
{
    windowState.simConnected = true;
    lf_setText(&WindowState::simText, "MSFS 2020");
    // The byte 0xFF cannot occur in valid UTF-8, and neither can the 0xFE in the error below, so
    // both texts fail to convert.
    lf_setText(&WindowState::userAircraftText, "bad \xff text");
    gf_showError("error \xfe");

    const PaintRecording recording = lf_paint();
    EXPECT_FALSE(lf_textAt(recording, 5, 63)) << "the aircraft text";
    EXPECT_FALSE(lf_textAt(recording, status_line::textX, status_line::textY)) << "the error";
    // Only the text is dropped: the band still turns red, so the error remains visible.
    EXPECT_TRUE(lf_filled(recording, window_bands::statusBand, red));
    EXPECT_EQ(recording.findText("MSFS 2020"), lf_text(5, 35, "MSFS 2020", yellow))
        << "the paint goes on with the next text";

    // The log is closed before it is read, so that everything written to it is in the file.
    gf_closeLog();
    const auto lines = readLines("Log.txt");
    const std::string failure =
        "conversion exception Invalid UTF-8 sequence found in input string., error code: 1113";
    // Each failure is logged as the text's original bytes followed by the reason, and is searched
    // for among all lines because other entries may surround it.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "bad \xff text " + failure), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "error \xfe " + failure), lines.end());
}

// The main window's handler on a window of the selected backend, its loop on its own thread.
class MainWindowThread {
public:
    // Creates the window, runs its loop and destroys it on one thread. The constructor does not
    // wait for the window, so a test calls gf_waitUntilRunning before using it.
    MainWindowThread()
        : thread_([this] {
              if (!ui::gf_createMainWindow({"Morvane", 120, 80}, handler_))
                  return;
              ui::gf_runMessageLoop();
              ui::gf_destroyMainWindow();
          })
    {
    }
    ~MainWindowThread()
    {
        // The loop has to be told to end before the join, which would otherwise wait forever.
        ui::gf_quit(0);
        thread_.join();
    }
    // The thread's function holds a pointer to this object, so a copy or a move would leave it
    // pointing at the wrong one.
    MainWindowThread(const MainWindowThread&) = delete;
    MainWindowThread& operator=(const MainWindowThread&) = delete;

private:
    // Declared before the thread because members are built in this order: the handler must exist
    // when the new thread passes it to the window.
    MainWindowHandler handler_;
    std::thread thread_;
};

TEST_F(WindowPaint, MainWindowPaintsTheWholeWindowAndAsksControlsForTheirState)
{
    // The backend is chosen through the environment, so this comes before the thread that creates
    // the window.
    setenv("MORVANE_UI", "headless", 1);
    MainWindowThread window;
    ASSERT_TRUE(ui::testing::gf_waitUntilRunning());
    ui::gf_setEnabled(HELICOPTERS.controlId, false);

    auto recording = ui::testing::gf_paintNow();
    ASSERT_TRUE(recording);
    EXPECT_EQ(recording->findText("Light aircraft"), lf_text(343, 203, "Light aircraft", black));
    EXPECT_EQ(recording->findText("Helicopters"), lf_text(450, 203, "Helicopters", grey))
        << "a label whose control is disabled is grey";
    EXPECT_TRUE(recording->findText("MSFS 2020 mode"));

    // A second paint after the change shows that the control's state is asked for at each paint
    // and not remembered from the first.
    ui::gf_setEnabled(LIGHT_AIRCRAFT.controlId, false);
    recording = ui::testing::gf_paintNow();
    ASSERT_TRUE(recording);
    EXPECT_EQ(recording->findText("Light aircraft"), lf_text(343, 203, "Light aircraft", grey));
}

TEST_F(WindowPaint, RealWindowShowsTheBandsColours)
{
    if (!window_testing::XvfbServer::installed())
        GTEST_SKIP() << "Xvfb is not installed";
    // Declared before the window, so it is destroyed after it and the display outlasts the window
    // that uses it.
    window_testing::XvfbServer server;
    ASSERT_TRUE(server.running());
    setenv("DISPLAY", server.display().c_str(), 1);
    setenv("MORVANE_UI", "fltk", 1);
    // The record is filled before the window's thread starts, so the first paint already finds
    // these values.
    windowState.rtLampDark = false;
    windowState.rtLampOn = true;
    windowState.trafficLamp = FeedLamp::Receiving;

    MainWindowThread window;
    ASSERT_TRUE(ui::testing::gf_waitUntilRunning());
    const auto shows = [](int x, int y, ui::Rgb colour) {
        // The window paints on its own thread, so a pixel is read repeatedly until it has the
        // expected colour or the wait gives up.
        return waitFor([&] {
            return ui::testing::gf_readPixel(x, y, std::chrono::seconds(1)) == colour;
        });
    };
    // Points inside each band and lamp, away from the texts.
    EXPECT_TRUE(shows(250, 2, black)) << "header";
    EXPECT_TRUE(shows(300, 28, white)) << "line under the header";
    EXPECT_TRUE(shows(300, 50, black)) << "status panel";
    // simConnected keeps its start value of false, which makes this lamp red.
    EXPECT_TRUE(shows(410, 105, red)) << "simulator lamp";
    EXPECT_TRUE(shows(440, 105, limeGreen)) << "RealTraffic lamp";
    EXPECT_TRUE(shows(425, 100, black)) << "line between the lamps";
    // Below the install path field, which spans the settings area's first row.
    EXPECT_TRUE(shows(600, 158, lightBlue)) << "settings area";
    EXPECT_TRUE(shows(600, 140, black)) << "grid line";
    EXPECT_TRUE(shows(642, 200, black)) << "grid column";
    EXPECT_TRUE(shows(300, 420, black)) << "statistics panel";
    EXPECT_TRUE(shows(300, 470, limeGreen)) << "status band";
}

} // namespace
