/*
 * Turns the legs of one demo flight into a timeline of states that can then be read at a chosen
 * time. A moving leg lays out its way as corner points, walks the rounded path in short steps,
 * gives the steps speeds and times, then altitudes, and at last writes them out as states.
 * Position, nose heading, time and the ground-or-air flag carry over from one leg to the next, so
 * the first leg must place the aircraft and the rest must follow in flying order. The speeds are
 * over the ground: wind changes the nose's direction and the airspeed, not the path.
 */
#include "tools/make_demo_traffic/flight_builder.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include <fmt/format.h>

#include "tools/make_demo_traffic/flight_path.h"

namespace demo {

namespace {

constexpr double pi = std::numbers::pi;
constexpr double degrees = pi / 180.0;
constexpr double gravity = 9.80665;
constexpr double knots = metresPerSecondPerKnot;

// Ground movement.
constexpr double groundStep = 1.0;        // metres between trajectory states
constexpr double taxiCornerRadius = 40.0; // metres
constexpr double taxiTurnLateral = 0.6;   // m/s², about 10 kt through a taxiway corner
constexpr double taxiAccel = 0.5, taxiDecel = 0.8;
constexpr double standLeadIn = 45.0;            // metres straight into a stand
constexpr double standEntrySpeed = 5.0 * knots; // over the last metres into a stand
// Metres before the stand from which the entry speed holds.
constexpr double standCreep = 25.0;
constexpr double lineUpDistance = 60.0; // metres past the threshold
constexpr double pushSpeed = 2.5 * knots;
constexpr double pushAccel = 0.15, pushDecel = 0.25;
constexpr double pushSwingRadius = 20.0; // metres, the tail's turn behind the tug

// Flight.
constexpr double airStep = 4.0;
constexpr double glideSlope = 3.0 * degrees;
constexpr double aimingPointPast = 300.0;  // metres past the threshold, 50 ft over it
constexpr double touchdownPastAim = 150.0; // metres of float in the flare
constexpr double flareHeight = 40.0 / feetPerMetre;
constexpr double goAroundHeightFt = 200.0;
constexpr double takeOffAccel = 2.0, rollOutDecel = 1.9;
constexpr double climbSpeed = 185.0 * knots;
constexpr double liftOffMargin = 5.0 * knots; // above the rotation speed
constexpr double climbFpm = 2000.0;
constexpr double airTurnBank = 25.0 * degrees;
constexpr double farAway = 40.0 * 1852.0; // where a climb-out's way ends, beyond the recording
constexpr double bankRateDegPerSecond = 6.0;
constexpr double pressureFeetPerHectopascal = 27.3;

// The speed at which the nose rises, by emitter category.
double lf_rotationSpeed(const std::string& category)
{
    if (category == "A1")
        return 100.0 * knots;
    if (category == "A2")
        return 115.0 * knots;
    if (category == "A4" || category == "A5")
        return 160.0 * knots;
    // An empty or unlisted category gets this speed too.
    return 145.0 * knots;
}

// The wind (toward which it blows, m/s east and north) at the altitude: the surface wind below
// 2,000 ft, the wind aloft above 25,000 ft, blended between.
PlanePoint lf_windVector(const Scene& scene, double altitudeFt)
{
    // At 13,500 ft the share is 11,500 / 23,000 = 0.5, half of each wind.
    const double share = std::clamp((altitudeFt - 2000.0) / 23000.0, 0.0, 1.0);
    // Winds are given by where they blow from, so half a turn is added to get where the air goes.
    const auto vector
        = [](double from, double kt) { return gf_ahead({}, from * degrees + pi, kt * knots); };
    const PlanePoint low = vector(scene.surfaceWindFrom, scene.surfaceWindKt);
    const PlanePoint high = vector(scene.aloftWindFrom, scene.aloftWindKt);
    // Blending the east and north parts avoids the jump that blending courses would have at north,
    // as between 350 and 10 degrees.
    return {low.east + share * (high.east - low.east),
            low.north + share * (high.north - low.north)};
}

// One way walked: the steps with their speeds and times, and what the vertical plan made of them.
struct Route {
    // The lists below run parallel to the steps: index i means the same step in all of them.
    std::vector<PathPoint> steps;
    std::vector<double> speeds, times, altitudes, verticals;
    std::vector<bool> grounded;
    bool reverse = false; // the aircraft moves tail first

