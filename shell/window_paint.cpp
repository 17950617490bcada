/*
 * Paints the whole main window from the current state, back to front: bands, lines, then texts.
 * gf_paintWindow wraps the given painter so that texts which cannot be converted are left out,
 * copies the shared panel texts once under their mutex, and passes the copy to the paint functions
 * for the panels. Numbers and lamp states are read from windowState while painting. The positions
 * are fixed pixel values, apart from the labels, which take their row from the control they belong
 * to, and the statistics, which start at WindowState::statisticsRow.
 */
#include "shell/window_paint.h"

#include "feed/feed_lamps.h"
#include "foundation/errors.h"
#include "foundation/log.h"
#include "foundation/status_line.h"
#include "foundation/text_conversion.h"
#include "foundation/text_utils.h"
#include "foundation/version.h"
#include "foundation/window_state.h"
#include "parking/park_airport.h"
#include "settings/settings_keys.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace {

using namespace window_colours;

constexpr int windowWidth = 880;
constexpr int headerTextY = 7;
constexpr std::string_view productName = "Morvane";
constexpr std::string_view releaseLine = "2021-2026 Morvane developers";

struct GridLine {
    int x1, y1, x2, y2;
};

// The black lines between the rows of the settings area.
constexpr std::array<GridLine, 7> gridLines{{{0, 140, 880, 140},
                                             {0, 168, 642, 168},
                                             {0, 196, 642, 196},
                                             {0, 224, 642, 224},
                                             {0, 252, 642, 252},
                                             {0, 280, 642, 280},
                                             {0, 308, 880, 308}}};
// Closes the shorter row lines on the right, from the first line at 140 to the last at 308; the
// rows between are 28 pixels high.
constexpr GridLine gridColumn{642, 140, 642, 308};

// The white lines under the header, under the status panel, above the status band and above the
// statistics panel, drawn in this order.
constexpr std::array<int, 4> whiteLineRows{28, 113, 449, 392};

// Shares the edge at x 425 with rtLamp, so the divider there has to be drawn after both lamps are
// filled.
constexpr ui::Rect simLamp{397, 30, 425, 112};
constexpr ui::Rect rtLamp{425, 30, 453, 112};
constexpr GridLine lampDivider{425, 29, 425, 112};

// True when the text can be drawn; a text that is not valid UTF-8 is logged.
bool lf_convertible(std::string_view text)
{
    // The converted text is thrown away; the call serves to find out whether it throws. Exceptions
    // of other types pass through to the caller.
    try {
        gf_utf8ToWide(text);
        return true;
    } catch (const win32::Utf8ConversionException& failure) {
        gf_log(fmt::format("{} conversion exception {}, error code: {}", text, failure.what(),
                           failure.errorCode));
    } catch (const std::overflow_error& failure) {
        gf_log(fmt::format("{} {}", text, failure.what()));
    }
    return false;
}

// Draws through another painter, leaving out (and logging) texts that cannot be converted for
// drawing, so the status band keeps the same rule as the panels.
class TextCheckingPainter : public ui::Painter {
public:
    // Keeps a reference, so the wrapped painter must outlive this object; in gf_paintWindow the
    // wrapper is a local variable.
    explicit TextCheckingPainter(ui::Painter& inner) : inner_(inner) {}

    // Rectangles and lines go straight through; the check applies to texts alone.
    void fillRect(const ui::Rect& rect, ui::Rgb colour) override { inner_.fillRect(rect, colour); }
    void line(int x1, int y1, int x2, int y2, ui::Rgb colour) override
    {
        inner_.line(x1, y1, x2, y2, colour);
    }
    void text(int x, int y, std::string_view text, ui::Rgb colour,
              std::optional<ui::Rgb> background) override
    {
        // An empty text is dropped before the conversion test, so it causes neither drawing nor a
        // log entry.
        if (!text.empty() && lf_convertible(text))
            inner_.text(x, y, text, colour, background);
    }

private:
    ui::Painter& inner_;
};

