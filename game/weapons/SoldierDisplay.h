#pragma once
// A soldier of a weapon unit: picks the first living enemy in reach, turns
// to it and shoots homing bullets at it (the shot is an event of its
// shooting animation).
#include "platform/core/Scene.h"

namespace platform {
class Animator;
class CharacterMesh;
}  // namespace platform

namespace game {

using namespace platform;

class SoldierDisplay : public Component {
    THRONG_COMPONENT(SoldierDisplay)
public:
    Ref<SceneObject> target;
    Ref<SceneObject> bulletPos;
    Ref<Animator> _animator;
    Vec3 offset{0, 0, 0};
    Vec3 lookAtOffset{0, 0, 0};
    Ref<CharacterMesh> _myMesh;
    Ref<SceneObject> gunEffect;
    float detectDistance = 0;
    bool idle = false;

    void Fields(FieldVisitor& v) override;
    void OnCreate() override;
    void OnStart() override;

    Routine Attack();
    void SendBullet();
    void Idle();
    void Gun();

private:
    SceneObject* FindTarget() const;
};

}  // namespace game