    // Resets the vertical plan to altitude 0 on the ground, so the altitudes must be filled in
    // after the last walk; walking a second time discards them.
    void walk(const std::vector<PathPiece>& pieces, double step,
              const std::vector<SpeedZone>& zones, double startSpeed, double endSpeed,
              double startTime)
    {
        steps = gf_walkPath(pieces, step);
        speeds = gf_speedProfile(steps, zones, startSpeed, endSpeed);
        times = gf_stepTimes(steps, speeds, startTime);
        altitudes.assign(steps.size(), 0.0);
        verticals.assign(steps.size(), 0.0);
        grounded.assign(steps.size(), true);
    }

    double length() const { return steps.back().distance; }

    // The first step at or past the distance.
    std::size_t stepAt(double distance) const
    {
        // Past the end of the way this gives the last step, so the index stays valid as long as
        // the route has a step.
        std::size_t i = 0;
        while (i + 1 < steps.size() && steps[i].distance < distance)
            ++i;
        return i;
    }

    void onGround(std::size_t from, double elevation)
    {
        for (std::size_t i = from; i < steps.size(); ++i) {
            altitudes[i] = elevation;
            verticals[i] = 0.0;
            grounded[i] = true;
        }
    }

    // From the step on, a climb toward the level: the vertical speed changes by at most the
    // ramp (ft/min per second) toward the climb rate, which shrinks as the level comes near.
    void climb(std::size_t from, double altitude, double vertical, double level, double ramp)
    {
        // The first step has no time span, so it keeps the altitude and vertical speed handed in
        // and the climb joins on without a jump. The factor 3 lets the rate fall below 2,000
        // ft/min in the last 667 ft: 100 ft under the level it is 300 ft/min. With a ramp of 400
        // the full rate is reached 5 s after starting from zero.
        for (std::size_t i = from; i < steps.size(); ++i) {
            const double dt = i > from ? times[i] - times[i - 1] : 0.0;
            const double wanted = std::clamp((level - altitude) * 3.0, -climbFpm, climbFpm);
            vertical += std::clamp(wanted - vertical, -ramp * dt, ramp * dt);
            altitude += vertical * dt / 60.0;
            altitudes[i] = altitude;
            verticals[i] = vertical;
            grounded[i] = false;
        }
    }

    // The vertical speeds of the steps in [from, to) from their altitudes (only theirs).
    void verticalsFromAltitudes(std::size_t from, std::size_t to)
    {
        // Takes the slope between the neighbours on both sides, and at the two ends of the range
        // the slope to the one neighbour inside it. Steps outside may still hold altitude 0 or
        // belong to another phase, and reading them would give a false spike. A range of one step
        // gets 0.
        for (std::size_t i = from; i < to; ++i) {
            const std::size_t before = i > from ? i - 1 : i;
            const std::size_t after = std::min(i + 1, to - 1);
            const double dt = times[after] - times[before];
            verticals[i] = dt > 0.0 ? (altitudes[after] - altitudes[before]) / dt * 60.0 : 0.0;
        }
    }
};

// The height (metres) over the runway on the glide slope and in the flare, by the distance
// still to fly to the touchdown point: the straight slope down to the flare height, then a
// parabola that meets the slope's gradient above and touches down sinking gently.
double lf_glideHeight(double toTouchdown)
{
    // The flare begins 150 + 12.19 / tan 3° = about 383 m before the touchdown. The straight slope
    // is aimed 150 m short of the touchdown point, which is why that distance is subtracted from
    // it.
    const double flareLength = touchdownPastAim + flareHeight / std::tan(glideSlope);
    if (toTouchdown >= flareLength)
        return (toTouchdown - touchdownPastAim) * std::tan(glideSlope);
    if (toTouchdown <= 0.0)
        return 0.0;
    const double gradient = std::tan(glideSlope);
    // Chosen so that at the flare's start the parabola has both the flare height and the slope's
    // gradient. The gradient left at the touchdown is about 0.011 against 0.052 on the slope, so
    // at 140 kt the sink eases from some 740 to about 160 ft/min.
    const double bend = (gradient * flareLength - flareHeight) / (flareLength * flareLength);
    const double sink = gradient - 2.0 * bend * flareLength;
    return sink * toTouchdown + bend * toTouchdown * toTouchdown;
}

// Builds the trajectory of one flight, with one add() overload per kind of leg. It keeps
// references to the scene, the stands and the flight, so these must outlive it.
class TrajectoryBuilder {
public:
    TrajectoryBuilder(const Scene& scene, const std::map<std::string, Stand>& stands,
                      const Flight& flight)
        : scene_(scene), stands_(stands), flight_(flight), plane_(scene.reference),
          pressureOffsetFt_(gf_pressureOffsetFt(scene))
    {
    }

