#pragma once
// A keyboard test driver for a character's animation controller: space
// attacks, up jumps, down slides, only while an animation state allows it.
#include "platform/core/Scene.h"

namespace platform {
class Animator;
}

namespace game {

using namespace platform;

class AnimationSystem : public Component {
    THRONG_COMPONENT(AnimationSystem)
public:
    Ref<Animator> _animator;
    bool canDoAction = false;

    void Fields(FieldVisitor& v) override;
    void OnStart() override;
    void OnFrame() override;
};

}  // namespace game
