/*
 * Keeps the animator disabled from OnStart until Actived is called, so the trap rests in its
 * starting pose.
 */
#include "game/track/TrapDisplay.h"

#include "platform/anim/Animator.h"
#include "platform/tween/Tween.h"

namespace game {

void TrapDisplay::Fields(FieldVisitor& v) {
    v("_animator", _animator);
    v("button", button);
    v("actived", actived);
}

void TrapDisplay::OnStart() {
    _animator = Owner().GetComponentInChildren<Animator>();
    if (_animator) _animator->SetEnabled(false);
}

void TrapDisplay::Actived() {
    // The flag makes later calls do nothing, so the button sinks and the trigger fires just once.
    if (actived) return;
    if (_animator) _animator->SetEnabled(true);
    if (button) Tween::LocalMoveY(*button, -0.5f, 1.0f);  // the button sinks; not waited
    actived = true;
    if (_animator) _animator->SetTrigger("Active");
}

}  // namespace game
