#include "platform/physics/Collider.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>

#include "platform/core/Scene.h"
#include "platform/core/SceneObject.h"
#include "platform/physics/LibraryMath.h"
#include "platform/physics/PhysicsSystem.h"

namespace platform {
namespace {
uint64_t nextSerial = 1;
constexpr float kPi = 3.14159265f;

// The library's capsule along any axis, with the same dimensions its
// x, y and z capsules set, whose size can also be changed in place.
class ResizableCapsule : public btCapsuleShape {
public:
    ResizableCapsule(int axis, btScalar radius, btScalar cylinder) {
        m_upAxis = axis;
        Resize(radius, cylinder);
    }
    void Resize(btScalar radius, btScalar cylinder) {
        m_collisionMargin = radius;  // a capsule is its core segment with its radius as margin
        m_implicitShapeDimensions.setValue(radius, radius, radius);
        m_implicitShapeDimensions[m_upAxis] = 0.5f * cylinder;
    }
};
}  // namespace

Collider::Collider() : serial_(nextSerial++) {}

// A collider leaves the world in OnDisable, which the scene always sends
// before it frees an enabled component; the library objects go with it here.
Collider::~Collider() = default;

void Collider::OnEnable() { PhysicsSystem::Of(*GetScene()).AddCollider(*this); }

void Collider::OnDisable() {
    if (registered_) PhysicsSystem::Of(*GetScene()).RemoveCollider(*this);
}

float Collider::Volume() const {
    Vec3 scale = glm::abs(Owner().transform.LossyScale());
    ColliderShape s = Shape();
    switch (s.kind) {
        case ColliderShape::Kind::Box:
            return s.size.x * s.size.y * s.size.z * scale.x * scale.y * scale.z;
        case ColliderShape::Kind::Sphere: {
            float r = s.radius * std::max({scale.x, scale.y, scale.z});
            return 4.0f / 3.0f * kPi * r * r * r;
        }
        case ColliderShape::Kind::Capsule: {
            int axis = std::clamp(s.direction, 0, 2);
            float r = s.radius * std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
            float cylinder = std::max(0.0f, s.height * scale[axis] - 2 * r);
            return kPi * r * r * cylinder + 4.0f / 3.0f * kPi * r * r * r;
        }
    }
    return 0;
}

Vec3 Collider::ScaledCenter() const { return center * Owner().transform.LossyScale(); }

Collider::ShapeChange Collider::EnsureShape(bool resize) {
    ColliderShape s = Shape();
    Vec3 scale = glm::abs(Owner().transform.LossyScale());
    if (shape_ && s == builtShape_ && scale == builtScale_) return ShapeChange::None;
    const bool sameKind = shape_ && s.kind == builtShape_.kind &&
                          (s.kind == ColliderShape::Kind::Sphere ||
                           (s.kind == ColliderShape::Kind::Capsule && s.direction == builtShape_.direction));
    const bool inPlace = resize && sameKind;
    builtShape_ = s;
    builtScale_ = scale;
    switch (s.kind) {
        case ColliderShape::Kind::Box: {
            Vec3 half = glm::max(glm::abs(s.size) * scale * 0.5f, Vec3(1e-4f));
            auto box = std::make_unique<btBoxShape>(ToBt(half));
            // The default margin would round off small boxes; keep it inside them.
            box->setMargin(std::min(0.04f, 0.2f * std::min({half.x, half.y, half.z})));
            shape_ = std::move(box);
            break;
        }
        case ColliderShape::Kind::Sphere: {
            float r = std::max(1e-4f, std::abs(s.radius) * std::max({scale.x, scale.y, scale.z}));
            if (inPlace) static_cast<btSphereShape*>(shape_.get())->setUnscaledRadius(r);
            else shape_ = std::make_unique<btSphereShape>(r);
            break;
        }
        case ColliderShape::Kind::Capsule: {
            int axis = std::clamp(s.direction, 0, 2);
            float r = std::max(1e-4f, std::abs(s.radius) * std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]));
            float cylinder = std::max(0.0f, std::abs(s.height) * scale[axis] - 2 * r);
            if (inPlace) static_cast<ResizableCapsule*>(shape_.get())->Resize(r, cylinder);
            else shape_ = std::make_unique<ResizableCapsule>(axis, r, cylinder);
            break;
        }
    }
    return inPlace ? ShapeChange::Resized : ShapeChange::Rebuilt;
}

}  // namespace platform
