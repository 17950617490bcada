// The user aircraft's model turned into a type and half wing span, on the simulator thread
// against the in-process simulator stand-in.

#include "simlink/sim_client.h"
#include "simlink/sim_outbox.h"
#include "simlink/user_aircraft.h"

#include "foundation/log.h"
#include "foundation/status_line.h"
#include "foundation/wait_scale.h"
#include "foundation/window_state.h"
#include "platform/simconnect/simulator_control.h"
#include "refdata/dbase.h"
#include "shell/exit_restart.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using testing_support::readLines;
using testing_support::waitFor;

// The database keeps half spans in nautical miles while the cases and log lines use metres.
constexpr double metresPerNm = 1852;
// Serves both as the A388's own half span and as the maximum that stands in for an unknown one.
constexpr double largestHalfSpanMetres = 39.9; // A388
constexpr double lightHalfSpanMetres = 5.0;    // the average of the light category
// Fits both "model:" and "model deduced from title:", but neither the title line nor the "model
// raw:" line.
constexpr std::string_view modelLinePrefix = "          SimConnect: User aircraft model";
constexpr std::string_view spanUnknownMessage =
    "User aircraft wing span unknown, max is taken instead, please report in my Forum!";

// For example 17.9 metres become about 0.009665 nautical miles.
double lf_nm(double metres) { return metres / metresPerNm; }

// Takes a reference so that the copy is made under the mutex. A parameter by value would be copied
// before the lock was taken.
std::string lf_locked(const std::string& text)
{
    const std::lock_guard lock(windowState.statusMutex);
    return text;
}

// Each test gives the simulator's user aircraft a title and model, has the simulator thread ask
// for them, and waits until userHalfSpan holds a value. The results are then read from the window
// state and the log. The small database built in SetUp decides which types and spans are known, so
// the expected values depend on its entries.
class UserAircraftModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The database is global and is filled before the simulator thread starts, so the thread
        // finds it complete.
        dbase = Dbase{};
        dbase.large = {"A319", "A321", "B737", "B738", "B739", "CRJ7", "E190"};
        dbase.heavy = {"A359", "A388", "B744"};
        dbase.wingspans = {{"A319", 0.0}, // the database knows the type but not its span
                           {"A321", lf_nm(17.8)}, {"A359", lf_nm(32.4)}, {"A388", lf_nm(39.9)},
                           {"B737", lf_nm(17.2)}, {"B738", lf_nm(17.9)}, {"B739", lf_nm(17.6)},
                           {"B744", lf_nm(32.3)}, {"CRJ7", lf_nm(11.7)}, {"E190", lf_nm(14.3)},
                           {"XB73", 0.0}};
        dbase.maxHalfWingspan = lf_nm(largestHalfSpanMetres);
        // The values all differ, so a span taken from the wrong category shows up. The light
        // category comes first.
        dbase.categoryHalfWingspans = {lf_nm(lightHalfSpanMetres), lf_nm(9.0), lf_nm(16.0),
                                       lf_nm(35.0), lf_nm(6.0), lf_nm(7.0)};
        // The restarts these tests cause count down at a twentieth of the real seconds.
        gf_setWaitScale(0.05);
        gf_openLog();
        SimulatorSettings settings;
        settings.secondMs = 50;
        settings.user.latitude = 52.3086;
        settings.user.longitude = 4.7639;
        // This title and model occur in none of the cases, so the first one asked for is always a
        // change.
        settings.userTitle = "Airbus A320 Neo Asobo";
        settings.userModel = "A20N";
        gf_simulatorStart(settings);
        gf_startSimThread();
        ASSERT_TRUE(waitFor([] { return windowState.simConnected.load(); }));
    }

    void TearDown() override
    {
        gf_stopSimThread();
        gf_joinExitWorker();
        gf_simulatorStop();
        gf_closeLog();
        // The title and span outlive the thread. They are cleared after it has stopped, so the
        // next test starts without them.
        gf_resetSimLink();
        dbase = Dbase{};
    }

    std::vector<std::string> log() const { return readLines(folders.work() / "Log.txt"); }
    int logCount(std::string_view line) const
    {
        const auto lines = log();
        return static_cast<int>(std::ranges::count(lines, line));
    }
    int modelLineCount() const
    {
        const auto lines = log();
        return static_cast<int>(std::ranges::count_if(
            lines, [](const std::string& line) { return line.starts_with(modelLinePrefix); }));
    }

    // Gives the simulator's user aircraft this title and model and asks for both.
    static void ask(std::string_view title, std::string_view model)
    {
        // The old span goes first, because the tests wait for a value to appear and would
        // otherwise take that of the previous case. The new title and model are set before they
        // are asked for.
        userHalfSpan.clear();
        gf_resetStatus();
        gf_simulatorSetUserAircraft(title, model);
        gf_requestUserTitleAndModel();
    }

    testing_support::ProgramFolders folders;
};

