#pragma once
// The records of the aircraft the program puts into the simulator: a LiveAircraft for an
// aircraft of the live traffic feed, a StaticAircraft for one parked at a stand of the park
// airport. Both begin with a TrafficAircraft, which begins with a FlightInfo: the identity.
//
// Threads: the records live in the engine's lists of the main-loop thread (traffic_engine.h);
// nothing here takes a lock. Texts are owned by the record; liveryTitle is a view into the livery
// catalogue, which is filled before the first aircraft exists and is neither changed nor emptied
// while any record exists.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "feed/traffic_record.h"
#include "foundation/geometry.h"
#include "foundation/week_slots.h"
#include "refdata/aircraft_category.h"

// The identity of an aircraft and its per-type flight values. Moving a FlightInfo takes its
// texts over and copies the rest.
struct FlightInfo : FlightTexts {
    FlightInfo() = default;
    // A new aircraft's identity: the record's texts and couplingSearched taken over (the
    // record's texts are left empty), its type's half span and take-off and landing values, the
    // two pitches varied at random. category stays LARGE and the turn rates, maxClimbPerTick,
    // standEntrySpeed and hexid stay 0: the creator sets them.
    explicit FlightInfo(TrafficRecord& record);

    // Takes over the eight texts and couplingSearched, leaving the source's texts empty.
    void moveTexts(FlightTexts& source);
    // The category and the movement values that follow from it: the turn rates, the largest
    // climb per tick and the stand entry speed.
    void applyCategory(AircraftCategory newCategory);
    // A type from another source: the values of the type (half span, take-off and landing,
    // pitches varied anew) and its category with applyCategory.
    void takeType(std::string newType);

    // "{:3} {:4}" of airline and type.
    std::string airlineTypeText() const;
    // The callsign padded to 8 characters.
    std::string callsignText() const;
    // callsignText, registration and airlineTypeText.
    std::string shortText() const;
    // "AMS->LHR"; eight blanks when both are empty.
    std::string routeText() const;
    // The aircraft's text in the traffic log lines: callsign, registration (padded to 8),
    // route and airlineTypeText.
    std::string logText() const;
    // airlineTypeText and registration: the key of the aircraft in the unmatched set.
    std::string typeRegText() const;

    // Not empty, not eight at signs, at most 8 characters.
    bool callsignUsable() const;
    // An airline taken from a callsign of three capitals and a digit ("DLH4AB"); false, and
    // nothing changed, for any other callsign.
    bool airlineFromCallsign();

    AircraftCategory category = AircraftCategory::LARGE;
    bool cargo = false;
    bool fsltlLivery = false;     // the livery title holds "FSLTL_"
    double halfSpan = 0.0;        // NM
    double staticCgHeight = 0.0;  // ft, above the ground when standing
    double staticPitch = 0.0;     // rad, when standing
    double rotationPitch = 0.0;   // rad, negative is nose up
    double climbPitch = 0.0;      // rad, negative is nose up
    double groundTurnRate = 0.0;  // rad per tick, the category's
    double turnRate = 0.0;        // rad per tick, of the current ground segment
    double maxClimbPerTick = 0.0; // ft
    double standEntrySpeed = 0.0; // kt
    uint32_t hexid = 0;           // live: above 10000; static: a number of its own, at most 10000
    int32_t flareTicks = 0;
    int32_t touchdownTicks = 0;
    int32_t rotationTicks = 0;
    int32_t climbPitchTicks = 0;
    std::string_view liveryTitle; // empty: no livery chosen
};

struct ParkPos;

// The state of an aircraft's simulator object.
enum class SimObjectState : int32_t {
    NONE = 0,             // no object; a live aircraft here is a candidate for creation
    CREATE_REQUESTED = 1, // the creation is queued or sent; the object is not started yet
    IN_SIM = 2,           // the object exists and has been started
    RECREATE = 3,         // the object is being removed to be created anew
    REMOVE_REQUESTED = 4, // the object id is queued for removal; the record goes with the object
};

enum class MovementPhase : int32_t {
    PUSH_BACK = 0,
    PUSHED_BACK = 1, // engines started, waiting to taxi
    TAXI = 2,        // any ground movement, take-off roll and roll-out included
    TAKE_OFF = 3,    // from lift-off until 800 ft above the ground
    AIRBORNE = 4,
    INTO_STAND = 5, // driving into the chosen stand
    PARKED = 6,
    NEW = 7, // not yet moved
};

// The throttle and flaps index of an aircraft to which no command was sent yet.
inline constexpr int32_t noThrottleSent = 5;
inline constexpr int32_t noFlapsSent = 4;

// What live and static aircraft share: the identity, the object and the stand.
struct TrafficAircraft : FlightInfo {
    TrafficAircraft() = default;
    explicit TrafficAircraft(FlightInfo&& identity) : FlightInfo(std::move(identity)) {}