    Trajectory build()
    {
        // Legs that would begin at or after the scene's end are skipped, errors in them included.
        // The result is moved out at the end, so a builder serves for one build.
        for (const Leg& leg : flight_.legs) {
            if (time_ >= scene_.lengthSeconds)
                break;
            std::visit([this](const auto& typed) { add(typed); }, leg);
        }
        return std::move(out_);
    }

private:
    [[noreturn]] void fail(const std::string& message) const
    {
        throw std::runtime_error(fmt::format("{}: {}", flight_.callsign, message));
    }

    const Stand& stand(const std::string& name) const
    {
        const auto found = stands_.find(name);
        if (found == stands_.end())
            fail(fmt::format("the airport has no stand {}", name));
        return found->second;
    }

    PlanePoint point(const std::string& name) const
    {
        return plane_.toPlane(scene_.points.at(name));
    }
    PlanePoint threshold(const std::string& runway) const
    {
        return plane_.toPlane(scene_.runways.at(runway).threshold);
    }
    double runwayCourse(const std::string& runway) const
    {
        return gf_course(threshold(runway), threshold(scene_.runways.at(runway).opposite));
    }
    double runwayLength(const std::string& runway) const
    {
        return gf_length(threshold(runway), threshold(scene_.runways.at(runway).opposite));
    }

    void event(double t, std::string text) { out_.events.push_back({t, std::move(text)}); }

    // Guards the ground legs: they continue from the last state, which does not exist before the
    // aircraft is placed, and they would be wrong for one in the air.
    void requirePlaced(bool onGround) const
    {
        if (!placed_)
            fail("a flight begins at a stand, at a point or with an overflight");
        if (onGround != onGround_)
            fail(onGround ? "this leg needs the aircraft on the ground"
                          : "this leg needs it flying");
    }

    // Standing still at the position from now on.
    void place(const GeoPosition& position, double headingDeg)
    {
        if (placed_)
            fail("a flight is placed only once");
        placed_ = true;
        position_ = plane_.toPlane(position);
        heading_ = headingDeg * degrees;
        out_.states.push_back(standing(position, time_));
    }

    FlightState standing(const GeoPosition& position, double t) const
    {
        FlightState state;
        state.t = t;
        state.position = position;
        state.altitudeFt = scene_.elevationFt;
        state.trackDeg = state.headingDeg = heading_ / degrees;
        return state;
    }

    void add(const StandLeg& leg)
    {
        const Stand& found = stand(leg.stand);
        place(found.position, found.heading);
        event(time_, fmt::format("at stand {}", leg.stand));
    }

    void add(const AtLeg& leg)
    {
        place(scene_.points.at(leg.point), leg.heading);
        event(time_, fmt::format("at {}", leg.point));
    }

    void add(const WaitLeg& leg)
    {
        requirePlaced(true);
        // A wait without a length lasts to the scene's end, since 1e9 s is cut down to it.
        const double until = std::min(scene_.lengthSeconds, time_ + leg.seconds.value_or(1e9));
        FlightState state = out_.states.back();
        state.t = until;
        // The copied state may come from a moving leg; left as they are, its speed and rates would
        // go on through the whole wait.
        state.speedKt = state.verticalFpm = state.turnDegPerSecond = state.bankDeg = 0.0;
        out_.states.push_back(state);
        time_ = until;
    }

