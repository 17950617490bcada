/*
 * Samples a flight's trajectory at random intervals and writes a comma-separated line for each
 * sample, and builds the weather texts of a recording. gf_flightReports picks the times, fetches
 * the state there and hands it to gf_trafficLine, which fills a fixed array of texts and joins
 * them. Both draw from the caller's random generator, so an added or removed draw shifts the times
 * and values that follow. The weather depends on the scene and the start time alone.
 */
#include "tools/make_demo_traffic/report_lines.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace demo {

namespace {

// The line is filled by literal indices, so they must stay below this count; an index that is not
// assigned goes out as "0".
constexpr std::size_t fieldCount = 44;
constexpr double magneticVariation = 2.0; // degrees east at the demo airport
// The standard atmosphere below the tropopause and above it, by pressure altitude in feet.
constexpr double seaLevelKelvin = 288.15, lapseKelvinPerFoot = 0.0019812, tropopauseKelvin = 216.65;
constexpr double tropopauseFt = 36089.0;

double lf_uniform(std::mt19937& random, double low, double high)
{
    return std::uniform_real_distribution<double>(low, high)(random);
}

double lf_kelvinAt(double pressureFt)
{
    // The maximum stops the linear fall: at 40,000 ft it would give 208.9 K, and 216.65 is
    // returned.
    return std::max(tropopauseKelvin, seaLevelKelvin - lapseKelvinPerFoot * pressureFt);
}

// Air density relative to sea level.
double lf_densityRatio(double pressureFt)
{
    // The two formulas meet at about 0.2971 at the boundary, so the ratio does not jump there.
    if (pressureFt <= tropopauseFt)
        return std::pow(1.0 - 6.8756e-6 * pressureFt, 4.2559);
    return 0.2971 * std::exp(-(pressureFt - tropopauseFt) / 20806.0);
}

// A direction written as the feed writes it, never exactly 0 (a track of 0 reads as none).
std::string lf_direction(double degrees)
{
    // The inner remainder keeps the sign, so a full circle is added before folding again: -1
    // becomes 359.
    const double folded = std::fmod(std::fmod(degrees, 360.0) + 360.0, 360.0);
    // The comparison is made on the rounded text because rounding can produce either form of
    // north: 0.04 gives "0.0" and 359.97 gives "360.0".
    const std::string text = fmt::format("{:.1f}", folded);
    return text == "0.0" || text == "360.0" ? "360.0" : text;
}

std::string lf_orNull(const std::string& text)
{
    // Type and category do without this, since the scene reader refuses a flight that lacks them.
    return text.empty() ? "null" : text;
}

} // namespace

std::string gf_trafficLine(const Scene& scene, const Flight& flight, const FlightState& state,
                           double timestamp, std::mt19937& random)
{
    std::array<std::string, fieldCount> fields;
    fields.fill("0");
    const bool air = !state.onGround;
    const double pressureOffset = gf_pressureOffsetFt(scene);
    // Barometric altitudes go in steps of 25 ft, vertical rates in steps of 64 ft/min.
    const double pressureFt = std::round((state.altitudeFt - pressureOffset) / 25.0) * 25.0;
    // Taken from the altitude without the pressure offset, so fields 4 and 18 differ by about that
    // offset. 3,013 ft is 120.52 steps and becomes 3,025.
    const double geometricFt = std::round(state.altitudeFt / 25.0) * 25.0;
    const double vertical = std::round(state.verticalFpm / 64.0) * 64.0;
    fields[0] = "qa";
    fields[1] = fmt::format("{}", flight.hexid);
    fields[2] = fmt::format("{:.6f}", state.position.lat);
    fields[3] = fmt::format("{:.6f}", state.position.lon);
    fields[4] = air ? fmt::format("{:.0f}", pressureFt) : "0";
    fields[5] = air ? fmt::format("{:.0f}", vertical) : "0";
    fields[6] = air ? "0" : "1";
    // A standing aircraft's track is where its nose points.
    fields[7] = lf_direction(state.speedKt > 0.05 ? state.trackDeg : state.headingDeg);
    fields[8] = fmt::format("{:.1f}", state.speedKt);
    fields[9] = lf_orNull(flight.callsign);
    fields[10] = flight.type;
    fields[11] = lf_orNull(flight.registration);
    fields[12] = lf_orNull(flight.origin);
    fields[13] = lf_orNull(flight.destination);
    fields[14] = fmt::format("{:.2f}", timestamp);
    fields[15] = "X";
    fields[17] = "adsb_icao";
    fields[18] = air ? fmt::format("{:.0f}", geometricFt) : "0";
    fields[25] = lf_direction(state.headingDeg);
    fields[24] = lf_direction(state.headingDeg - magneticVariation);
    fields[28] = flight.category;
    fields[34] = fmt::format("{:.1f}", lf_uniform(random, 0.1, 1.5));    // seconds since heard
    fields[35] = fmt::format("{:.1f}", lf_uniform(random, -25.0, -8.0)); // signal strength
    fields[40] = "1";
    if (air) {
        const double kelvin = lf_kelvinAt(pressureFt);
        const double tas = state.trueAirspeedKt;
        const Wind wind = gf_windAt(scene, state.altitudeFt);
        fields[19] = fmt::format("{:.0f}", tas * std::sqrt(lf_densityRatio(pressureFt)));
        fields[20] = fmt::format("{:.0f}", tas);
        fields[21] = fmt::format("{:.3f}", tas / (38.967854 * std::sqrt(kelvin)));
        fields[22] = fmt::format("{:.2f}", state.turnDegPerSecond);
        fields[23] = fmt::format("{:.1f}", state.bankDeg);
        // Copies the finished text, so field 5 must be set before this.
        fields[26] = fields[5];
        fields[29] = fmt::format("{:.1f}", scene.qnh);
        fields[36] = fmt::format("{:.0f}", wind.fromDeg);
        fields[37] = fmt::format("{:.0f}", wind.kt);
        // In metres per second for the squared term below: 450 kt is 231.5, which puts field 39
        // about 26.7 degrees above field 38.
        const double speed = tas * 1852.0 / 3600.0;
        fields[38] = fmt::format("{:.1f}", kelvin - 273.15);
        fields[39] = fmt::format("{:.1f}", kelvin - 273.15 + speed * speed / 2009.4);
    } else {
        // On the ground the airspeeds read "-1", while the other fields set in the air branch keep
        // their "0".
        fields[19] = fields[20] = fields[21] = "-1";
    }
    std::string line;
    for (std::size_t i = 0; i < fieldCount; ++i) {
        if (i > 0)
            line += ',';
        line += fields[i];
    }
    return line;
}

