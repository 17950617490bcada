/*
 * Creates the settings items as global objects and keeps the lateral range in step with its two
 * derived values. Each constructor argument list is the one place where an item's default, limits
 * and control binding are set; the loading code later overwrites the current values through
 * references to these same objects. The range functions clamp first, then write the three values
 * under one mutex. That mutex orders writers only: the values are separate atomics, so a reader
 * can briefly see a new range beside old metres.
 */
#include "settings/settings_keys.h"

#include <mutex>

// Flags: key, default, control id, rowY.
CheckboxParameter MSFS_2020{"MSFS_2020", true, 32790, 119};
CheckboxParameter LOG{"LOG", true, 32779, 147};
CheckboxParameter SCAN_LIVERIES{"SCAN_LIVERIES", true, 32797, 147};
CheckboxParameter LIG_AUTOMATIC{"LIG_AUTOMATIC", true, 32798, 147};
CheckboxParameter LIG_PRIORITIZE{"LIG_PRIORITIZE", false, 32799, 147};
CheckboxParameter SUPPRESS_STUB{"SUPPRESS_STUB", true, 32800, 147};
CheckboxParameter ALWAYS_ON_TOP{"ALWAYS_ON_TOP", false, 32771, 147};
CheckboxParameter LEARN_SOFT{"LEARN_SOFT", true, 32777, 175};
CheckboxParameter SCAN_AIRPORTS{"SCAN_AIRPORTS", true, 32802, 175};
CheckboxParameter NAV_LIGHTS_WHILE_PARKED{"NAV_LIGHTS_WHILE_PARKED", true, 32778, 175};
CheckboxParameter LIGHT_AIRCRAFT{"LIGHT_AIRCRAFT", true, 32809, 203};
CheckboxParameter HELICOPTERS{"HELICOPTERS", true, 32810, 203};
CheckboxParameter HIGH_PERF_AIRCRAFT{"HIGH_PERF_AIRCRAFT", true, 32811, 203};
CheckboxParameter AEROWINX{"AEROWINX", false, 32775, 203};
CheckboxParameter GUID_CHANGES{"GUID_CHANGES", true, 32773, 203};
CheckboxParameter AUTO_RANGE{"AUTO_RANGE", true, 32819, 231};
CheckboxParameter CALLSIGN_OBJECTIDS{"CALLSIGN_OBJECTIDS", false, 32822, 231};
CheckboxParameter COLLISION_USER_AIR{"COLLISION_USER_AIR", true, 32833, 287};
CheckboxParameter COLLISION_USER_GND{"COLLISION_USER_GND", true, 32834, 287};
CheckboxParameter COLLISION_LIVE_PARKED_GND{"COLLISION_LIVE_PARKED_GND", false, 32835, 287};
CheckboxParameter STRAIGHT_PBS_ONLY{"STRAIGHT_PBS_ONLY", false, 32856, 315};
CheckboxParameter INITIAL_LOAD_ONLY{"INITIAL_LOAD_ONLY", false, 32850, 371};
CheckboxParameter PARK_SOFT{"PARK_SOFT", true, 32851, 371};
CheckboxParameter PARK_FAKE{"PARK_FAKE", false, 32852, 371};
CheckboxParameter WEEK{"WEEK", false, 32854, 371};
// Without a control id or row this flag has no checkbox, so it belongs in the plain list when the
// items are loaded.
BoolParameter RANDOM{"RANDOM", true};

// Integers: key, default, min, max, and control id and rowY for those with a field.
EditIntParameter MATCHING_DEPTH{"MATCHING_DEPTH", 4, 1, 4, 32808, 203};
EditIntParameter LATERAL_RANGE{"LATERAL_RANGE", 40, 2, 100, 32818, 231};
// The default equals the upper limit. The lower limit of 18000 lies far above any flight level
// number of 400 or less, which is how the migration recognises a value stored in the older unit.
EditIntParameter AUTO_RANGE_ABOVE_HEIGHT{"AUTO_RANGE_ABOVE_HEIGHT", 46000, 18000, 46000, 32820, 231};
EditIntParameter MAX_LIVE{"MAX_LIVE", -1, -1, 300, 32821, 315};
EditIntParameter CUSTOM_MAX_PARK{"CUSTOM_MAX_PARK", -1, -1, 500, 32865, 315};
EditIntParameter AIRPORT_RANGE{"AIRPORT_RANGE", 20, 8, 30, 32841, 343};
EditIntParameter AIRPORT_HEIGHT{"AIRPORT_HEIGHT", 18000, 2000, 45000, 32842, 343};
// Counts half-hour steps: 0 stands for 0.5 hours and 47 for 47 x 0.5 + 0.5 = 24.0 hours. These
// limits therefore match those of MAX_FIT_FL, and a change to one pair needs the same change in
// the other.
EditIntParameter MAX_FIT{"MAX_FIT", 47, 0, 47, 32853, 371};
EditIntParameter parking_percentage{"parking_percentage", 30, 0, 100, 32848, 371};
// The default also matters after installation: the migration writes it back over the stored value
// at each update to a newer version.
IntParameter HOLDING_THRESHOLD_METERS{"HOLDING_THRESHOLD_METERS", 250, 10, 4000};
IntParameter MAX_HOLDING_MINUTES{"MAX_HOLDING_MINUTES", 20, 1, 60};
IntParameter CUSTOM_PARKING_PERCENTAGE{"CUSTOM_PARKING_PERCENTAGE", -1, -1, 100};
IntParameter LAST_EPOCH_TIME{"LAST_EPOCH_TIME", 0, 0, 2147483647};
IntParameter MAIN_WINDOW_X{"MAIN_WINDOW_X", 400, -30000, 30000};
IntParameter MAIN_WINDOW_Y{"MAIN_WINDOW_Y", 20, -30000, 30000};

