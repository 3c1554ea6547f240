/*
 * Eases a rig towards its target late in each frame. FindTarget keeps the reference it has or
 * fills it by tag from the active objects, and OnLateFrame closes part of the gap.
 */
#include "platform/services/FollowCameraRig.h"

#include <cmath>

namespace platform {
namespace {

SceneObject* FindTagged(const SceneObject& o, const std::string& tag) {
    if (!o.ActiveInHierarchy()) return nullptr;
    if (o.Tag() == tag) return const_cast<SceneObject*>(&o);
    for (SceneObject* child : o.transform.Children())
        if (SceneObject* found = FindTagged(*child, tag)) return found;
    return nullptr;
}

// Heading only: the rig stays level however its target leans.
Quat Heading(const Quat& q) {
    Vec3 f = q * Vec3(0, 0, 1);
    f.y = 0;
    // Facing straight up or down leaves no heading, and LookRotation no direction to use.
    return glm::length(f) < 1e-5f ? Quat(1, 0, 0, 0) : LookRotation(f);
}

}  // namespace

SceneObject* FollowCameraRig::FindTarget() {
    if (!target && !targetTag.empty()) {
        for (SceneObject* root : Owner().GetScene().Roots())
            if (SceneObject* found = FindTagged(*root, targetTag)) {
                target = found;
                break;
            }
    }
    return target.Get();
}

void FollowCameraRig::OnLateFrame() {
    SceneObject* t = FindTarget();
    if (!t) return;
    float dt = static_cast<float>(Owner().GetScene().DeltaTime());
    Transform& rig = Owner().transform;
    if (moveSpeed > 0) {
        // At moveSpeed 6 and 1/60 s this closes about 0.095 of the gap; the exponential keeps the
        // pace alike at other frame rates.
        float k = 1.0f - std::exp(-moveSpeed * dt);
        rig.SetPosition(glm::mix(rig.Position(), t->transform.Position(), k));
    }
    if (turnSpeed > 0) {
        float k = 1.0f - std::exp(-turnSpeed * dt);
        rig.SetRotation(glm::slerp(rig.Rotation(), Heading(t->transform.Rotation()), k));
    }
}

}  // namespace platform