    void add(const PushLeg& leg)
    {
        requirePlaced(true);
        // The way is walked along the tail's course, while the nose is turned back by half a turn
        // when the states are written.
        const double tail = gf_wrapCourse(heading_ + pi);
        std::vector<PlanePoint> corners;
        if (leg.swing == 0) {
            corners.push_back(gf_ahead(position_, tail, leg.metres));
        } else {
            // Rounding a right angle at 20 m uses up 20 m on each side of the corner. Setting the
            // corner 20 m further back makes the straight push last the leg's full metres before
            // the tail swings a quarter turn, to the right for a positive swing.
            const PlanePoint corner = gf_ahead(position_, tail, leg.metres + pushSwingRadius);
            corners = {corner, gf_ahead(corner, tail + leg.swing * pi / 2.0, pushSwingRadius)};
        }
        Route route;
        route.reverse = true;
        route.walk(gf_roundedPath(position_, tail, corners, pushSwingRadius), groundStep / 2.0,
                   {{0.0, pushSpeed, pushAccel, pushDecel}}, 0.0, 0.0, time_);
        route.onGround(0, scene_.elevationFt);
        // Writing out the route moves the clock on, so an event logged before it marks the leg's
        // start and one logged after it marks the end.
        event(time_, "push-back");
        emit(route);
    }

    void add(const TaxiLeg& leg)
    {
        requirePlaced(true);
        std::vector<PlanePoint> corners;
        for (const auto& name : leg.via)
            corners.push_back(point(name));
        double finalStraight = 0.0;
        std::string destination = leg.via.empty() ? "" : leg.via.back();
        if (!leg.stand.empty()) {
            const Stand& found = stand(leg.stand);
            const PlanePoint standPoint = plane_.toPlane(found.position);
            // A point 45 m behind the stand, in line with its heading, makes the last stretch run
            // straight in with the nose already aligned.
            corners.push_back(gf_ahead(standPoint, found.heading * degrees + pi, standLeadIn));
            corners.push_back(standPoint);
            finalStraight = standLeadIn / 2.0;
            destination = "stand " + leg.stand;
        } else if (!leg.runway.empty()) {
            // Onto the runway where it passes nearest the last point, at the threshold or down it.
            const PlanePoint start = threshold(leg.runway);
            const double course = runwayCourse(leg.runway);
            const PlanePoint from = corners.empty() ? start : corners.back();
            // How far down the runway the last point lies, as its offset from the threshold
            // projected on the runway course. On a runway heading east, a point 200 m east and 80
            // m north of the threshold gives 200. A negative value is raised to 0, so the aircraft
            // does not enter ahead of the threshold.
            const double along = (from.east - start.east) * std::sin(course)
                + (from.north - start.north) * std::cos(course);
            const PlanePoint entry = gf_ahead(start, course, std::max(0.0, along));
            corners.push_back(entry);
            corners.push_back(gf_ahead(entry, course, lineUpDistance));
            finalStraight = lineUpDistance / 3.0;
            destination = "runway " + leg.runway;
        }
        Route route;
        const auto pieces
            = gf_roundedPath(position_, heading_, corners, taxiCornerRadius, finalStraight);
        std::vector<SpeedZone> zones{
            {0.0, leg.speedKt * knots, taxiAccel, taxiDecel, taxiTurnLateral}};
        route.walk(pieces, groundStep, zones, 0.0, 0.0, time_);
        // The slow zone is measured back from the end of the way, whose length is known only after
        // a first walk, hence the second one. On a way of 900 m it begins at 875 m.
        if (!leg.stand.empty()) {
            zones.push_back({route.length() - standCreep, standEntrySpeed, taxiAccel, 0.5});
            route.walk(pieces, groundStep, zones, 0.0, 0.0, time_);
        }
        route.onGround(0, scene_.elevationFt);
        event(time_, fmt::format("taxi to {}", destination));
        emit(route);
        if (!leg.stand.empty())
            snapTo(stand(leg.stand), leg.stand);
        else
            event(time_,
                  leg.runway.empty() ? "stops at " + destination : "lined up on " + destination);
    }

    // The last state exactly on the stand, as the airport file has it.
    void snapTo(const Stand& found, const std::string& name)
    {
        // Walking ends close to the stand, not exactly on it. The builder's own position and
        // heading are set along with the state, so that a following leg starts from the same
        // place.
        out_.states.back().position = found.position;
        out_.states.back().headingDeg = out_.states.back().trackDeg = found.heading;
        position_ = plane_.toPlane(found.position);
        heading_ = found.heading * degrees;
        event(time_, fmt::format("parked at stand {}", name));
    }