TEST_F(UserAircraftModelTest, ModelRulesGiveTheTypeAndItsHalfSpan)
{
    struct Case {
        std::string title;
        std::string model;
        std::string logged; // the model line without its indent; empty: none is written
        double halfSpanMetres;
        bool spanKnown;
    };
    // The order of characters matters in these models. "$$:B744" gives B744 and "$$:A" stays
    // whole, which both fit the last four characters. With the model "737" the title decides: "DG
    // 737-800" gives B738, but "737-800 PMDG" leaves 737, which has no span and falls to the light
    // category. "Aerosoft A32" is too short to hold a type, so the model stays as it is.
    const std::vector<Case> cases{
        {"Airbus A350 Asobo", "A350-900",
         "SimConnect: User aircraft model: A359, half wing span: 32.4 meter, category: Heavy",
         32.4, true},
        {"Boeing 737-800 Asobo", "ATCCOM.AC_MODEL_B738.0.text",
         "SimConnect: User aircraft model: B738, half wing span: 17.9 meter, category: Large",
         17.9, true},
        // "XB73" has no span of its own, so the three characters before the suffix are taken.
        {"Boeing 737 freighter", "ATCCOM.AC_MODEL_XB73.0.text",
         "SimConnect: User aircraft model: B73, half wing span: 5.0 meter, category: Light",
         lightHalfSpanMetres, true},
        {"Boeing 747-400", "$$:B744",
         "SimConnect: User aircraft model: B744, half wing span: 32.3 meter, category: Heavy",
         32.3, true},
        {"Small plane", "$$:A",
         "SimConnect: User aircraft model: $$:A, half wing span: 5.0 meter, category: Light",
         lightHalfSpanMetres, true},
        {"DG 737-800 Ryanair", "737",
         "SimConnect: User aircraft model: B738, half wing span: 17.9 meter, category: Large",
         17.9, true},
        {"Boeing DG 737-900 ER", "737",
         "SimConnect: User aircraft model: B739, half wing span: 17.6 meter, category: Large",
         17.6, true},
        {"Boeing 737-800 PMDG", "737",
         "SimConnect: User aircraft model: 737, half wing span: 5.0 meter, category: Light",
         lightHalfSpanMetres, true},
        {"Aerosoft A321 professional", "AS_A321_IAE",
         "SimConnect: User aircraft model deduced from title: A321, half wing span: 17.8 meter, "
         "category: Large",
         17.8, true},
        {"Aerosoft A319 professional", "AS_A319_CFM",
         "SimConnect: User aircraft model deduced from title: A319, category: Large",
         largestHalfSpanMetres, false},
        {"Aerosoft A32", "AS_A321_IAE",
         "SimConnect: User aircraft model: AS_A321_IAE, category: Light", largestHalfSpanMetres,
         false},
        {"Boeing 787-9 Dreamliner", "Boeing 787-9",
         "SimConnect: User aircraft model: Boeing 787-9, category: Light", largestHalfSpanMetres,
         false},
        // A type whose own span is the largest cannot be told from an unknown one.
        {"Airbus A380", "A388", "SimConnect: User aircraft model: A388, category: Heavy",
         largestHalfSpanMetres, false},
        {"Camera", "camerapod", "", 14.3, true},
        {"Offshore boat", "Crew Vessel 2", "", 14.3, true},
    };
    int modelLines = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title + " / " + c.model);
        const std::string logged = "          " + c.logged;
        // The line ends in a space after the model, which an exact comparison has to include.
        const std::string raw = "          model raw: " + c.model + " ";
        // The counts before asking are kept because the log grows through all cases, and each case
        // must add exactly one line.
        const int loggedBefore = logCount(logged);
        const int rawBefore = logCount(raw);
        // Set to the opposite of what is expected, so the check below passes only if the thread
        // has written the flag.
        windowState.userSpanKnown = !c.spanKnown;
        ask(c.title, c.model);
        // The span is the signal for everything checked below, so the thread has to write the log
        // lines, texts and flag before it sets the span.
        ASSERT_TRUE(waitFor([] { return userHalfSpan.get().has_value(); }));
        if (!c.logged.empty()) {
            ++modelLines;
            EXPECT_EQ(logCount(logged), loggedBefore + 1);
        }
        EXPECT_EQ(logCount(raw), rawBefore + 1);
        // Converting to miles and back can leave a rounding error, hence a tolerance.
        EXPECT_NEAR(*userHalfSpan.get() * metresPerNm, c.halfSpanMetres, 1e-9);
        EXPECT_EQ(windowState.userSpanKnown.load(), c.spanKnown);
        EXPECT_EQ(lf_locked(windowState.message), c.spanKnown ? "" : spanUnknownMessage);
        EXPECT_EQ(lf_locked(windowState.userAircraftText), c.title);
    }
    // Every case waited for its own line, so a line of a special vehicle would show here.
    EXPECT_EQ(modelLineCount(), modelLines);
    // The four cases with spanKnown false are the A319, the short A32 title, the 787 and the A388.
    EXPECT_EQ(logCount(spanUnknownMessage), 4) << "the unknown span is logged";
    // The simulator thread is still counted as running, so no case has ended it as the error 73
    // case below does.
    EXPECT_EQ(workerCount.load(), 1);
}

