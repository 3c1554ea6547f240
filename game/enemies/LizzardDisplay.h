#pragma once
// A lizard placed in a level: hidden below the road and shrunk to nothing
// until the leader comes near, then it springs out onto its landing mark and
// snaps at crowd members within reach or runs after the leader. Contact
// kills a person; weapons kill it as they kill chasing enemies.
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

class LizzardDisplay : public Component {
    THRONG_COMPONENT(LizzardDisplay)
public:
    float movementSpeed = 0;
    Vec3 startScale{0, 0, 0};
    Ref<NavAgent> _navmesh;
    Ref<Animator> _animator;
    Ref<PlayerDisplay> _player;
    Ref<DeadChecker> _dead;
    Ref<Collider> _collider;
    Ref<SceneObject> targetPos;
    Ref<SceneObject> deadEffect;
    float attackDistance = 0;
    bool trigged = false;
    Ref<SceneObject> myGround;
    bool dead = false;

    void Fields(FieldVisitor& v) override;
    void OnCreate() override;
    void OnStart() override;
    void OnTriggerEnter(Collider& other) override;

    void Dead();
    Routine Movement();

private:
    void FindPlayer();
    bool ShouldSpringOut() const;
    SceneObject* PersonInReach() const;
};

}  // namespace game