    void add(const TakeOffLeg& leg)
    {
        requirePlaced(true);
        const double course = runwayCourse(leg.runway);
        const PlanePoint start = threshold(leg.runway);
        std::vector<PlanePoint> corners;
        double radius = 0.0;
        if (leg.turnHeading) {
            // The turn's distance counts from the threshold, not from where the aircraft lined up.
            const PlanePoint corner = gf_ahead(start, course, leg.turnAtNm * 1852.0);
            corners = {corner, gf_ahead(corner, *leg.turnHeading * degrees, farAway)};
            // The radius of a level turn is speed² / (g · tan bank): 95.2 m/s at 25 degrees gives
            // about 1,980 m. The bank worked out later from the path's curvature comes back to the
            // same 25 degrees at this speed.
            radius = climbSpeed * climbSpeed / (gravity * std::tan(airTurnBank));
        } else {
            corners = {gf_ahead(start, course, farAway)};
        }
        // The way starts at the aircraft, not at the threshold, so the distance already used is
        // taken off. Up to the runway's end the limit is 170 kt, beyond it 185 kt. The end speed
        // of 1e9 lies far above both, so the far end of the way calls for no slowing.
        const double runwayLeft = runwayLength(leg.runway) - gf_length(start, position_);
        Route route;
        route.walk(gf_roundedPath(position_, course, corners, radius), airStep,
                   {{0.0, climbSpeed - 15.0 * knots, takeOffAccel, 1.0},
                    {runwayLeft, climbSpeed, 0.6, 1.0}},
                   0.0, 1e9, time_);
        const double liftOffSpeed = lf_rotationSpeed(flight_.category) + liftOffMargin;
        std::size_t liftOff = 0;
        // The default category lifts off at the first step with 145 + 5 = 150 kt. If that speed is
        // not reached, the search stops at the last step.
        while (liftOff + 1 < route.steps.size() && route.speeds[liftOff] < liftOffSpeed)
            ++liftOff;
        // The whole way is put on the ground first and the climb then overwrites it from the
        // lift-off; the other order would wipe out the climb.
        route.onGround(0, scene_.elevationFt);
        route.climb(liftOff, scene_.elevationFt, 0.0, leg.climbFt, 400.0);
        event(time_, fmt::format("take-off roll on runway {}", leg.runway));
        event(route.times[liftOff], "lift-off");
        const auto turn = std::find_if(route.steps.begin(), route.steps.end(),
                                       [](const PathPoint& step) { return step.curvature != 0.0; });
        if (turn != route.steps.end())
            event(route.times[turn - route.steps.begin()],
                  fmt::format("turns to heading {:03.0f}", *leg.turnHeading));
        emit(route);
    }

    // The approach's way from the glide slope at the altitude to the runway and beyond, and
    // the distances along it of the aiming point, of 1,000 ft and of the touchdown.
    struct Approach {
        // From 3,000 ft above the runway the aiming point is 914.4 / tan 3° = about 17,448 m along
        // the way. The start then lies 17,148 m before the threshold, 1,000 ft is passed at 11,632
        // m and the touchdown comes at 17,598 m.
        PlanePoint start;
        double aim = 0.0, thousandFeet = 0.0, touchdown = 0.0;
    };

    Approach approach(const std::string& runway, double fromFt) const
    {
        const double height = (fromFt - scene_.elevationFt) / feetPerMetre;
        const double toAim = height / std::tan(glideSlope);
        if (toAim <= aimingPointPast)
            fail("an approach begins before the threshold");
        Approach found;
        found.start
            = gf_ahead(threshold(runway), runwayCourse(runway) + pi, toAim - aimingPointPast);
        found.aim = toAim;
        found.thousandFeet = std::max(0.0, toAim - 1000.0 / feetPerMetre / std::tan(glideSlope));
        found.touchdown = toAim + touchdownPastAim;
        return found;
    }

    // Places an aircraft that first appears flying.
    void placeFlying(const PlanePoint& start, double course)
    {
        // Unlike a placing on the ground this adds no state; the first one comes from the route
        // written out next.
        if (placed_)
            fail("a flight appears flying only as its first leg");
        placed_ = true;
        onGround_ = false;
        position_ = start;
        heading_ = course;
    }

    void glide(Route& route, const Approach& path, std::size_t until)
    {
        // Fills just the steps before the given one, leaving the rest to the ground roll or the
        // climb. Heights are over the runway, so its elevation is added.
        for (std::size_t i = 0; i < until; ++i) {
            route.altitudes[i] = scene_.elevationFt
                + lf_glideHeight(path.touchdown - route.steps[i].distance) * feetPerMetre;
            route.grounded[i] = false;
        }
        route.verticalsFromAltitudes(0, until);
    }