    uint32_t objectId = 0; // 0: no object
    GeoPosition standPosition;
    double standHeading = 0.0; // rad
    WeekSlot arrivalSlot;      // in which the aircraft arrived at its stand
    int32_t standId = 0;       // the stand's number; 0: no stand
    SimObjectState simState = SimObjectState::NONE;
    int32_t throttleIndex = noThrottleSent; // the last throttle command sent, 0..4
    int32_t flapsIndex = noFlapsSent;       // the last flaps command sent, 0..3
    bool cargoStand = false;
    // Remove the object as soon as it has been started: its creation could no longer be
    // withdrawn.
    bool removeWhenCreated = false;
    // The record is to be erased at the end of the current tick.
    bool eraseMark = false;

    // The simulator refused to create the object: the status line says so and the livery is
    // never chosen again. True when so many liveries have been refused that the user should be
    // told (the first time only).
    bool reportCreateFailure() const;
};

// An aircraft parked at a stand of the park airport.
struct StaticAircraft : TrafficAircraft {
    // The static creation fills arrivalSlot afterwards.
    StaticAircraft(FlightInfo&& identity, int32_t standNumber, GeoPosition stand,
                   double standHeadingRad, bool onCargoStand);
};

// Where a live aircraft's object is now, in the order of the simulator's position block.
struct PoseBlock {
    double latitude = 0.0;      // degrees
    double longitude = 0.0;     // degrees
    double pitch = 0.0;         // rad, negative is nose up
    double bank = 0.0;          // rad
    double heading = 0.0;       // rad, true, 0..2pi
    double altitude = 0.0;      // ft
    double verticalSpeed = 0.0; // ft/s
    double trueAirspeed = 0.0;  // kt
};

// An aircraft of the live traffic feed. Copying one copies its whole sample stream.
struct LiveAircraft : TrafficAircraft {
    // A new aircraft from its first accepted report: no object, no stand, phase NEW.
    LiveAircraft(const PositionSample& first, FlightInfo&& identity, double timestamp);

    // Phase changes keep the phase before; setting the phase it has changes nothing.
    void setPhase(MovementPhase next);

    // The route of a report: a given destination or origin that differs is taken.
    void fillRoute(const FlightTexts& report);
    // A report's route: an empty own route is filled; a route whose origin and destination
    // both differ is replaced, except for the return to the park airport's IATA origin, and a
    // taxiing aircraft goes on taxiing on its present heading. True when nothing changed.
    bool changeRoute(const FlightTexts& report);
    // Takes a report's identity changes; false when the report's sample is not to be kept (the
    // object is created anew, or the new callsign belongs to another live aircraft).
    bool applyReport(const TrafficRecord& report);

    // The sample stream: the intake of every accepted report, the advance when the front sample
    // falls due (it plans the next segment or ends the data), and the step of the pose every
    // tick. Each may remove the aircraft (gf_removeAircraft).
    void addSample(PositionSample sample);
    void advanceStream();
    void stepPose();
    // The object is removed to be created anew at the present pose: simState RECREATE.
    void recreate();
    // The simulator reports the object of a re-creation removed: back to NONE without an object,
    // its flight-plan file deleted (a failing delete throws std::filesystem::filesystem_error).
    void recreatedObjectRemoved();
    // The object's ground data shows it on the ground.
    void landed();
    // A new airborne aircraft would appear right on the user aircraft's track.
    bool nearUserTrack() const;
    // A static aircraft stands in the way of this taxiing aircraft: it is removed (true).
    bool removeStaticInTheWay(StaticAircraft& parked) const;

    // The segments (sample_stream.cpp): the plan from the front sample to the next, its timing
    // within the tolerances, and the helpers of the ground and air plans.
    void planSegment();
    void timeAirSegment();
    void setNextDue(int32_t travelTicks);
    double segmentSpeed() const;
    double nextTurn() const;
    bool followingAllAirborne() const;
    bool followingAboveLiftOff() const;
    void setBankForTurn(double turn, int32_t ticks);
    bool acceptSample(PositionSample& sample) const;
    void endExtrapolation(bool frontDueNow);
    void decayTolerances();
    void resetTolerances();

    // On the ground (ground_movement.cpp).
    void planGroundSegment();
    void timeGroundSegment();
    void finishGroundSegment();
    void setTurnCurve();
    void splitSpeedChange();
    void insertMidpoint();
    void pushBack();
    void pullOut();
    void startTakeOffRoll();
    // The take-off roll begins (also from a touch-and-go): its throttle, spoilers, flaps 1, the
    // take-off lights and tolerances, no approach.
    void beginRoll(int32_t throttle, uint32_t spoilers);
    void notePushBackTurn(const PositionSample& sample);
    bool movesOffAfterPushBack(PositionSample& sample);
    // The end of the data (stream_end.cpp): true when a sample was appended.
    bool onStreamEnd();
    void extrapolate(int32_t count);