// The panel texts, copied under statusMutex so no text is read while it is being replaced.
struct PanelTexts {
    // The fields are filled by position in lf_copyPanelTexts. All of them are strings, so a
    // changed order would still compile and put texts in the wrong places.
    std::string userAircraft;
    std::string parkAirportName;
    std::string parkAirportPublisher;
    std::string quality;
    std::string sim;
    std::string rtEdition;
    std::string userStand;
    std::string objectIdAnswer;
    std::string handedOverFolder;
};

PanelTexts lf_copyPanelTexts()
{
    // Released on return, so the drawing that follows does not hold up a thread that wants to
    // replace a text.
    const std::lock_guard lock(windowState.statusMutex);
    return {windowState.userAircraftText, windowState.parkAirportName,
            windowState.parkAirportPublisher, windowState.qualityText,
            windowState.simText, windowState.rtEditionText,
            windowState.userStandText, windowState.objectIdAnswer,
            windowState.handedOverFolder};
}

// What the statistics need of the park airport, copied so that it can be drawn after the lock is
// released. The reserved stand comes from g_reservedStand, not from the airport.
struct ParkAirportView {
    std::string icao;
    std::string iata;
    std::string reservedStand;
};

ParkAirportView lf_copyParkAirport()
{
    const std::lock_guard lock(parkAirportMutex);
    return {currentParkAirport.icao, currentParkAirport.iata, g_reservedStand};
}

// The code and, when known, " (" IATA ")".
std::string lf_displayName(const ParkAirportView& airport)
{
    // For example "EDDF (FRA)", or just "EDDF" when the IATA code is empty.
    if (airport.iata.empty())
        return airport.icao;
    return fmt::format("{} ({})", airport.icao, airport.iata);
}

// Takes the base type on purpose: a call through ui::Painter may leave out the background, while
// the override in TextCheckingPainter declares no default for it.
void lf_drawText(ui::Painter& painter, int x, int y, std::string_view text, ui::Rgb colour)
{
    painter.text(x, y, text, colour);
}

void lf_drawLine(ui::Painter& painter, const GridLine& line, ui::Rgb colour)
{
    painter.line(line.x1, line.y1, line.x2, line.y2, colour);
}

// A label beside a control: at its x and at the control's row, in a colour that may depend on
// a value or on the control being enabled.
struct Label {
    // A reference to the setting's own control, so the label follows that control's row.
    const ParameterControl& control;
    int x;
    std::string_view text;
    // A function instead of a fixed colour, called at each paint, so the label shows the state of
    // that moment.
    ui::Rgb (*colour)();
};

ui::Rgb lf_black() { return black; }

// The setting is a template argument, which makes a separate function without parameters for each
// setting, as Label::colour requires.
template <const CheckboxParameter& item>
ui::Rgb lf_blackWhenOn()
{
    return item.current ? black : grey;
}

// Yellow draws attention to a setting that is on and has a notable effect, such as a pending scan.
template <const CheckboxParameter& item>
ui::Rgb lf_yellowWhenOn()
{
    return item.current ? yellow : black;
}

// The reverse case: here it is the switched-off state that stands out.
template <const CheckboxParameter& item>
ui::Rgb lf_yellowWhenOff()
{
    return item.current ? black : yellow;
}

// Goes by the control and not by the setting's value, so a disabled checkbox gets a grey label
// even when it is ticked.
template <const CheckboxParameter& item>
ui::Rgb lf_blackWhenEnabled()
{
    return ui::gf_isEnabled(item.controlId) ? black : grey;
}

// Yellow when the number differs from its default, grey when it is the default.
template <const EditIntParameter& item>
ui::Rgb lf_yellowWhenChanged()
{
    return item.current != item.defaultValue ? yellow : grey;
}

