/*
 * Starts character actions by firing an animator trigger and setting a blend float, and keeps at
 * most one state flag true. Each start clears the flags before setting its own, and the flags
 * change even when no animator was found.
 */
#include "game/presentation/AnimatorDisplay.h"

#include <cstdio>

#include "platform/anim/Animator.h"
#include "platform/core/Log.h"

namespace game {

namespace {
constexpr float kRunSpeed = 2.0f;
}

void AnimatorDisplay::Fields(FieldVisitor& v) {
    v("blendShapness", blendShapness);
    v("_animator", _animator);
    v("isIdle", isIdle);
    v("isWalk", isWalk);
    v("isRun", isRun);
    v("isJump", isJump);
    v("isAttack", isAttack);
    v("isSlide", isSlide);
    v("isDodge", isDodge);
    v("isBlock", isBlock);
    v("isFly", isFly);
}

void AnimatorDisplay::OnCreate() { _animator = Owner().GetComponent<Animator>(); }

void AnimatorDisplay::AllStateBoolFalse() {
    isIdle = isWalk = isRun = isJump = isAttack = isSlide = isDodge = isBlock = isFly = false;
}

// The float's name comes from the trigger: "Jump" with 0.5 fires Jump and sets JumpFloat to 0.5.
// The flag is one of those being cleared, so it must be set afterwards.
void AnimatorDisplay::Start(bool& flag, const char* trigger, float value) {
    AllStateBoolFalse();
    flag = true;
    if (!_animator) return;
    _animator->SetTrigger(trigger);
    _animator->SetFloat(std::string(trigger) + "Float", value);
}

void AnimatorDisplay::ForwardMovement(float speed) {
    AllStateBoolFalse();
    if (_animator) {
        _animator->SetTrigger("Run");
        _animator->SetFloat("yDir", speed);
    }
    // Speed 0 gives idle, 1.5 walk and exactly 2 run; the Run trigger fires for all three, with
    // yDir telling them apart.
    if (speed == 0) isIdle = true;
    else if (speed < kRunSpeed) isWalk = true;
    else if (speed == kRunSpeed) isRun = true;
}

// The only action that also logs its blend value.
void AnimatorDisplay::StartDodge(float i) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(i));
    Log::Write(buffer);
    Start(isDodge, "Dodge", i);
}

void AnimatorDisplay::StartState(const std::string& name, float blendValue) {
    // No flag is set afterwards, even when the name matches a flagged action such as "Jump".
    AllStateBoolFalse();
    if (!_animator) return;
    _animator->SetTrigger(name);
    _animator->SetFloat(name + "Float", blendValue);
}

}  // namespace game
