#pragma once
// A homing bullet: flies at its target, kills the enemy or lizard it
// touches, and goes back to the pool when its target is gone.
#include "platform/core/Scene.h"

namespace platform {
class Collider;
}

namespace game {

using namespace platform;

class FireSpeed : public Component {
    THRONG_COMPONENT(FireSpeed)
public:
    float fireSpeed = 5;
    Ref<SceneObject> target;

    void Fields(FieldVisitor& v) override;
    void OnStart() override;
    void OnFixedStep() override;
    void OnTriggerEnter(Collider& other) override;

    Routine Disable();
};

}  // namespace game