    std::vector<SpeedZone> approachZones(const Approach& path, double speedKt) const
    {
        const double speed = speedKt * knots;
        // 10 kt above the approach speed down to 1,000 ft over the runway, then the approach speed
        // itself, then 3 kt less from 250 m before the touchdown.
        return {{0.0, speed + 10.0 * knots, 0.3, 0.35},
                {path.thousandFeet, speed, 0.3, 0.35},
                {path.touchdown - 250.0, speed - 3.0 * knots, 0.3, 0.35}};
    }

    void add(const LandLeg& leg)
    {
        const Approach path = approach(leg.runway, leg.fromFt);
        placeFlying(path.start, runwayCourse(leg.runway));
        std::vector<PlanePoint> corners{threshold(leg.runway)};
        for (const auto& name : leg.via)
            corners.push_back(point(name));
        const Stand& found = stand(leg.stand);
        const PlanePoint standPoint = plane_.toPlane(found.position);
        corners.push_back(gf_ahead(standPoint, found.heading * degrees + pi, standLeadIn));
        corners.push_back(standPoint);
        const auto pieces
            = gf_roundedPath(position_, heading_, corners, taxiCornerRadius, standLeadIn / 2.0);

        // The runway is left where the first turn after the touchdown begins.
        double exit = 0.0;
        // The sum holds where the current piece begins. With a straight of 18,900 m and the
        // touchdown at 17,598 m, the straight begins too early to count and the curve after it
        // gives 18,900. Without such a curve the sum is the whole way's length.
        for (const PathPiece& piece : pieces) {
            if (exit >= path.touchdown && piece.curvature != 0.0)
                break;
            exit += piece.length;
        }
        std::vector<SpeedZone> zones = approachZones(path, leg.speedKt);
        zones.push_back({path.touchdown, leg.speedKt * knots, 0.3, rollOutDecel, taxiTurnLateral});
        zones.push_back({exit, leg.taxiKt * knots, taxiAccel, taxiDecel, taxiTurnLateral});
        Route route;
        // The first walk serves to learn the length for the stand's slow zone, as for a taxi. The
        // aircraft appears already at the first zone's speed.
        route.walk(pieces, groundStep, zones, zones.front().maxSpeed, 0.0, time_);
        zones.push_back({route.length() - standCreep, standEntrySpeed, taxiAccel, 0.5});
        route.walk(pieces, groundStep, zones, zones.front().maxSpeed, 0.0, time_);

        const std::size_t touchdown = route.stepAt(path.touchdown);
        route.onGround(touchdown, scene_.elevationFt);
        glide(route, path, touchdown);
        event(time_, fmt::format("approach to runway {} from {:.0f} ft", leg.runway, leg.fromFt));
        event(route.times[touchdown], fmt::format("touchdown on runway {}", leg.runway));
        event(route.times[route.stepAt(exit)], "leaves the runway");
        emit(route);
        snapTo(found, leg.stand);
    }

    void add(const GoAroundLeg& leg)
    {
        const Approach path = approach(leg.runway, leg.fromFt);
        const double course = runwayCourse(leg.runway);
        placeFlying(path.start, course);
        const auto pieces = gf_roundedPath(
            position_, heading_,
            {threshold(leg.runway), gf_ahead(threshold(leg.runway), course, farAway)}, 0.0);
        // 200 ft on a 3 degree slope is 1,163 m before the aiming point. That is well above the
        // flare, so the straight slope still holds there.
        const double decision = path.aim - goAroundHeightFt / feetPerMetre / std::tan(glideSlope);
        std::vector<SpeedZone> zones = approachZones(path, 140.0);
        // Drops the slowing before the touchdown, which this approach does not reach.
        zones.resize(2);
        zones.push_back({decision, climbSpeed - 15.0 * knots, 0.7, 0.35});
        Route route;
        route.walk(pieces, airStep, zones, zones.front().maxSpeed, 1e9, time_);
        // At least one step must be glided, because the climb takes over the altitude and sink
        // rate of the step before it. From a sink of 740 ft/min the ramp of 300 needs about 2.5 s
        // to level off, so the aircraft dips a little below the decision height.
        const std::size_t goAround = std::max<std::size_t>(1, route.stepAt(decision));
        glide(route, path, goAround);
        route.climb(goAround, route.altitudes[goAround - 1], route.verticals[goAround - 1],
                    leg.climbFt, 300.0);
        event(time_, fmt::format("approach to runway {} from {:.0f} ft", leg.runway, leg.fromFt));
        event(route.times[goAround], fmt::format("go-around at {:.0f} ft", goAroundHeightFt));
        emit(route);
    }

