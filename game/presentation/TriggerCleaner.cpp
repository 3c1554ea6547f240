/*
 * Sets canDoAction on the linked AnimationSystem when an animation state is entered and clears it
 * when the state is left. Entry also gives three blend floats new random values between 0 and 1.
 * They go to the animator held by that system, not the one passed to the callback, and without a
 * link both callbacks do nothing.
 */
#include "game/presentation/TriggerCleaner.h"

#include "game/presentation/AnimationSystem.h"
#include "platform/anim/Animator.h"
#include "platform/core/Random.h"

namespace game {

void TriggerCleaner::Fields(FieldVisitor& v) {
    v("clearAtEnter", clearAtEnter);
    v("cleatAtExit", cleatAtExit);
    v("_AnimationSystem", _AnimationSystem);
}

void TriggerCleaner::OnStateEnter(Animator&) {
    if (!_AnimationSystem) return;
    _AnimationSystem->canDoAction = true;
    if (Animator* animator = _AnimationSystem->_animator.Get()) {
        animator->SetFloat("AttackFloat", Random::Range(0.0f, 1.0f));
        animator->SetFloat("JumpFloat", Random::Range(0.0f, 1.0f));
        animator->SetFloat("SlideFloat", Random::Range(0.0f, 1.0f));
    }
}

void TriggerCleaner::OnStateExit(Animator&) {
    if (_AnimationSystem) _AnimationSystem->canDoAction = false;
}

}  // namespace game
