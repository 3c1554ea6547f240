#pragma once
// One small figure of the crowd: idle and grey on the track, then released
// into the crowd to chase the leader, spent on weapons, walked into the
// finish gate or killed and left lying as a ragdoll.
#include "platform/core/Scene.h"

namespace platform {
class Animator;
class CharacterMesh;
class Collider;
class NavAgent;
}  // namespace platform

namespace game {

using namespace platform;
class PlayerDisplay;

class PersonDisplay : public Component {
    THRONG_COMPONENT(PersonDisplay)
public:
    float movementSpeed = 0;
    Ref<NavAgent> _navmesh;
    Ref<Animator> _animator;
    Ref<PlayerDisplay> _player;
    Ref<Collider> _collider;
    Color tempColor{1, 1, 1, 1};
    bool isDead = false;
    bool deadCheck = false;
    bool actived = false;
    bool weapon = false;
    Ref<CharacterMesh> myMesh;

    void Fields(FieldVisitor& v) override;
    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnTriggerEnter(Collider& other) override;

    void Open();
    Routine OpenMovement();
    void Dead();
    Routine Finish(Ref<SceneObject> gate);
    Routine GoWeapon(Ref<SceneObject> target);

    // Every call button rewrites its count after a join or a death.
    static void RefreshButtons();

private:
    // Set once its animator is seen running. A person's animator is switched
    // only by the person itself; every place here that switches it off on a
    // living person (or takes another) clears this, and a dead one is never
    // looked at again. Until then the frame hook need not fetch the animator
    // to see that it runs.
    bool animatorOn_ = false;

    void FindPlayer();
    void MakeRoomToJoin();
    void StandIdle();
};

}  // namespace game
