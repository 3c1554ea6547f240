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

Mat4 Transform::WorldMatrix() const {
    Mat4 local = LocalMatrix();
    return parent_ ? parent_->transform.WorldMatrix() * local : local;
}

Vec3 Transform::Position() const {
    return parent_ ? parent_->transform.TransformPoint(localPosition_) : localPosition_;
}

Quat Transform::Rotation() const {
    return parent_ ? parent_->transform.Rotation() * localRotation_ : localRotation_;
}

Vec3 Transform::LossyScale() const {
    return parent_ ? parent_->transform.LossyScale() * localScale_ : localScale_;
}

void Transform::SetPosition(Vec3 p) {
    localPosition_ = parent_ ? parent_->transform.InverseTransformPoint(p) : p;
}

void Transform::SetRotation(Quat q) {
    q = glm::normalize(q);
    localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->transform.Rotation()) * q) : q;
}

Vec3 Transform::TransformPoint(Vec3 local) const {
    return Vec3(WorldMatrix() * Vec4(local, 1));
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    return Vec3(glm::inverse(WorldMatrix()) * Vec4(world, 1));
}

void Transform::LookAt(Vec3 worldTarget, Vec3 up) {
    Vec3 forward = worldTarget - Position();
    if (glm::length(forward) < 1e-6f) return;
    SetRotation(LookRotation(forward, up));
}

}  // namespace platform