// Every label of the settings controls, in the order of the controls.
const std::array<Label, 46>& lf_labels()
{
    // Built once, at the first call. A control may own several labels, for instance one before and
    // one behind its field, and a colour may follow another setting: "objectids" goes by
    // MSFS_2020.
    static const std::array<Label, 46> labels{{
        {MSFS_2020, 25, "Install path:", lf_blackWhenOn<MSFS_2020>},
        {SCAN_LIVERIES, 25, "Scan for liveries", lf_yellowWhenOn<SCAN_LIVERIES>},
        {LIG_AUTOMATIC, 237, "Automatic", lf_black},
        {LIG_PRIORITIZE, 343, "Prioritize", lf_black},
        {SUPPRESS_STUB, 450, "STUB", lf_blackWhenOn<SUPPRESS_STUB>},
        {LOG, 672, "Log", lf_black},
        {ALWAYS_ON_TOP, 768, "Stay on top", lf_yellowWhenOn<ALWAYS_ON_TOP>},
        {SCAN_AIRPORTS, 25, "Scan for addon airports", lf_yellowWhenOn<SCAN_AIRPORTS>},
        {NAV_LIGHTS_WHILE_PARKED, 672, "Nav lights", lf_black},
        {LEARN_SOFT, 768, "Learn Soft", lf_black},
        {MATCHING_DEPTH, 5, "Max aircraft matching depth", lf_black},
        {LIGHT_AIRCRAFT, 253, "Optional:", lf_black},
        {LIGHT_AIRCRAFT, 343, "Light aircraft", lf_blackWhenEnabled<LIGHT_AIRCRAFT>},
        {HELICOPTERS, 450, "Helicopters", lf_blackWhenEnabled<HELICOPTERS>},
        {HIGH_PERF_AIRCRAFT, 556, "FighterJets", lf_blackWhenEnabled<HIGH_PERF_AIRCRAFT>},
        {AEROWINX, 672, "Aerowinx", lf_yellowWhenOn<AEROWINX>},
        {GUID_CHANGES, 768, "GUID changes", lf_yellowWhenOff<GUID_CHANGES>},
        {LATERAL_RANGE, 5, "Traffic injection", lf_black},
        {LATERAL_RANGE, 167, "radius:", lf_black},
        {LATERAL_RANGE, 260, "nm,  or", lf_black},
        {AUTO_RANGE, 343, "auto range", lf_black},
        {AUTO_RANGE_ABOVE_HEIGHT, 430, "ah:", lf_blackWhenOn<AUTO_RANGE>},
        {AUTO_RANGE_ABOVE_HEIGHT, 510, "ft", lf_blackWhenOn<AUTO_RANGE>},
        {CALLSIGN_OBJECTIDS, 768, "objectids", lf_blackWhenOn<MSFS_2020>},
        {COLLISION_USER_GND, 5, "Collision avoidance", lf_black},
        {COLLISION_USER_GND, 237, "User ground", lf_black},
        {COLLISION_USER_AIR, 343, "User air", lf_black},
        {COLLISION_LIVE_PARKED_GND, 450, "Live X parked", lf_black},
        {BLOCK_CALLSIGN, 5, "Callsigns", lf_black},
        {BLOCK_CALLSIGN, 172, "block:", lf_black},
        {CALLSIGN_2_OBJECTID, 430, "oid:", lf_black},
        {CUSTOM_MAX_PARK, 217, "generic max park:", lf_yellowWhenChanged<CUSTOM_MAX_PARK>},
        {MAX_LIVE, 536, "max live:", lf_yellowWhenChanged<MAX_LIVE>},
        {DESTINATION, 139, "destination:", lf_black},
        {AIRPORT_RANGE, 303, "range:", lf_black},
        {AIRPORT_RANGE, 393, "nm", lf_black},
        {AIRPORT_HEIGHT, 440, "height above gnd:", lf_black},
        {AIRPORT_HEIGHT, 621, "ft", lf_black},
        {STRAIGHT_PBS_ONLY, 672, "Straight push backs only", lf_blackWhenOn<STRAIGHT_PBS_ONLY>},
        {PARK_FAKE, 25, "Fake", lf_black},
        {WEEK, 91, "Week", lf_black},
        {PARK_SOFT, 171, "Soft", lf_black},
        {parking_percentage, 264, "wanted: ", lf_black},
        {parking_percentage, 363, "%", lf_black},
        {INITIAL_LOAD_ONLY, 450, "ILO", lf_yellowWhenOn<INITIAL_LOAD_ONLY>},
        {MAX_FIT_FL, 506, "Max fit:", lf_black},
    }};
    return labels;
}

