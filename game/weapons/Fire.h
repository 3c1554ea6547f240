#pragma once
// A test gun on the keyboard: F fires a bullet effect and a muzzle blast,
// no faster than one shot per shotDelay.
#include "platform/core/Scene.h"

namespace game {

using namespace platform;

class Fire : public Component {
    THRONG_COMPONENT(Fire)
public:
    Ref<SceneObject> bulletParticleLine;
    Ref<SceneObject> blastParticleLine;
    Ref<SceneObject> gunBulletObject;
    float shotDelay = 0.5f;
    float timer = 0;

    void Fields(FieldVisitor& v) override;
    void OnFrame() override;
    void FireBullet();
};

}  // namespace game
