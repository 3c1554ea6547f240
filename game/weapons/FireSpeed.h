#pragma once
// A homing bullet: flies at its target, kills the enemy or lizard it
// touches, and goes back to the pool when its target is gone.
#include <cstdint>
#include <vector>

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

    FireSpeed();
    ~FireSpeed() override;

    Routine Disable();

private:
    // Every bullet, in the order they were made, which is the order the
    // fixed step calls them in; each bullet's step asks for what the
    // bullets a few places on will read (see OnFixedStep).
    static std::vector<FireSpeed*>& Flights();

    uint32_t flightSlot_ = 0;
};

}  // namespace game