    void add(const OverflyLeg& leg)
    {
        const double course = leg.track * degrees;
        const double speed = leg.speedKt * knots;
        const PlanePoint over = plane_.toPlane(leg.point);
        // Set back by the distance flown until the given time, so that it passes the point exactly
        // then: at 240 kt and 100 s that is 12,347 m before it.
        placeFlying(gf_ahead(over, course + pi, speed * (leg.at - time_)), course);
        // The way goes on for 60 s past the scene's end, so the states do not run out before it.
        const PlanePoint end
            = gf_ahead(over, course, speed * (scene_.lengthSeconds - leg.at + 60.0));
        Route route;
        route.walk(gf_roundedPath(position_, course, {end}, 0.0), airStep * 10.0,
                   {{0.0, speed, 0.0, 0.0}}, speed, speed, time_);
        // A climb that starts at its own level with no ramp is level flight, and it marks the
        // steps as airborne. A flight level is a pressure altitude, so the offset turns it into
        // the true one: FL350 at 1023.25 hPa is flown at 35,273 ft.
        route.climb(0, leg.level * 100.0 + pressureOffsetFt_, 0.0,
                    leg.level * 100.0 + pressureOffsetFt_, 0.0);
        event(time_, fmt::format("overflight at FL{:.0f}, track {:03.0f}", leg.level, leg.track));
        event(leg.at, "overhead");
        emit(route);
    }

    // The nose's course of an aircraft flying the course at the speed: into the wind, less so
    // in the last feet before the wheels touch.
    double noseCourse(double course, double speed, double altitudeFt) const
    {
        const PlanePoint wind = lf_windVector(scene_, altitudeFt);
        const PlanePoint ground = gf_ahead({}, course, speed);
        // The course from the wind vector to the ground vector is that of the motion through the
        // air. Flying north at 140 kt with 20 kt from the east, the nose points 8.1 degrees to the
        // right. Below 50 ft over the runway this shrinks in proportion, to 4 degrees at 25 ft and
        // none at the ground.
        const double crab = std::remainder(gf_course(wind, ground) - course, 2.0 * pi)
            * std::clamp((altitudeFt - scene_.elevationFt) / 50.0, 0.0, 1.0);
        return gf_wrapCourse(course + crab);
    }

    // Writes the route's steps as states and takes over the last one as the start of the next leg.
    // The vertical plan must be complete by now.
    void emit(const Route& route)
    {
        const std::size_t first = out_.states.size();
        for (std::size_t i = 0; i < route.steps.size(); ++i) {
            const PathPoint& step = route.steps[i];
            FlightState state;
            state.t = route.times[i];
            state.position = plane_.toGeo(step.point);
            state.altitudeFt = route.altitudes[i];
            state.speedKt = route.speeds[i] / knots;
            state.trackDeg = step.course / degrees;
            state.verticalFpm = route.verticals[i];
            state.onGround = route.grounded[i];
            // Metres per second times radians per metre gives radians per second.
            state.turnDegPerSecond = route.speeds[i] * step.curvature / degrees;
            const double nose = route.reverse ? gf_wrapCourse(step.course + pi)
                : state.onGround              ? step.course
                                 : noseCourse(step.course, route.speeds[i], state.altitudeFt);
            state.headingDeg = nose / degrees;
            if (!state.onGround) {
                const PlanePoint wind = lf_windVector(scene_, state.altitudeFt);
                // The length of the ground vector less the wind vector, which is the motion
                // through the air.
                state.trueAirspeedKt
                    = gf_length(wind, gf_ahead({}, step.course, route.speeds[i])) / knots;
            }
            // The bank that balances the turn at this speed. It is approached at no more than 6
            // degrees a second, so 25 degrees take a little over 4 s, although the path's
            // curvature sets in at once.
            const double wanted = state.onGround
                ? 0.0
                : std::atan(route.speeds[i] * route.speeds[i] * step.curvature / gravity) / degrees;
            // The very first state is compared with itself; its time span is 0, so it keeps its
            // initial bank.
            const FlightState& before = out_.states.empty() ? state : out_.states.back();
            const double most = bankRateDegPerSecond * std::max(0.0, state.t - before.t);
            state.bankDeg = std::clamp(wanted, before.bankDeg - most, before.bankDeg + most);
            out_.states.push_back(state);
            // Checked after the state is added, so one state past the scene's end remains and
            // times up to the end can still be interpolated.
            if (state.t > scene_.lengthSeconds)
                break;
        }
        const FlightState& last = out_.states.back();
        // The route may have been cut short, so the step is found from the number of states
        // written, not from the route's end.
        position_ = route.steps[out_.states.size() - first - 1].point;
        // The nose's heading, not the track: after a push-back the two are opposite, and a taxi
        // sets off along the nose.
        heading_ = last.headingDeg * degrees;
        onGround_ = last.onGround;
        time_ = last.t;
    }