std::vector<Report> gf_flightReports(const Scene& scene, const Flight& flight,
                                     const Trajectory& trajectory, const ListeningWindow& window,
                                     std::mt19937& random)
{
    std::vector<Report> reports;
    // The trajectory must hold at least one state. A window reaching past its end is cut there.
    const double last = std::min(window.until, trajectory.states.back().t);
    // A fully covered window of 90 seconds gives between 18 and 46 reports, depending on the
    // draws.
    for (double t = window.from + lf_uniform(random, 0.0, 2.0); t <= last;
         t += lf_uniform(random, 2.0, 5.0)) {
        const double timestamp = window.startEpoch + (t - window.from);
        reports.push_back(
            {timestamp,
             gf_trafficLine(scene, flight, gf_stateAt(trajectory, t), timestamp, random)});
    }
    return reports;
}

std::vector<std::string> gf_weatherLines(const Scene& scene, double startEpoch, double seconds)
{
    // The report of the last half hour, as the airport's observations come at :25 and :55.
    const auto start = static_cast<std::time_t>(startEpoch);
    std::tm utc{};
    gmtime_r(&start, &utc);
    // Minute 40 gives 25 and minute 57 gives 55; minute 10 gives -5, which stands for 55 past the
    // hour before.
    const int minute = utc.tm_min >= 55 ? 55 : utc.tm_min >= 25 ? 25 : -5;
    // Going back in seconds lets hour, day and month roll over by themselves: 00:10:30 goes back
    // 15 minutes and 30 seconds to 23:55:00 of the day before.
    const std::time_t issued = start - (utc.tm_min - minute) * 60 - utc.tm_sec;
    gmtime_r(&issued, &utc);
    const Wind wind = gf_windAt(scene, scene.elevationFt);
    const std::string metar = fmt::format(
        "{} {:02}{:02}{:02}Z {:03.0f}{:02.0f}KT 9999 FEW035 07/02 Q{:.0f} NOSIG", scene.icao,
        utc.tm_mday, utc.tm_hour, utc.tm_min, wind.fromDeg, wind.kt, scene.qnh);
    // The ordered variant writes the keys in the order they are set here; the plain one would sort
    // them.
    nlohmann::ordered_json weather;
    weather["ICAO"] = scene.icao;
    weather["QNH"] = std::lround(scene.qnh);
    weather["METAR"] = metar;
    weather["DIST"] = 0.4;
    const std::string text = weather.dump();
    // One more than the whole intervals, so that the start and the end both have a text: 240
    // seconds give 49. The texts are identical, even where the recording runs past minute 25 or
    // 55.
    const auto count = static_cast<std::size_t>(seconds / weatherIntervalSeconds) + 1;
    return std::vector<std::string>(count, text);
}

} // namespace demo