// Key, default, min, max, current, control id, rowY.
EditFloatParameter MAX_FIT_FL{"MAX_FIT_FL", 24.0F, 0.5F, 24.0F, 24.0F, 32855, 371};

// Texts: key, default, and control id and rowY for those with a field.
StringParameter PROGRAM_VERSION{"PROGRAM_VERSION", ""};
StringParameter PROGRAM_INSTALL_PATH{"PROGRAM_INSTALL_PATH", ""};
StringParameter MYSIMADDON24_VERSION{"MYSIMADDON24_VERSION", ""};
StringParameter MSFS_INSTALL_PATH{"MSFS_INSTALL_PATH", ""};
StringParameter MSFS_2024_INSTALL_PATH{"MSFS_2024_INSTALL_PATH", ""};
StringParameter PORT_NUMBER{"PORT_NUMBER", "10747"};
// The ten folder keys must keep "lfolder" in their names, because the load recognises them by that
// text and treats their empty entries differently.
StringParameter lfolder0{"lfolder0", ""};
StringParameter lfolder1{"lfolder1", ""};
StringParameter lfolder2{"lfolder2", ""};
StringParameter lfolder3{"lfolder3", ""};
StringParameter lfolder4{"lfolder4", ""};
StringParameter lfolder5{"lfolder5", ""};
StringParameter lfolder6{"lfolder6", ""};
StringParameter lfolder7{"lfolder7", ""};
StringParameter lfolder8{"lfolder8", ""};
StringParameter lfolder9{"lfolder9", ""};
EditStringParameter DESTINATION{"DESTINATION", "", 32840, 343};
EditStringParameter BLOCK_CALLSIGN{"BLOCK_CALLSIGN", "", 32828, 259};
EditStringParameter ALL_INSTALL_PATH{"ALL_INSTALL_PATH", "", 32788, 119};
EditStringParameter CALLSIGN_2_OBJECTID{"CALLSIGN_2_OBJECTID", "", 32774, 259};

// Buttons: caption, control id, rowY.
CommandButton unblockButton{"Unblock", 32829, 257};
CommandButton rereadButton{"Re-read", 32838, 341};
CommandButton flushStaticButton{"Flush static", 32858, 369};

// The starting values repeat the default of LATERAL_RANGE, 40 NM or 40 x 1852 = 74080 m, and hold
// until the first call that changes the range. A new default has to be entered here too.
std::atomic<double> lateralRangeNm{40.0};
std::atomic<int32_t> lateralRangeMetres{40 * 1852};

namespace {

// Held while LATERAL_RANGE and its derived values are written together.
std::mutex lateralRangeMutex;

// The caller holds lateralRangeMutex and passes a clamped number. With the upper limit of 100 the
// product is at most 185200, well inside 32 bits.
void lf_storeLateralRange(int32_t range)
{
    // Assigned directly instead of through set, which would also write the file.
    LATERAL_RANGE.current = range;
    lateralRangeNm = range;
    lateralRangeMetres = range * 1852;
}

} // namespace

void gf_setLateralRange(int32_t n)
{
    // Clamping needs only the item's constant limits, so it can come before the lock; 150 becomes
    // 100 and 1 becomes 2.
    const int32_t range = LATERAL_RANGE.clamp(n);
    const std::lock_guard lock(lateralRangeMutex);
    lf_storeLateralRange(range);
}

bool gf_changeLateralRange(int32_t n)
{
    const int32_t range = LATERAL_RANGE.clamp(n);
    const std::lock_guard lock(lateralRangeMutex);
    // Compares the clamped number: with the range at 100, a request for 150 returns false. Testing
    // under the lock means that of two threads asking for the same new range only one gets true.
    if (range == LATERAL_RANGE.current)
        return false;
    lf_storeLateralRange(range);
    return true;
}
