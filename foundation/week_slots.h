#pragma once
// Slots of the week: stand occupancy is learned and planned by weekday and half-hour.

#include <atomic>
#include <cstdint>
#include <string>

// A weekday (1 = Monday ... 7 = Sunday, 0 = no weekday) and a half-hour of the day
// (hour * 2, plus 1 from minute 30 on). Aligned as one 64-bit word, so that the shared
// currentSlot is a lock-free atomic with every compiler.
struct alignas(8) WeekSlot {
    int32_t weekday = 0;
    int32_t halfHour = 0;

    // The slot in 64 bits: weekday in the low half, half-hour in the high half.
    uint64_t packed() const;
    static WeekSlot unpack(uint64_t packed);

    // "day=3 hh=17"
    std::string toString() const;

    friend bool operator==(const WeekSlot&, const WeekSlot&) = default;
};

// The 48 half-hours of one day: bit i stands for half-hour i.
struct HalfHourSet {
    uint64_t bits = 0;

    bool contains(int32_t halfHour) const;
    // A half-hour outside 0..47 is ignored.
    void insert(int32_t halfHour);
};

// The slot of now, stored and read as one value so that a reader never sees the weekday of one
// slot with the half-hour of another. Weekday 0, half-hour 0 until first set.
extern std::atomic<WeekSlot> currentSlot;

// The half-hour (0..47) of now.
int32_t gf_nowHalfHour();

// The slot of now.
WeekSlot gf_nowSlot();

// "Monday" ... "Sunday" for 1..7, otherwise "wrong day".
const std::string& gf_weekdayName(int32_t weekday);

// The weekday after and before one of 1..7, across the week's end: Sunday is followed by Monday.
int32_t gf_weekdayAfter(int32_t weekday);
int32_t gf_weekdayBefore(int32_t weekday);

// fit half-hours before the slot; before half-hour 0 comes the weekday before (Monday is
// preceded by Sunday). Throws std::out_of_range when the result lies outside the day, which a
// fit outside 0..47 gives before some slots.
WeekSlot gf_slotBefore(const WeekSlot& slot, int32_t fit);
// The half-hour after the slot; after half-hour 47 comes half-hour 0 of the next weekday (Sunday
// is followed by Monday).
WeekSlot gf_slotAfter(const WeekSlot& slot);

// The order of arrival slots, which normally lie within the last day: by weekday, then by
// half-hour, except that a Monday slot is later than a Sunday slot (the week wraps from Sunday to
// Monday). False for equal slots.
bool gf_slotIsLater(const WeekSlot& a, const WeekSlot& b);

// Half-hours from the earlier to the later slot, whatever their order. The week wraps only from
// Sunday to Monday: a Monday slot is later than a Sunday slot. Weekday 0 is earlier than any day.
int32_t gf_slotDistance(const WeekSlot& a, const WeekSlot& b);