    const Scene& scene_;
    const std::map<std::string, Stand>& stands_;
    const Flight& flight_;
    LocalPlane plane_;
    double pressureOffsetFt_;
    Trajectory out_;
    bool placed_ = false;
    bool onGround_ = true;
    PlanePoint position_;
    double heading_ = 0.0; // radians
    // Seconds since the scene's start; waiting and writing out a route move it on.
    double time_ = 0.0;
};

double lf_blendAngle(double a, double b, double share)
{
    // The remainder picks the shorter way round: from 350 to 10 degrees the difference is +20, so
    // halfway is 0 and not 180. Adding 360 before the last step keeps the result from being
    // negative.
    return std::fmod(a + share * std::remainder(b - a, 360.0) + 360.0, 360.0);
}

} // namespace

// Feet to add to a pressure altitude to get the true one: positive when the pressure is above
// standard, 273 ft at 10 hPa more.
double gf_pressureOffsetFt(const Scene& scene)
{
    return (scene.qnh - 1013.25) * pressureFeetPerHectopascal;
}

Wind gf_windAt(const Scene& scene, double altitudeFt)
{
    const PlanePoint toward = lf_windVector(scene, altitudeFt);
    // Both parts are negated to turn where the wind blows to into where it comes from.
    return {gf_wrapCourse(std::atan2(-toward.east, -toward.north)) / degrees,
            std::hypot(toward.east, toward.north) / knots};
}

Trajectory gf_buildTrajectory(const Scene& scene, const std::map<std::string, Stand>& stands,
                              const Flight& flight)
{
    return TrajectoryBuilder(scene, stands, flight).build();
}

// Needs at least one state, in order of time. Times before the first or after the last state get
// that state unchanged, with its own time.
FlightState gf_stateAt(const Trajectory& trajectory, double t)
{
    const auto& states = trajectory.states;
    // Finds the first state later than t. Where two legs meet with two states at the same time,
    // the later leg's state therefore counts.
    const auto after
        = std::upper_bound(states.begin(), states.end(), t,
                           [](double time, const FlightState& state) { return time < state.t; });
    if (after == states.begin())
        return states.front();
    if (after == states.end())
        return states.back();
    const FlightState& a = *(after - 1);
    const FlightState& b = *after;
    const double share = b.t > a.t ? (t - a.t) / (b.t - a.t) : 0.0;
    const auto mix = [share](double x, double y) { return x + share * (y - x); };
    FlightState state = a;
    state.t = t;
    state.position = {mix(a.position.lat, b.position.lat), mix(a.position.lon, b.position.lon)};
    state.altitudeFt = mix(a.altitudeFt, b.altitudeFt);
    state.speedKt = mix(a.speedKt, b.speedKt);
    state.trackDeg = lf_blendAngle(a.trackDeg, b.trackDeg, share);
    state.headingDeg = lf_blendAngle(a.headingDeg, b.headingDeg, share);
    state.verticalFpm = mix(a.verticalFpm, b.verticalFpm);
    state.turnDegPerSecond = mix(a.turnDegPerSecond, b.turnDegPerSecond);
    state.bankDeg = mix(a.bankDeg, b.bankDeg);
    state.trueAirspeedKt = mix(a.trueAirspeedKt, b.trueAirspeedKt);
    // A flag cannot be blended, so it switches halfway between the two states.
    state.onGround = share < 0.5 ? a.onGround : b.onGround;
    return state;
}

} // namespace demo
