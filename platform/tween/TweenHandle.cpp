/*
 * Every call is forwarded by id to static TweenSystem functions that search all live scenes, so a
 * handle needs no pointer to its system.
 */
#include "platform/tween/TweenHandle.h"

#include "platform/tween/TweenSystem.h"

namespace platform {

bool TweenHandle::IsActive() const { return TweenSystem::IsActive(id_); }

void TweenHandle::Kill() const { TweenSystem::Kill(id_); }

const TweenHandle& TweenHandle::SetEase(Ease ease) const {
    TweenSystem::SetEase(id_, ease);
    return *this;
}

const TweenHandle& TweenHandle::SetDelay(float seconds) const {
    TweenSystem::SetDelay(id_, seconds);
    return *this;
}

const TweenHandle& TweenHandle::OnComplete(std::function<void()> callback) const {
    TweenSystem::SetOnComplete(id_, std::move(callback));
    return *this;
}

// Id 0 already counts as finished, as does a tween whose target is gone.
UntilAwaiter TweenHandle::operator co_await() const { return WaitUntil(&TweenSystem::IsFinished, id_); }

}  // namespace platform
