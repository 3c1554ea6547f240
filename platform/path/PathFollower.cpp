/*
 * Carries an object along a spline by a stored distance, which each step advances, clamps to the
 * path's length and turns into a position and rotation.
 */
#include "platform/path/PathFollower.h"

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/path/PathSystem.h"

namespace platform {

void PathFollower::OnCreate() { GetScene()->GetSystem<PathSystem>().Add(*this); }

void PathFollower::OnDestroy() {
    if (auto* system = GetScene()->FindSystem<PathSystem>()) system->Remove(*this);
}

void PathFollower::SetPath(SplinePath* newPath) {
    path = newPath;
    distance = 0;
}

float PathFollower::Progress() const {
    if (!path) return 0;
    float length = path->Length();
    return length > 0 ? Clamp(distance / length, 0, 1) : 0;
}

void PathFollower::Step(float dt) {
    // A path assigned since the last step starts from its beginning. The
    // first step keeps the distance the follower was made with.
    Object* current = path.GetObject();
    bool newPath = stepped_ && current != steppedPath_;
    // Recorded before the early return, so a path swapped while `follow` is off resets the
    // distance once, not again on resuming.
    steppedPath_ = current;
    stepped_ = true;
    if (newPath) distance = 0;
    if (!follow || !path) return;
    // A new path's first step adds no travel: at speed 5 and dt 0.1, distance goes 0, then 0.5.
    if (!newPath) distance += followSpeed * dt;
    distance = Clamp(distance, 0, path->Length());
    Place(*path);
}

void PathFollower::Place(const SplinePath& spline) {
    Transform& t = Owner().transform;
    Quat facing = LookRotation(spline.TangentAt(distance), Vec3(0, 1, 0));
    t.SetRotation(facing);
    // Rotating the offset by `facing` keeps its x across the track through bends.
    t.SetPosition(spline.PointAt(distance) + facing * Vec3(offset.x, offset.y, 0));
}

}  // namespace platform
