#pragma once
// What the simulator thread learned about AI objects, on its way to the main-loop thread, which
// drains it at every traffic tick.

#include <cstdint>
#include <mutex>
#include <vector>

enum class InboxKind : int32_t {
    LIVE_CREATED = 0,    // objectId: the new object, value: hexid, b: height above ground
    STATIC_CREATED = 1,  // objectId: the new object, value: hexid
    OBJECT_REMOVED = 2,  // objectId: the removed object
    AIRCRAFT_NEARBY = 3, // value: on ground (1), a: ground altitude, b: height above ground
    STATIC_CG = 4,       // a: static centre-of-gravity height (feet), b: static pitch (radians)
    BLOCKED_CALLSIGN = 5, // the engine's own; never sent by the simulator link
    CREATE_FAILED = 6,   // value: hexid of the refused create
};

struct InboxRecord {
    uint32_t objectId = 0;
    int32_t value = 0;
    int32_t counter = 0; // the engine's follow-up counter; 0 when appended
    InboxKind kind = InboxKind::LIVE_CREATED;
    double a = 0;
    double b = 0;
};

struct SimInbox {
    // The inbox guard; taken before the outbox guard when both are held.
    std::mutex guard;
    // Appended by the simulator thread, drained by the main-loop thread.
    std::vector<InboxRecord> records;
    // The new objects the engine follows until it starts them; the main-loop thread's.
    std::vector<InboxRecord> followUps;
};

extern SimInbox simInbox;

// Appends a record under the inbox guard.
void gf_pushSimEvent(const InboxRecord& record);
