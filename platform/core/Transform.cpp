#include "platform/core/Transform.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/SceneObject.h"

namespace platform {

Mat4 Transform::LocalMatrix() const {
    Mat4 m = glm::translate(Mat4(1), localPosition_);
    m *= glm::mat4_cast(localRotation_);
    return glm::scale(m, localScale_);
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
