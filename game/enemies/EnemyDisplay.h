#pragma once
// A chasing enemy: appears behind the crowd in a wave (or waits in the level
// until the leader comes near), grows to full size while it runs after the
// leader, lunges at crowd members within reach and kills them on contact,
// and falls as a ragdoll when a weapon kills it.
#include "platform/core/Scene.h"

namespace platform {
class Animator;
class Collider;
class NavAgent;
}  // namespace platform

namespace game {

using namespace platform;
class DeadChecker;
class PlayerDisplay;

class EnemyDisplay : public Component {
    THRONG_COMPONENT(EnemyDisplay)
public:
    float movementSpeed = 0;
    Vec3 startScale{0, 0, 0};
    Ref<NavAgent> _navmesh;
    Ref<Animator> _animator;
    Ref<PlayerDisplay> _player;
    Ref<Collider> _collider;
    Ref<DeadChecker> _dead;
    Ref<SceneObject> deadEffect;
    float attackDistance = 0;
    bool extraScale = false;
    bool dead = false;
    bool distanceAttack = false;
    float detectDistance = 0;
    bool directionX = false;
    Ref<SceneObject> target;
    bool isDead = false;

    void Fields(FieldVisitor& v) override;
    void OnCreate() override;
    void OnStart() override;
    void OnTriggerEnter(Collider& other) override;

    void Dead();
    Routine OpenMovement();

    static void FaceOnGround(SceneObject& object, Vec3 point);

private:
    void FindPlayer();
    void ChooseTarget();
};

}  // namespace game
