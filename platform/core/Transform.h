#pragma once
// Placement of a scene object: local position, rotation and scale under its
// parent, with world getters and setters.
#include <vector>

#include "platform/core/Math.h"

namespace platform {

class SceneObject;

class Transform {
public:
    explicit Transform(SceneObject& owner) : owner_(owner) {}

    SceneObject& Owner() const { return owner_; }

    Vec3 LocalPosition() const { return localPosition_; }
    Quat LocalRotation() const { return localRotation_; }
    Vec3 LocalScale() const { return localScale_; }
    Vec3 LocalEuler() const { return ToEulerDegrees(localRotation_); }
    void SetLocalPosition(Vec3 p) { localPosition_ = p; }
    void SetLocalRotation(Quat q) { localRotation_ = glm::normalize(q); }
    void SetLocalEuler(Vec3 degrees) { localRotation_ = EulerDegrees(degrees); }
    void SetLocalScale(Vec3 s) { localScale_ = s; }

    Vec3 Position() const;
    Quat Rotation() const;
    Vec3 Euler() const { return ToEulerDegrees(Rotation()); }
    Vec3 LossyScale() const;
    void SetPosition(Vec3 p);
    void SetRotation(Quat q);
    void SetEuler(Vec3 degrees) { SetRotation(EulerDegrees(degrees)); }

    Mat4 LocalMatrix() const;
    Mat4 WorldMatrix() const;
    Vec3 Forward() const { return Rotation() * Vec3(0, 0, 1); }
    Vec3 Right() const { return Rotation() * Vec3(1, 0, 0); }
    Vec3 Up() const { return Rotation() * Vec3(0, 1, 0); }
    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
    void LookAt(Vec3 worldTarget, Vec3 up = Vec3(0, 1, 0));

    SceneObject* Parent() const { return parent_; }
    // The children in order; the owner keeps them alive.
    const std::vector<SceneObject*>& Children() const { return children_; }
    SceneObject* Child(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    size_t ChildCount() const { return children_.size(); }

private:
    friend class SceneObject;
    friend class Scene;
    SceneObject& owner_;
    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1, 1, 1};
    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
};

}  // namespace platform
