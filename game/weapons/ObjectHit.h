#pragma once
// Catches bullets: a bullet that enters becomes a blast effect here.
#include "platform/core/Scene.h"

namespace platform {
class Collider;
}

namespace game {

using namespace platform;

class ObjectHit : public Component {
    THRONG_COMPONENT(ObjectHit)
public:
    Ref<SceneObject> hitBlast;
    Ref<SceneObject> hitArea;

    void Fields(FieldVisitor& v) override {
        v("hitBlast", hitBlast);
        v("hitArea", hitArea);
    }
    void OnTriggerEnter(Collider& other) override;
};

}  // namespace game