void lf_paintHeader(ui::Painter& painter)
{
    lf_drawText(painter, 3, headerTextY, fmt::format("Version {}", programVersion.toString()),
                limeGreen);
    lf_drawText(painter, 390, headerTextY, productName, limeGreen);
    lf_drawText(painter, 632, headerTextY, releaseLine, limeGreen);
}

// A count in lime green when known (above 0), else its unknown form in the given colour.
void lf_drawCount(ui::Painter& painter, int x, std::string_view name, int64_t count,
                  ui::Rgb unknownColour)
{
    constexpr int countRow = 91;
    // Zero counts as unknown: 12 liveries give "# liveries: 12" in lime green, 0 gives "#
    // liveries: ..." in the colour passed in.
    if (count > 0)
        lf_drawText(painter, x, countRow, fmt::format("# {}: {}", name, count), limeGreen);
    else
        lf_drawText(painter, x, countRow, std::string("# ") + std::string(name) + ": ...",
                    unknownColour);
}

ui::Rgb lf_feedColour(FeedLamp lamp) { return lamp == FeedLamp::Receiving ? limeGreen : yellow; }

void lf_paintStatusPanel(ui::Painter& painter, const PanelTexts& texts)
{
    // Read once into a local, so the lamp and the texts below agree within one paint even if the
    // connection changes meanwhile.
    const bool connected = windowState.simConnected;
    const bool good = connected && windowState.simStateShown && !texts.userAircraft.empty();
    // Lime green needs the connection, the shown state and an aircraft text together; connected
    // with one of them missing is yellow, and not connected is red.
    const ui::Rgb lampColour = good ? limeGreen : connected ? yellow : red;
    painter.fillRect(simLamp, lampColour);
    lf_drawText(painter, 398, 63, "Sim", black);

    if (connected) {
        // The stand is appended only when there is one, as in "..., user stand A12".
        const std::string simLine = texts.userStand.empty()
                                        ? texts.sim
                                        : texts.sim + ", user stand " + texts.userStand;
        lf_drawText(painter, 5, 35, simLine, lampColour);
        // The aircraft line turns yellow while the span of the user's aircraft is unknown, even if
        // the lamp is lime green.
        lf_drawText(painter, 5, 63, texts.userAircraft,
                    windowState.userSpanKnown ? lampColour : yellow);
    } else {
        // Without a connection the simulator family chosen in the settings takes the place of the
        // simulator's own text.
        lf_drawText(painter, 5, 35, fmt::format("MSFS 20{} mode", MSFS_2020.current ? "20" : "24"),
                    limeGreen);
    }

    lf_drawCount(painter, 5, "liveries", windowState.liveriesCount, red);
    lf_drawCount(painter, 141, "simaddon", windowState.simaddonFileCount, yellow);
    lf_drawCount(painter, 278, "thirdp", windowState.thirdpartyFileCount, yellow);

    const bool rtOn = windowState.rtLampOn;
    const FeedLamp traffic = windowState.trafficLamp;
    const FeedLamp weather = windowState.weatherLamp;
    ui::Rgb rtColour = red;
    // Dark wins over the other states. Black on the black panel hides the lamp, and the black "RT"
    // with it, until the handshake step of the run clears the flag; after that red means not on,
    // and otherwise the traffic feed decides.
    if (windowState.rtLampDark)
        rtColour = black;
    else if (rtOn)
        rtColour = lf_feedColour(traffic);
    painter.fillRect(rtLamp, rtColour);
    lf_drawText(painter, 430, 63, "RT", black);

    if (rtOn) {
        lf_drawText(painter, 458, 35, texts.rtEdition, limeGreen);
        // A stopped feed has no text at all; one that runs without receiving is shown in yellow.
        if (weather != FeedLamp::Stopped)
            lf_drawText(painter, 458, 63, "Weather", lf_feedColour(weather));
        if (traffic != FeedLamp::Stopped)
            lf_drawText(painter, 458, 91, "Traffic", lf_feedColour(traffic));
    }
    lf_drawLine(painter, lampDivider, black);
}

