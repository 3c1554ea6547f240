#pragma once
// The leader at the head of the crowd: runs the track on its parent's path
// follower, steers sideways by drag, punches gates down, scales with its
// crowd, sends waves of enemies after it, and ends the run at the finish or
// in defeat.
#include <vector>

#include "platform/core/Scene.h"

namespace platform {
class Animator;
class CharacterMesh;
class Collider;
class PathFollower;
}  // namespace platform

namespace game {

using namespace platform;
class FinishPlatform;
class GateDisplay;

class PlayerDisplay : public Component {
    THRONG_COMPONENT(PlayerDisplay)
public:
    float movementSpeed = 0;
    float tempMovementSpeed = 0;
    float sensitivity = 0.01f;
    std::vector<Ref<SceneObject>> myPersonList;
    Vec3 startScale{1, 1, 1};
    bool isDead = false;
    Ref<Animator> _animator;
    std::vector<Ref<SceneObject>> punchVfxList;
    float enemyBackPositionMin = 0;
    float enemyBackPositionMax = 0;
    Ref<SceneObject> enemySpawnPosition;
    Ref<CharacterMesh> myMesh;
    float xClamp = 0;
    Vec2 firstMousePosition{0, 0};
    Vec2 lastMousePosition{0, 0};
    Vec2 deltaMousePosition{0, 0};
    Vec2 movementVector{0, 0};
    Ref<PathFollower> _spline;
    Ref<PathFollower> _enemySpline;
    bool waitInput = false;
    Ref<GateDisplay> _gate;
    bool hit = false;
    float damage = 0;
    int openEnemyCount = 0;
    bool actived = false;

    void Fields(FieldVisitor& v) override;
    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerStay(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

    // Running and steering.
    void StartMovement();
    void FingerDown();
    void FingerDrag();
    void FingerUp() {}

    // Gates and crowd scale.
    void GateTrigged(SceneObject& other);
    void HitAnimation();
    void HitGate();
    void GateDestroyed();
    void ScaleController();
    // Living persons of the crowd; with activeOnly, only those in view.
    int LivingPersons(bool activeOnly = true) const;

    // The end of the run.
    Routine Finish(Ref<SceneObject> gate, Ref<FinishPlatform> finish);
    Routine Dead();

    // Enemy waves and weapon calls.
    Routine OpenEnemy();
    Routine GoWeapon(Ref<SceneObject> targetWeapon);
    Routine CameraActionForButtons();

private:
    void AttachCameraToView(size_t anchorIndex);
    void RemovePerson(SceneObject& member);
};

}  // namespace game
