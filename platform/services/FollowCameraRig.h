#pragma once
// A rig that follows a target: it moves towards the target's position at
// `moveSpeed` (a smoothing rate per second; 0 stands still) and turns towards
// the target's heading at `turnSpeed` (0 keeps its rotation). The views the
// camera can sit in are its child anchors, in order.
#include <string>

#include "platform/core/Scene.h"

namespace platform {

class FollowCameraRig : public Component {
    THRONG_COMPONENT(FollowCameraRig)
public:
    Ref<SceneObject> target;
    std::string targetTag = "Player";  // looked up when target is empty
    float moveSpeed = 6;
    float turnSpeed = 0;

    void Fields(FieldVisitor& v) override {
        v("target", target);
        v("targetTag", targetTag);
        v("moveSpeed", moveSpeed);
        v("turnSpeed", turnSpeed);
    }

    void OnLateFrame() override;

    void SetMoveSpeed(float speed) { moveSpeed = speed; }
    void SetTurnSpeed(float speed) { turnSpeed = speed; }
    float MoveSpeed() const { return moveSpeed; }
    float TurnSpeed() const { return turnSpeed; }
    void SetWorldEuler(Vec3 degrees) { Owner().transform.SetEuler(degrees); }
    SceneObject* Anchor(size_t index) const { return Owner().transform.Child(index); }

private:
    SceneObject* FindTarget();
};

}  // namespace platform
