#pragma once
// A volume that kills every enemy or lizard entering it; a bullet's volume
// switches itself off 2 s after each activation.
#include "platform/core/Scene.h"

namespace platform {
class Collider;
}

namespace game {

using namespace platform;

class HitDisplay : public Component {
    THRONG_COMPONENT(HitDisplay)
public:
    bool bullet = false;

    void Fields(FieldVisitor& v) override { v("bullet", bullet); }
    void OnEnable() override;
    void OnTriggerEnter(Collider& other) override;

    Routine Disable();
};

}  // namespace game
