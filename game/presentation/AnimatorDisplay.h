/*
 * Offers one short method per action, each passing its own flag and trigger name to the private
 * Start, which does the shared work. OnCreate fetches the animator from the same object, so
 * actions started earlier change only the flags.
 */
#pragma once
// Drives a character's animation controller by named actions with a blend
// value, remembering which action was started last.
#include <string>

#include "platform/core/Scene.h"

namespace platform {
class Animator;
}

namespace game {

using namespace platform;

class AnimatorDisplay : public Component {
    THRONG_COMPONENT(AnimatorDisplay)
public:
    float blendShapness = 0;
    Ref<Animator> _animator;
    // At most one of these flags is true at a time; after StartState none is.
    bool isIdle = false;
    bool isWalk = false;
    bool isRun = false;
    bool isJump = false;
    bool isAttack = false;
    bool isSlide = false;
    bool isDodge = false;
    bool isBlock = false;
    bool isFly = false;

    void Fields(FieldVisitor& v) override;
    void OnCreate() override;

    void ForwardMovement(float speed);
    void StartJump(float i) { Start(isJump, "Jump", i); }
    void StartAttack(float i) { Start(isAttack, "Attack", i); }
    void StartSlide(float i) { Start(isSlide, "Slide", i); }
    void StartDodge(float i);
    void StartBlock(float i) { Start(isBlock, "Block", i); }
    void StartFly(float i) { Start(isFly, "Fly", i); }
    // Takes a trigger name chosen by the caller; the blend value goes to the float called name +
    // "Float".
    void StartState(const std::string& name, float blendValue);

private:
    void AllStateBoolFalse();
    void Start(bool& flag, const char* trigger, float value);
};

}  // namespace game
