#pragma once
// Names one running tween. A handle is a plain value: it reads as inactive
// once its tween has completed or been killed, and every setter on an
// inactive handle does nothing.
//
//   co_await Tween::LocalScale(obj, Vec3(1.1f), 0.1f);      // waits for completion
//   Tween::Move(obj, gate, 1.25f).SetEase(Ease::Linear).OnComplete([] { ... });
#include <cstdint>
#include <functional>

#include "platform/core/Routine.h"
#include "platform/tween/Ease.h"

namespace platform {

class TweenHandle {
public:
    TweenHandle() = default;
    explicit TweenHandle(uint64_t id) : id_(id) {}

    uint64_t Id() const { return id_; }
    // Still running, waiting out its delay, or paused.
    bool IsActive() const;
    // Ends it where it stands, without its completion callback.
    void Kill() const;

    const TweenHandle& SetEase(Ease ease) const;
    const TweenHandle& SetDelay(float seconds) const;
    const TweenHandle& OnComplete(std::function<void()> callback) const;

    // `co_await handle` resumes once the tween has completed or was killed
    // (a killed tween counts as finished, so the routine goes on).
    UntilAwaiter operator co_await() const;

private:
    uint64_t id_ = 0;
};

}  // namespace platform
