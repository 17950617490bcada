/*
 * Holds one array per movement quantity, read through gf_categoryValue with the category's number
 * as index, so the columns must stay in the order of AircraftCategory.
 */
#include "engine/category_tables.h"

//                                                      LIGHT BUZJETS LARGE HEAVY HIGH_PERF ROTOR
const std::array<int32_t, categoryCount> categoryFlareTicks{250, 300, 400, 450, 150, 100};
// Equal to the flare durations except for LARGE: 350 ticks (3.5 s) against 400.
const std::array<int32_t, categoryCount> categoryTouchdownTicks{250, 300, 350, 450, 150, 100};
const std::array<int32_t, categoryCount> categoryRotationTicks{100, 200, 200, 250, 100, 100};
const std::array<int32_t, categoryCount> categoryClimbPitchTicks{200, 250, 300, 400, 200, 100};
const std::array<double, categoryCount> categoryRotationPitch{-9, -8, -6, -5, -6, -20};
const std::array<double, categoryCount> categoryClimbPitch{-15, -18, -16.5, -12.5, -20, -30};
const std::array<double, categoryCount> categoryGroundTurnRate{0.15, 0.1, 0.07, 0.05, 0.1, 0.2};
// At 100 ticks a second, 0.5 ft per tick is 3,000 ft/min.
const std::array<double, categoryCount> categoryMaxClimbPerTick{0.5, 0.75, 0.6, 0.5, 1.0, 0.75};
const std::array<double, categoryCount> categoryStandEntrySpeed{5, 4.5, 4, 3, 4.5, 5};
const std::array<double, categoryCount> categoryLiftOffSpeed{90, 110, 140, 150, 220, 0};
const std::array<double, categoryCount> categoryMaxBank{40, 35, 30, 20, 90, 75};
// At 0.02 degrees per tick, LARGE needs 1,500 ticks (15 s) from level to its 30 degree limit.
const std::array<double, categoryCount> categoryMaxBankRate{0.035, 0.0275, 0.02, 0.015, 0.1, 0.06};
const std::array<double, categoryCount> categoryMaxPitchRate{0.01,  0.0085, 0.0075,
                                                             0.005, 0.03,   0.03};