    // In the air (flight_phases.cpp) and at the landing (landing.cpp).
    void liftOff();
    void climbOutStep();
    void planAirSegment();
    void planGroundSamplesInAir();
    bool skipToAirborne(std::size_t count);
    void configureEnRoute();
    void configureApproach();
    double descentRate() const;
    void flareStep();
    void rollOutStep();
    void touchAndGo();
    bool acceptLandingSample(PositionSample& sample);

    // At a stand of the park airport (stand_entry.cpp): the entry of a taxiing aircraft that
    // stops near a stand (announce: it landed here and its data has ended), the drive onto the
    // stand, the arrival at the end of the data, the filter of the samples at the stand (true
    // lets the sample in) and the bookkeeping when a parked aircraft starts to move.
    bool enterStand(bool announce);
    void appendStandEntry(const ParkPos& stand);
    void arriveAtStand();
    bool sampleAtStand(PositionSample& sample);
    void leaveParking();

    // The livery (on a first creation), the first phase and pose, and the creation queued; the
    // aircraft may be erased instead (no livery, a stand it may not take) or held (its front
    // sample taken off).
    void prepareCreation();
    // Chooses liveryTitle when it is empty: the hex id's earlier choice, else a match; true when
    // a livery is chosen.
    bool chooseLivery();

    PoseBlock pose; // written to the simulator every tick
    // The samples still to be flown; the front is the one the aircraft moves to.
    std::deque<PositionSample> stream;
    double lastTimestamp = 0.0; // s, report time of the last record applied
    MovementPhase phase = MovementPhase::NEW;
    MovementPhase previousPhase = MovementPhase::NEW;
    bool onGround = false;
    bool planWritten = false; // a flight-plan file was written for the object
    bool heldForUser = false; // the creation is held back because of the user aircraft
    // Removed for a re-creation and not yet seen again on the ground.
    bool recreated = false;
    double heightAboveGround = 2500.0; // ft, as the simulator last reported it
    double recreateHeading = 0.0;      // rad, when last removed for a re-creation
    bool recreateHeadingSet = false;

    // The movement. Rates and steps are per traffic tick.
    GeoPosition staticCheckPosition; // pose at the last check for static aircraft in the way
    int32_t extrapolationCount = 0;  // positive while extrapolating, -1 exhausted
    int32_t holdingSince = 0;        // tick at which the holding began
    bool standDataLive = false;      // samples still arrive while at the stand
    bool holding = false;            // holds in place after its data ended on the ground
    double latStep = 0.0;            // degrees
    double lonStep = 0.0;            // degrees
    double pitchRate = 0.0;          // rad
    double bankRate = 0.0;           // rad
    double headingRate = 0.0;        // rad
    double altitudeRate = 0.0;       // ft
    double segmentVs = 0.0;          // ft/min
    double segmentTas = 0.0;         // kt, negative during the push back
    CurveSegment curve;              // the turn of a ground segment; none while not a number
    double curveT = 0.0;             // curve parameter reached
    double curveStep = 0.0;          // curve parameter per tick
    double curveTurn = 0.0;          // degrees, the turn of the curve
    PositionSample pushBackAlternative; // the push-back end point on the other side
    GeoPosition lastStandSearchPosition;
    int64_t lastStandReportTime = 0; // system time in 100-ns units of the last report at the stand
    int32_t earlyTolerance = 1000;   // ticks a sample may be reached before its due tick
    int32_t lateTolerance = 1000;    // ticks after it
    int32_t pushBackCountdown = 0;   // 2 pushing back, 1 pushed back, 0 moved off
    int32_t rotationCounter = 0;     // ticks through the rotation and the initial climb
    int32_t standDepartureSteps = 0;
    double track = 0.0;                // rad, bearing of the current segment
    double flareHeight = 0.0;          // ft
    double touchdownHeading = 0.0;     // rad; 0 after the roll-out
    double pushedBackDistance = 0.0;   // NM, of the last sample while pushed back
    double standFirstDistance = 0.0;   // NM
    double standFarthestDistance = 0.0; // NM
    double headingOffset = 0.0;        // degrees between track and heading, ground without curve
    bool pushBackTurnRight = false;
    bool pushBackTurnKnown = false;
    std::optional<double> flareReference; // ft, the park airport's elevation in the flare
    int32_t flareStage = 0;               // 0 none, 1..4
    bool approach = false;                // the approach to the park airport is armed
    bool landedHere = false;
    bool towed = false;
    bool goAroundDone = false;
    bool takeOffRoll = false;
    bool highAltitudeLights = false;
    bool lowAltitudeLights = false;
    bool touchdownSettling = false;
    bool rollOut = false;
    bool departurePending = false;
    bool headingCorrection = false; // the heading turns toward the track during the segment
};
