#pragma once
// Which of the main loop's slower tasks fall on a second tick, by the count of second ticks
// served since the loop started (its value after the current tick's increment).

#include <cstdint>

struct SecondTasks {
    // Every 15th second: reference position, simulator time, reserved stand, Re-read, the static
    // renewal's passes and the lamps when one shows silence. The tasks below that stand on other
    // counts are skipped on these seconds.
    bool quarterMinute = false;
    bool halfMinute = false;        // every 30th second (a quarter minute too)
    bool renewalCountdown = false;  // every 60th: minutes to the next renewal
    bool renewalDue = false;        // every 1,200th: unmatched list, renewal request
    bool daily = false;             // every 86,400th: the count starts again
    bool parkAirportTick = false;   // every 16th, not between the renewal's two passes
    bool feedLamps = false;         // every 59th
    bool staticCopies = false;      // every 61st
    bool callsignFile = false;      // every 62nd
    friend bool operator==(const SecondTasks&, const SecondTasks&) = default;
};

SecondTasks gf_secondTasks(int32_t secondCount, bool renewalInProgress);

// Minutes to the next static renewal shown at a renewal countdown second: 1 to 20.
int32_t gf_minutesToRenewal(int32_t secondCount);
