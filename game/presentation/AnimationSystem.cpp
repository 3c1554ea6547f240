/*
 * Turns key presses into animator triggers while canDoAction is set, and puts the character back
 * at the origin once it has moved past z 50.
 */
#include "game/presentation/AnimationSystem.h"

#include "platform/anim/Animator.h"
#include "platform/input/Input.h"

namespace game {

namespace {
constexpr float kResetBeyondZ = 50.0f;
}

void AnimationSystem::Fields(FieldVisitor& v) {
    v("_animator", _animator);
    v("canDoAction", canDoAction);
}

void AnimationSystem::OnStart() { _animator = Owner().GetComponent<Animator>(); }

void AnimationSystem::OnFrame() {
    // This also holds back the return to the origin, which then waits until actions are allowed
    // again.
    if (!canDoAction) return;
    if (_animator) {
        if (Input::GetKeyDown("Space")) _animator->SetTrigger("Attack");
        if (Input::GetKeyDown("Up")) _animator->SetTrigger("Jump");
        if (Input::GetKeyDown("Down")) _animator->SetTrigger("Slide");
    }
    if (Owner().transform.Position().z > kResetBeyondZ) Owner().transform.SetPosition({0, 0, 0});
}

}  // namespace game
