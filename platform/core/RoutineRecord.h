#pragma once
// The scheduler's bookkeeping for one started routine (internal to core).
#include <cstdint>

#include "platform/core/Routine.h"

namespace platform {

class Scene;

struct RoutineRecord {
    // kRoutine: a parent awaiting the child it started; kRoutineId: any
    // routine awaiting another by its id.
    enum WaitKind { kNone, kTime, kFixedStep, kFrame, kUntil, kRoutine, kRoutineId, kWaitKinds };

    Scene* scene = nullptr;
    Component* owner = nullptr;
    Routine::Handle handle = nullptr;
    uint64_t serial = 0;
    WaitKind wait = kNone;
    double until = 0;                 // kTime
    long long requestedAt = 0;        // kFrame / kFixedStep: the count when asked
    bool (*done)(uint64_t) = nullptr; // kUntil
    uint64_t key = 0;                 // kUntil key, kRoutine / kRoutineId serial awaited
    // A child's parent, which awaits it (kRoutine) while the serial matches:
    // records are reused, and the parent may have ended and its record gone to another.
    RoutineRecord* parent = nullptr;
    uint64_t parentSerial = 0;
    bool running = false;             // somewhere on the call stack now
    bool killed = false;              // stop requested while running
    bool dead = false;                // frame freed; record awaits reuse
    uint32_t place = 0;               // its index in the scene's list of routines

    void SetOwner(Component* c);
    // Every change of `wait` goes through here: the scene counts the waiters
    // of each kind and keeps the flat copy of each routine's wait.
    void SetWait(WaitKind kind);
    // Waiting for a time or a count: `at` is `until` or `requestedAt`.
    void SetWait(WaitKind kind, double at);
};

}  // namespace platform