// The QNH and the live count right of the RealTraffic texts, while their feeds run.
void lf_paintFeedValues(ui::Painter& painter)
{
    if (!windowState.rtLampOn)
        return;
    // An unknown QNH (0) leaves the number's place empty.
    const int32_t qnh = windowState.qnhShown;
    // The width of 4 keeps the number aligned: 1013 gives "qnh: 1013", 998 gets one more space in
    // front, and an unknown value is drawn as four spaces.
    if (windowState.weatherLamp != FeedLamp::Stopped)
        lf_drawText(painter, 642, 63,
                    qnh > 0 ? fmt::format("qnh: {:4}", qnh) : fmt::format("qnh: {:4}", ""),
                    limeGreen);
    if (windowState.trafficLamp != FeedLamp::Stopped)
        lf_drawText(painter, 642, 91, fmt::format("live: {:3}", windowState.liveCountShown.load()),
                    limeGreen);
}

void lf_paintLabels(ui::Painter& painter, const PanelTexts& texts)
{
    // The colour functions run here, so changed settings show up as soon as the settings area is
    // painted again.
    for (const Label& label : lf_labels())
        lf_drawText(painter, label.x, label.control.rowY, label.text, label.colour());

    // Tested and printed from the same local value; the noun follows the number, "1 airport" but
    // "2 airports".
    if (const int32_t handedOver = windowState.handedOverAirports; handedOver > 0)
        lf_drawText(painter, 217, 175,
                    fmt::format("{} airport{} in {} folder", handedOver, handedOver == 1 ? "" : "s",
                                texts.handedOverFolder),
                    yellow);

    const bool busy = parkingBusy;
    lf_drawText(painter, 5, 315, fmt::format("Airport parking{}", busy ? " active" : ""),
                busy ? yellow : black);

    const int32_t minutes = windowState.minutesToRenewal;
    // The countdown is left out while parking is busy, with INITIAL_LOAD_ONLY on since no renewal
    // comes then, and for values outside 1 to 19 minutes.
    if (parkingActive && !busy && !INITIAL_LOAD_ONLY.current && minutes > 0 && minutes < 20)
        lf_drawText(painter, 5, 343, fmt::format("(next in {} min)", minutes), black);

    // The query is tested as well as the answer: committing an empty field clears the query, and
    // an answer that is still stored then disappears from the window.
    if (!texts.objectIdAnswer.empty() && !CALLSIGN_2_OBJECTID.get().empty())
        lf_drawText(painter, 561, 259, texts.objectIdAnswer, black);
}

