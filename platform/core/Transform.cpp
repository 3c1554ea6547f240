#include "platform/core/Transform.h"

#include "platform/core/SceneObject.h"

namespace platform {

// translate * rotate * scale written out: the rotation's columns scaled, and
// the position. The same numbers without two products with the identity.
Mat4 Transform::LocalMatrix() const {
    glm::mat3 r = glm::mat3_cast(localRotation_);
    const Vec3& s = localScale_;
    return Mat4(Vec4(r[0] * s.x, 0), Vec4(r[1] * s.y, 0), Vec4(r[2] * s.z, 0), Vec4(localPosition_, 1));
}

void Transform::Recompute() const {
    if (!parent_) {
        world_.position = localPosition_;
        world_.rotation = localRotation_;
        world_.scale = localScale_;
    } else {
        const Transform& above = parent_->transform;
        const WorldPlacement& placement = above.World();
        world_.position = Vec3(above.Matrix() * Vec4(localPosition_, 1));
        world_.rotation = placement.rotation * localRotation_;
        world_.scale = placement.scale * localScale_;
        above.freshChild_ = true;
    }
    stale_ = false;
}

void Transform::RecomputeMatrix() const {
    if (stale_) Recompute();  // the parent fresh as well
    worldMatrix_ = parent_ ? parent_->transform.Matrix() * LocalMatrix() : LocalMatrix();
    matrixStale_ = false;
}

// Depth first; a stale child's subtree is stale already, so the walk ends
// there, and with no child recomputed since the last marking all are stale.
void Transform::InvalidateSubtree() {
    stale_ = true;
    matrixStale_ = true;
    if (!freshChild_) return;
    freshChild_ = false;
    for (SceneObject* child : children_) child->transform.Invalidate();
}

void Transform::SetPosition(Vec3 p) {
    localPosition_ = parent_ ? parent_->transform.InverseTransformPoint(p) : p;
    Invalidate();
}

void Transform::SetRotation(Quat q) {
    q = glm::normalize(q);
    localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->transform.Rotation()) * q) : q;
    Invalidate();
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    return Vec3(glm::inverse(Matrix()) * Vec4(world, 1));
}

void Transform::LookAt(Vec3 worldTarget, Vec3 up) {
    Vec3 forward = worldTarget - Position();
    if (glm::length(forward) < 1e-6f) return;
    SetRotation(LookRotation(forward, up));
}

}  // namespace platform
