#pragma once
// Marks a turn of the track: which way it turns and the platform after it.
// It carries data for the level; touching it changes nothing.
#include "platform/core/Scene.h"

namespace game {

using namespace platform;

class TurnDisplay : public Component {
    THRONG_COMPONENT(TurnDisplay)
public:
    bool right = false;
    bool actived = false;
    Ref<SceneObject> nextPlatform;

    void Fields(FieldVisitor& v) override {
        v("right", right);
        v("actived", actived);
        v("nextPlatform", nextPlatform);
    }

    void OnTriggerEnter(Collider& other) override;
};

}  // namespace game