TEST_F(UserAircraftModelTest, AnEmptyModelShowsAnUnknownAircraftWithTheSpanOfACrj7)
{
    const std::string message = "171: No model info from your user aircraft received in "
                                "SimConnect, CRJ7 is taken instead";
    struct Case {
        std::optional<double> crj7HalfSpanMetres; // empty: the database keeps the CRJ7's span
        double halfSpanMetres;
    };
    // The case that keeps the CRJ7 span has to come first, since the second overwrites it with 0.
    // A span of 0 counts as unknown and gives the largest, 39.9 metres.
    for (const Case& c : {Case{std::nullopt, 11.7}, Case{0.0, largestHalfSpanMetres}}) {
        SCOPED_TRACE(c.halfSpanMetres);
        if (c.crj7HalfSpanMetres)
            dbase.wingspans["CRJ7"] = lf_nm(*c.crj7HalfSpanMetres);
        {
            const std::lock_guard lock(windowState.statusMutex);
            // Emptied so that the text found after the second round was written in that round.
            windowState.userAircraftText.clear();
        }
        ask("Encrypted airliner", "");
        ASSERT_TRUE(waitFor([] { return userHalfSpan.get().has_value(); }));
        EXPECT_NEAR(*userHalfSpan.get() * metresPerNm, c.halfSpanMetres, 1e-9);
        EXPECT_EQ(lf_locked(windowState.userAircraftText), "Unknown (encrypted?) aircraft");
        EXPECT_EQ(lf_locked(windowState.message), message);
    }
    EXPECT_EQ(logCount(message), 2);
    // Two spaces at the end: the raw line with an empty model between them.
    EXPECT_EQ(logCount("          model raw:  "), 0) << "no rule is tried";
    EXPECT_EQ(modelLineCount(), 0);
    EXPECT_EQ(workerCount.load(), 1);
}

TEST_F(UserAircraftModelTest, ARestartForgetsTheTitleAndTheSpan)
{
    const std::string titleLine = "          SimConnect: User aircraft title: Airbus A350 Asobo";
    ask("Airbus A350 Asobo", "A350-900");
    ASSERT_TRUE(waitFor([] { return userHalfSpan.get().has_value(); }));
    // The thread is stopped before the reset, so it cannot write the title or span again, and
    // userTitle can be read here without a lock.
    gf_stopSimThread();
    gf_resetSimLink();
    EXPECT_EQ(userTitle, "");
    EXPECT_FALSE(userHalfSpan.get().has_value());

    // The same title after the restart is new again: shown and logged.
    gf_startSimThread();
    ASSERT_TRUE(waitFor([] { return windowState.simConnected.load(); }));
    ask("Airbus A350 Asobo", "A350-900");
    ASSERT_TRUE(waitFor([] { return userHalfSpan.get().has_value(); }));
    // One line for each start: the reset made the repeated title count as new.
    EXPECT_EQ(logCount(titleLine), 2);
}

TEST_F(UserAircraftModelTest, TooFewCharactersBeforeTheTextSuffixEndTheThreadWithError73)
{
    // Two characters stand before ".0.text", one fewer than the three that the XB73 case falls
    // back on.
    ask("Some aircraft", "AB.0.text");
    // No span comes in this case, so the end of the thread is what can be waited for.
    ASSERT_TRUE(waitFor([] { return workerCount.load() == 0; }));
    EXPECT_EQ(lf_locked(windowState.error),
              "73: It looks like you have not selected an aircraft as user vehicle");
    EXPECT_FALSE(userHalfSpan.get().has_value());
    EXPECT_FALSE(exitRequested.load()) << "a user error leaves the program open";
}

} // namespace
