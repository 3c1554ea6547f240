#pragma once
// Resumable routines on C++20 coroutines. A routine is started on the component
// that owns it and dies with it: stopping, deactivating or destroying the owner
// frees the coroutine frame at its current wait.
//
//   Routine GateDisplay::Stabilazier() {
//       for (auto& piece : myPieceList) { ...; co_await NextFixedStep(); }
//   }
//   StartRoutine(*this, Stabilazier());
//
// Waits: Wait(seconds), NextFixedStep(), NextFrame(), WaitUntil(done, key),
// a Tween (its completion) and another Routine (its end).
#include <cstddef>
#include <cstdint>
#include <exception>

#include "platform/core/Coroutine.h"
#include "platform/core/BlockPool.h"

namespace platform {

class Component;
struct RoutineRecord;

class Routine {
public:
    struct promise_type {
        RoutineRecord* record = nullptr;
        // A game starts and ends routines every fixed step (a watcher
        // awaiting a check, a re-aim loop); their frames come from the pool.
        static void* operator new(std::size_t size) { return BlockPool::Allocate(size); }
        static void operator delete(void* frame, std::size_t size) noexcept { BlockPool::Free(frame, size); }
        Routine get_return_object() {
            return Routine(coro::coroutine_handle<promise_type>::from_promise(*this));
        }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
    Routine& operator=(Routine&& other) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    // Gives the coroutine up to the scheduler.
    Handle Release() {
        Handle h = handle_;
        handle_ = nullptr;
        return h;
    }

    // `co_await Child()`: runs the child under the same owner and resumes when
    // it ends.
    struct ChildAwaiter {
        explicit ChildAwaiter(Handle child) : child(child) {}
        Handle child;
        bool await_ready() const noexcept { return false; }
        bool await_suspend(Handle parent);
        void await_resume() const noexcept {}
    };
    ChildAwaiter operator co_await() && { return ChildAwaiter(Release()); }

private:
    Handle handle_ = nullptr;
};

// Names a started routine; reads as finished once it ended or was stopped.
class RoutineId {
public:
    RoutineId() = default;
    explicit RoutineId(uint64_t serial) : serial_(serial) {}
    uint64_t Serial() const { return serial_; }
    bool IsRunning() const;

    // `co_await id`: waits for that routine's end.
    struct Awaiter {
        explicit Awaiter(uint64_t serial) : serial(serial) {}
        uint64_t serial;
        bool await_ready() const noexcept;
        bool await_suspend(Routine::Handle h);
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() const { return Awaiter(serial_); }

private:
    uint64_t serial_ = 0;
};

struct WaitAwaiter {
    explicit WaitAwaiter(double seconds) : seconds(seconds) {}
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

struct FixedStepAwaiter {
    FixedStepAwaiter() = default;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

struct FrameAwaiter {
    FrameAwaiter() = default;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

// Resumes in the frame phase once done(key) returns true; polled after the
// frame hooks and after each frame system (tweens, navigation, animation).
// Other modules build their awaits on it (a tween's completion, say).
struct UntilAwaiter {
    UntilAwaiter(bool (*done)(uint64_t), uint64_t key) : done(done), key(key) {}
    bool (*done)(uint64_t);
    uint64_t key;
    bool await_ready() const noexcept { return done(key); }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

inline WaitAwaiter Wait(double seconds) { return WaitAwaiter(seconds); }
inline FixedStepAwaiter NextFixedStep() { return FixedStepAwaiter(); }
inline FrameAwaiter NextFrame() { return FrameAwaiter(); }
inline UntilAwaiter WaitUntil(bool (*done)(uint64_t), uint64_t key) {
    return UntilAwaiter(done, key);
}

// Starts `routine` owned by `owner`; it runs at once up to its first wait.
RoutineId StartRoutine(Component& owner, Routine routine);
void StopRoutine(RoutineId id);
void StopAllRoutines(Component& owner);

}  // namespace platform
