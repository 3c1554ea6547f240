#pragma once
// A pressure plate that springs once when the leader steps on it.
#include "platform/core/Scene.h"

namespace platform {
class Animator;
}

namespace game {

using namespace platform;

class TrapDisplay : public Component {
    THRONG_COMPONENT(TrapDisplay)
public:
    Ref<Animator> _animator;
    Ref<SceneObject> button;
    bool actived = false;

    void Fields(FieldVisitor& v) override;

    void OnStart() override;
    void Actived();
};

}  // namespace game