void lf_paintStatistics(ui::Painter& painter, const PanelTexts& texts)
{
    // Takes parkAirportMutex after the panel texts were copied and their mutex released, so the
    // two locks are not held together here.
    const ParkAirportView airport = lf_copyParkAirport();
    if (airport.icao.empty())
        return;
    const int r = WindowState::statisticsRow;
    const bool shown = windowState.parkAirportShown;
    lf_drawText(painter, 5, r, lf_displayName(airport), shown ? limeGreen : yellow);
    // Until the airport is marked as shown, its name in yellow is the only thing drawn and the
    // figures are left out.
    if (!shown)
        return;

    lf_drawText(painter, 85, r,
                fmt::format(" {}, {}{}, wk={}", texts.parkAirportName, texts.parkAirportPublisher,
                            windowState.handMade ? " (h)" : "", windowState.rtTrafficWeek.load()),
                limeGreen);
    if (windowState.softPlan)
        lf_drawText(painter, 370, r, "*S*", limeGreen);
    lf_drawText(painter, 430, r, fmt::format("qf: {}", texts.quality), limeGreen);
    // Red tells that a stand is reserved but was not found at this airport.
    if (!airport.reservedStand.empty())
        lf_drawText(painter, 571, r, fmt::format("reserved stand: {}", airport.reservedStand),
                    windowState.reservedStandFound ? limeGreen : red);
    lf_drawText(painter, 748, r, fmt::format("# updates: {:4}", windowState.updatesCount.load()),
                limeGreen);

    // The second row of the statistics, one row height of 28 pixels further down.
    const int second = r + 28;
    lf_drawText(painter, 5, second, fmt::format("# stands: {:3}", windowState.standsCount.load()),
                limeGreen);
    lf_drawText(painter, 111, second,
                fmt::format("parked live: {:3}", windowState.liveParkedShown.load()), limeGreen);
    // Read once, so the value tested is the value printed; an average of 0 means there is nothing
    // to show.
    if (const float hours = windowState.averageLiveHours; hours > 0)
        lf_drawText(painter, 249, second, fmt::format("average fit: {}", gf_numberText(hours)),
                    limeGreen);

    const int32_t maxPark = windowState.maxPark;
    // The static figures appear only when static aircraft are allowed at all.
    if (maxPark > 0) {
        lf_drawText(painter, 430, second,
                    fmt::format("parked static: {:3}", windowState.staticParkedShown.load()),
                    limeGreen);
        // With WEEK on, the average for static aircraft is left out even if it is known.
        if (const float hours = windowState.averageStaticHours; !WEEK.current && hours > 0)
            lf_drawText(painter, 571, second, fmt::format("average fit: {}", gf_numberText(hours)),
                        limeGreen);
    }
    // Zero gets words in place of a number; a maximum of 40 at 80 percent reads "max park:  40
    // (=80 %)".
    if (maxPark == 0)
        lf_drawText(painter, 708, second, "no max park live", limeGreen);
    else
        lf_drawText(painter, 708, second,
                    fmt::format("max park: {:3} (={} %)", maxPark,
                                windowState.maxParkPercentage.load()),
                    limeGreen);
}

} // namespace

void gf_paintWindow(ui::Painter& target)
{
    // The functions below draw through this wrapper and not through target, so the text check
    // covers the status band too.
    TextCheckingPainter painter(target);
    // The bands are filled first because a fill would cover the lines and texts already drawn
    // inside it.
    painter.fillRect(window_bands::header, black);
    painter.fillRect(window_bands::statusPanel, black);
    painter.fillRect(window_bands::settingsArea, lightBlue);
    painter.fillRect(window_bands::statisticsPanel, black);
    painter.fillRect(window_bands::statusBand, limeGreen);
    for (const int y : whiteLineRows)
        painter.line(0, y, windowWidth, y, white);

    lf_paintHeader(painter);
    for (const GridLine& line : gridLines)
        lf_drawLine(painter, line, black);
    lf_drawLine(painter, gridColumn, black);

    // One copy serves the panels below, so they show the same set of texts within a paint.
    const PanelTexts texts = lf_copyPanelTexts();
    lf_paintStatusPanel(painter, texts);
    lf_paintFeedValues(painter);
    lf_paintLabels(painter, texts);
    lf_paintStatistics(painter, texts);
    gf_paintStatusBand(painter);
}
